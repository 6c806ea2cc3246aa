// One listing of the memory facility (every process with its working set, sorted, the 24 largest kept)
// against `ps -e -o pid=,rss=,comm=` printing the same three facts, in the same run: median wall time of
// repeated runs each. With the GUI in the build it also times one silent refresh of the Memory Optimizer
// page with its table already filled, on the GUI thread.
//
// Run: build/bench/bench_memory_listing [runs]   (offscreen unless QT_QPA_PLATFORM says otherwise)
// Prints "RATIO memory-list-vs-ps <ours/ps>" and, with the page, "GUI_MS memory-silent-refresh <ms>".
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/process.h"
#include "systools/memory_optimizer.h"

#ifdef TARVENIX_BENCH_MEMORY_PAGE
#include "bench/memory_page_refresh.h"
#endif

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

template <typename Body>
double median_ms(int runs, Body body) {
    std::vector<double> laps;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        body();
        laps.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return median(laps);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 31;

    std::size_t listed = 0;
    std::size_t total_processes = 0;
    const double ours =
        median_ms(runs, [&] { listed = tarvenix::systools::list_memory_processes(24).size(); });
    total_processes = tarvenix::platform::memory_facility().processes().size();

    std::size_t ps_lines = 0;
    bool ps_ok = true;
    const double ps = median_ms(runs, [&] {
        const auto run = tarvenix::platform::run_with_time_limit(
            {"ps", "-e", "-o", "pid=,rss=,comm="}, std::chrono::seconds(30), std::nullopt, "utf-8");
        if (run.outcome != tarvenix::platform::TimedRun::Outcome::finished || run.exit_code != 0) {
            ps_ok = false;
            return;
        }
        ps_lines = static_cast<std::size_t>(std::count(run.output.begin(), run.output.end(), '\n'));
    });

    std::printf("memory listing: %zu processes on this machine, %zu kept, median of %d runs\n",
                total_processes, listed, runs);
    std::printf("  tarvenix list_memory_processes(24)   %8.3f ms\n", ours);
    if (!ps_ok) {
        std::printf("  ps -e -o pid=,rss=,comm=             could not run\n");
        return 1;
    }
    std::printf("  ps -e -o pid=,rss=,comm=             %8.3f ms (%zu lines)\n", ps, ps_lines);
    std::printf("RATIO memory-list-vs-ps %.3f\n", ours / ps);

#ifdef TARVENIX_BENCH_MEMORY_PAGE
    return tarvenix::bench::time_memory_page_refresh(argc, argv, runs);
#else
    return 0;
#endif
}
