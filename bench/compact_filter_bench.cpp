// The compact repair window's search field with 50 000 findings, timed on the GUI thread: each keystroke
// re-applies the kind filter and the search to the findings table. The goal is under 100 ms per key.
// The reference is the same list put into a QTableWidget item by item, as a table rebuilt on every key
// would be.
//
// Run: build/bench/bench_compact_filter [count]   (offscreen unless QT_QPA_PLATFORM says otherwise)
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableWidget>

#include "compact/compact_repair_app.h"

namespace {

using tarvenix::FileIssue;

std::vector<FileIssue> make_findings(int count) {
    static const char* const kinds[] = {"read-error", "zip-corruption", "image-corruption",
                                        "text-encoding-issue"};
    static const char* const messages[] = {"Permission denied",
                                           "The ZIP archive is corrupted at entry: doc.txt",
                                           "The image header is not valid", "The text is not valid UTF-8"};
    std::vector<FileIssue> findings;
    findings.reserve(static_cast<std::size_t>(count));
    unsigned state = 12345;
    for (int i = 0; i < count; ++i) {
        state = state * 1103515245u + 12345u;
        const int kind = static_cast<int>((state >> 16) % 4);
        const std::string folder = "C:/Users/Operator/Projects/Folder" + std::to_string((state >> 8) % 997);
        const std::string name = ((state >> 4) % 2 ? "Report_" : "archive_") + std::to_string(i) +
                                 (kind == 1   ? ".zip"
                                  : kind == 2 ? ".png"
                                              : ".txt");
        findings.push_back({folder + "/" + name, kinds[kind], messages[kind], kind == 1});
    }
    return findings;
}

double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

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
    const std::vector<FileIssue> findings = make_findings(count);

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
    const Lap kind = timed([&] { filter->setCurrentText(QStringLiteral("read-error")); });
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
            reference.setItem(row, 1, new QTableWidgetItem(QString::fromStdString(issue.kind)));
            reference.setItem(row, 2, new QTableWidgetItem(issue.repairable ? "Yes" : "No"));
            reference.setItem(row, 3, new QTableWidgetItem(QString::fromStdString(issue.message)));
        }
    });
    std::printf("  %-34s %9.1f ms CPU %9.1f ms wall\n", "filled", filled.cpu, filled.wall);
    std::printf("Ratio (reference fill / mean key): %.1fx\n", filled.wall / (sum / keys));
    return 0;
}
