// One snapshot of the Live Network tab on the GUI thread with 5,000 connected loopback sockets: the real
// connection list read, ranked and scored, the cards, the filtered table (its first 200 rows), the feed
// line and the executive summary, then the repaint it causes. In the same run, "ss -tan" started, read to
// its end and reaped, for the cost of merely listing the sockets with the system's own tool.
//
//   bench_live_network_refresh [pairs] [runs]
//
// Prints "ROWS {n}" (rows of the last snapshot), "GUI_MS live-network-refresh {median ms}" and
// "REFERENCE_MS ss-tan {median ms}". Goal: under 50 ms with at least 5,000 rows.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <QApplication>
#include <QTableWidget>

#include "support/scripted_prompts.h"
#include "app/tarvex_window.h"
#include "network/connection_source.h"
#include "network/network_risk.h"
#include "network/ui/live_network_page.h"
#include "platform/loopback_connections.h"
#include "platform/process.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace tarvenix;

double ms(Clock::duration span) {
    return std::chrono::duration<double, std::milli>(span).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void run_ss() {
    auto child = platform::Process::start({"ss", "-tan"});
    char buffer[65536];
    for (;;) {
        const auto result = child.read_output(buffer, sizeof buffer, std::chrono::seconds(30));
        if (result.status != platform::ReadStatus::data) {
            break;
        }
    }
    child.wait();
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t pairs = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 2500;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 20;
    const std::size_t limit = platform::raise_open_file_limit();
    if (limit < pairs * 2 + 256) {
        std::fprintf(stderr, "The open-file limit (%zu) is too low for %zu connection pairs.\n", limit,
                     pairs);
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    try {
        const auto connections = platform::LoopbackConnections::open(pairs);
        // The real window is the page's shell; the page stands apart, so the window's own ticks never land
        // inside a timed lap. It takes the real connection list.
        app::TarvexWindow window(std::make_unique<shell::ScriptedPrompts>());
        network::LiveNetworkPage page(window);
        page.widget()->resize(1200, 1400);
        page.widget()->show();
        page.refresh_live_network_snapshot(true);
        while (page.jobs_pending()) {
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        QApplication::processEvents();

        std::vector<double> laps;
        std::vector<double> snapshot_laps;
        for (int i = 0; i < runs; ++i) {
            const auto start = Clock::now();
            // The snapshot is taken on a short task and applied when it arrives.
            page.refresh_live_network_snapshot();
            while (page.jobs_pending()) {
                QApplication::processEvents(QEventLoop::AllEvents, 1);
            }
            const auto refreshed = Clock::now();
            // The repaint it causes belongs to the snapshot the operator waits for.
            QApplication::processEvents();
            const auto end = Clock::now();
            laps.push_back(ms(end - start));
            snapshot_laps.push_back(ms(refreshed - start));
        }
        // Where a snapshot's time goes.
        std::vector<double> list_laps, rank_laps, score_laps, filter_laps;
        for (int i = 0; i < runs; ++i) {
            auto t0 = Clock::now();
            const auto listed = network::parse_netstat_connections();
            auto t1 = Clock::now();
            const auto ranked = network::rank_live_network_rows(listed);
            auto t2 = Clock::now();
            const auto scored = network::summarize_network_risk(ranked, 10);
            auto t3 = Clock::now();
            page.apply_live_network_filters();
            auto t4 = Clock::now();
            list_laps.push_back(ms(t1 - t0));
            rank_laps.push_back(ms(t2 - t1));
            score_laps.push_back(ms(t3 - t2));
            filter_laps.push_back(ms(t4 - t3));
        }
        std::vector<double> ss;
        bool have_ss = true;
        try {
            run_ss();
            for (int i = 0; i < runs; ++i) {
                const auto start = Clock::now();
                run_ss();
                ss.push_back(ms(Clock::now() - start));
            }
        } catch (const std::exception&) {
            have_ss = false;
        }
        const std::size_t rows = page.live_network_rows().size();
        std::printf("live network: %zu rows, %d shown, median of %d snapshots\n", rows,
                    static_cast<int>(page.shown_rows().size()), runs);
        std::printf("  snapshot (list, rank, score, cards, table, feed, summary)  %8.3f ms\n",
                    median(snapshot_laps));
        std::printf("    connection list  %8.3f ms\n", median(list_laps));
        std::printf("    rank             %8.3f ms\n", median(rank_laps));
        std::printf("    score            %8.3f ms\n", median(score_laps));
        std::printf("    table and summary %7.3f ms\n", median(filter_laps));
        std::printf("ROWS %zu\n", rows);
        std::printf("GUI_MS live-network-refresh %.3f\n", median(laps));
        if (have_ss) {
            std::printf("REFERENCE_MS ss-tan %.3f\n", median(ss));
        }
        const bool met = rows >= pairs * 2 && median(laps) < 50.0;
        if (!met) {
            std::printf("goal missed: at least %zu rows under 50 ms\n", pairs * 2);
        }
        return met ? 0 : 2;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "bench_live_network_refresh: %s\n", failure.what());
        return 1;
    }
}
