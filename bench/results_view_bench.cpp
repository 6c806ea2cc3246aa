// The Results view with 100 000 findings, timed on the GUI thread: receiving them through the results
// handler, painting the table, typing a search, changing the sort and the filter. The reference is the
// same list put into a QTableWidget item by item and sorted by it, as a table without a model would be.
//
// Run: build/bench/bench_results_view [count]   (offscreen unless QT_QPA_PLATFORM says otherwise)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableView>
#include <QTableWidget>

#include "app/tarvex_window.h"
#include "bench/findings_corpus.h"
#include "support/gui/results_probe.h"
#include "support/scripted_prompts.h"

namespace {

using tarvenix::FileIssue;
using tarvenix::bench::make_findings;
using tarvenix::bench::thread_cpu_ms;

// Laps of GUI-thread CPU time, with the wall-clock time beside them.
class Stopwatch {
public:
    // Ends the current lap and starts the next. Both clocks are read before printing and restarted
    // after it, so the cost of the output falls in no lap. Call restart() once before the first
    // lap: until then the wall timer has no start, and the CPU figure would reach back to the
    // thread's beginning.
    void lap(const char* what) {
        const double cpu = thread_cpu_ms() - cpu_start_;
        const double wall = static_cast<double>(wall_.nsecsElapsed()) / 1e6;
        std::printf("  %-40s %9.1f ms CPU %9.1f ms wall\n", what, cpu, wall);
        total_cpu_ += cpu;
        total_wall_ += wall;
        restart();
    }
    // Leaves the totals alone, so work done between a lap and an explicit restart is dropped from
    // them.
    void restart() {
        wall_.restart();
        cpu_start_ = thread_cpu_ms();
    }
    void print_total(const char* what) const {
        std::printf("  %-40s %9.1f ms CPU %9.1f ms wall\n", what, total_cpu_, total_wall_);
    }
    double total_cpu() const { return total_cpu_; }

private:
    QElapsedTimer wall_;
    double cpu_start_ = 0;
    double total_cpu_ = 0;
    double total_wall_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The window reads its workspace under the home folder; keep the benchmark out of the real one.
    const std::filesystem::path home = std::filesystem::temp_directory_path() / "tarvenix-results-bench-home";
    std::filesystem::create_directories(home);
    qputenv("HOME", QByteArray::fromStdString(home.string()));
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    const std::vector<FileIssue> findings = make_findings(count, 5);

    // The header's internet check has nothing to try: a benchmark reaches nothing outside.
    tarvenix::app::WindowServices services;
    services.internet_targets.clear();
    tarvenix::app::TarvexWindow window(std::make_unique<tarvenix::shell::ScriptedPrompts>(), nullptr,
                                       services);
    window.show();
    QApplication::processEvents();
    const tarvenix::test::ResultsWidgets w = tarvenix::test::ResultsProbe(window).widgets();

    std::printf("Results view, %d findings (model/view):\n", count);
    Stopwatch view;
    view.restart();
    window.news().maintenance.scan_results_arrived.publish(tarvenix::ScanResults{findings, count, 0});
    view.lap("received (handle_results)");
    w.results->viewport()->grab();
    view.lap("table painted");
    for (const char* typed : {"z", "zi", "zip"}) {
        w.search_edit->setText(QString::fromLatin1(typed));
    }
    view.lap("search typed \"z\", \"zi\", \"zip\"");
    w.search_edit->clear();
    view.lap("search cleared");
    w.sort_combo->setCurrentIndex(1);
    view.lap("sorted by issue type");
    w.sort_combo->setCurrentIndex(2);
    view.lap("sorted by repairability");
    w.filter_combo->setCurrentIndex(4);
    view.lap("filtered to read errors");
    w.filter_combo->setCurrentIndex(0);
    w.sort_combo->setCurrentIndex(0);
    view.lap("back to all, sorted by path");
    w.results->viewport()->grab();
    view.lap("table painted");
    view.print_total("total GUI-thread time");

    std::printf("Reference: QTableWidget filled item by item, then sorted by path:\n");
    QTableWidget reference(0, 4);
    Stopwatch widget;
    widget.restart();
    reference.setRowCount(count);
    for (int row = 0; row < count; ++row) {
        const FileIssue& issue = findings[static_cast<std::size_t>(row)];
        reference.setItem(row, 0, new QTableWidgetItem(QString::fromStdString(issue.path.generic_string())));
        reference.setItem(row, 1, new QTableWidgetItem(QString::fromStdString(to_text(issue.kind))));
        reference.setItem(row, 2, new QTableWidgetItem(issue.repairable ? "Yes" : "No"));
        reference.setItem(row, 3, new QTableWidgetItem(QString::fromStdString(issue.message)));
    }
    widget.lap("filled");
    reference.sortItems(0);
    widget.lap("sorted by path");
    widget.print_total("total");

    std::printf("Ratio of CPU times (reference / results view): %.1fx\n",
                widget.total_cpu() / view.total_cpu());
    const bool within = view.total_cpu() < 1000.0;
    std::printf(
        "Goal: %d findings received, filtered and sorted in under 1000 ms of GUI-thread CPU time: %s\n",
        count, within ? "met" : "NOT met");
    std::filesystem::remove_all(home);
    return within ? 0 : 1;
}
