// The compact repair window's search field with 50 000 findings, timed on the GUI thread: each keystroke
// re-applies the kind filter and the search to the findings table. The goal is under 100 ms per key.
// The reference is the same list put into a QTableWidget item by item, as a table rebuilt on every key
// would be.
//
// Run: build/bench/bench_compact_filter [count]   (offscreen unless QT_QPA_PLATFORM says otherwise)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableWidget>

#include "bench/findings_corpus.h"
#include "compact/compact_repair_app.h"

namespace {

using tarvenix::FileIssue;
using tarvenix::bench::make_findings;
using tarvenix::bench::thread_cpu_ms;

// GUI-thread CPU and wall time of one step, events included.
struct Lap {
    double cpu;
    double wall;
};

template <class Step>
Lap timed(Step step) {
    QElapsedTimer wall;
    wall.start();
    const double cpu = thread_cpu_ms();
    step();
    QApplication::processEvents();
    return {thread_cpu_ms() - cpu, static_cast<double>(wall.nsecsElapsed()) / 1e6};
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 50000;
    const std::vector<FileIssue> findings = make_findings(count, 4);  // no antivirus detections here

    tarvenix::compact::CompactRepairApp window;
    window.show();
    QApplication::processEvents();
    auto* search = window.findChild<QLineEdit*>(QStringLiteral("search_edit"));
    auto* filter = window.findChild<QComboBox*>(QStringLiteral("filter_combo"));

    std::printf("Compact window, %d findings:\n", count);
    const Lap received = timed([&] { window.handle_results(findings, count, 0); });
    std::printf("  %-34s %9.1f ms CPU %9.1f ms wall\n", "received (handle_results)", received.cpu,
                received.wall);
    double worst = 0;
    double sum = 0;
    int keys = 0;
    for (const char* typed : {"f", "fo", "fol", "fold", "folde", "folder", "folder1", "folder12", "folder1",
                              "folder", "r", "re", "rep", "repo", "repor", "report", ""}) {
        const Lap key = timed([&] { search->setText(QString::fromLatin1(typed)); });
        std::printf("  key, search now %-17s %9.1f ms CPU %9.1f ms wall  %zu visible\n",
                    (std::string("\"") + typed + "\"").c_str(), key.cpu, key.wall,
                    window.visible_results().size());
        worst = std::max(worst, key.wall);
        sum += key.wall;
        ++keys;
    }
    const Lap kind = timed([&] {
        filter->setCurrentText(QString::fromStdString(tarvenix::to_text(tarvenix::IssueKind::ReadError)));
    });
    std::printf("  %-34s %9.1f ms CPU %9.1f ms wall\n", "kind filter read-error", kind.cpu, kind.wall);
    std::printf("Per key: mean %.1f ms, worst %.1f ms wall (goal: under 100 ms)\n", sum / keys, worst);

    std::printf("Reference: QTableWidget filled item by item with every finding:\n");
    QTableWidget reference(0, 4);
    const Lap filled = timed([&] {
        reference.setRowCount(count);
        for (int row = 0; row < count; ++row) {
            const FileIssue& issue = findings[static_cast<std::size_t>(row)];
            reference.setItem(row, 0,
                              new QTableWidgetItem(QString::fromStdString(issue.path.generic_string())));
            reference.setItem(row, 1, new QTableWidgetItem(QString::fromStdString(to_text(issue.kind))));
            reference.setItem(row, 2, new QTableWidgetItem(issue.repairable ? "Yes" : "No"));
            reference.setItem(row, 3, new QTableWidgetItem(QString::fromStdString(issue.message)));
        }
    });
    std::printf("  %-34s %9.1f ms CPU %9.1f ms wall\n", "filled", filled.cpu, filled.wall);
    std::printf("Ratio (reference fill / mean key): %.1fx\n", filled.wall / (sum / keys));
    return 0;
}
