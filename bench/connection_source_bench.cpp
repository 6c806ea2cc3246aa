// The connection list against "ss -tan" on a machine with many sockets: opens 2,500 loopback connection
// pairs (5,000 connected sockets), then times, in the same run, the kernel query of the connection list
// (sock_diag netlink, rows formatted as netstat writes them) and "ss -tan" started, its output read to the
// end and the child reaped. Also times the /proc/net/tcp reading for comparison. Medians of 20 runs each.
//
//   bench_connection_source [pairs] [runs]
//
// Prints "ROWS {n}" (rows of the connection list) and "RATIO proc-vs-ss {ours / ss}".
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/connection_list.h"
#include "platform/loopback_connections.h"
#include "platform/process.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace tarvenix::platform;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

template <typename Run>
double milliseconds(Run&& run) {
    const auto start = Clock::now();
    run();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Lines of "ss -tan" output, the child run to its end.
std::size_t run_ss() {
    auto child = Process::start({"ss", "-tan"});
    std::size_t lines = 0;
    char buffer[65536];
    for (;;) {
        const auto result = child.read_output(buffer, sizeof buffer, std::chrono::seconds(30));
        if (result.status != ReadStatus::data) {
            break;
        }
        lines += static_cast<std::size_t>(std::count(buffer, buffer + result.size, '\n'));
    }
    child.wait();
    return lines;
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t pairs = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 2500;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 20;
    const std::size_t limit = raise_open_file_limit();
    if (limit < pairs * 2 + 64) {
        std::fprintf(stderr, "The open-file limit (%zu) is too low for %zu connection pairs.\n", limit,
                     pairs);
        return 1;
    }
    try {
        const auto connections = LoopbackConnections::open(pairs);
        std::size_t rows = 0;
        std::size_t proc_rows = 0;
        std::size_t ss_lines = 0;
        std::vector<double> ours;
        std::vector<double> proc;
        std::vector<double> ss;
        // One untimed round warms the caches of each.
        read_tcp_connections(ConnectionQuery::kernel);
        read_tcp_connections(ConnectionQuery::proc_files);
        run_ss();
        for (int i = 0; i < runs; ++i) {
            ours.push_back(milliseconds([&] {
                const auto list = read_tcp_connections(ConnectionQuery::kernel);
                rows = list ? list->size() : 0;
            }));
            proc.push_back(milliseconds([&] {
                const auto list = read_tcp_connections(ConnectionQuery::proc_files);
                proc_rows = list ? list->size() : 0;
            }));
            ss.push_back(milliseconds([&] { ss_lines = run_ss(); }));
        }
        const double ours_ms = median(ours);
        const double proc_ms = median(proc);
        const double ss_ms = median(ss);
        std::printf("connection pairs        %zu\n", pairs);
        std::printf("connection list (netlink) %8.3f ms median of %d, %zu rows\n", ours_ms, runs, rows);
        std::printf("connection list (/proc)   %8.3f ms median of %d, %zu rows\n", proc_ms, runs, proc_rows);
        std::printf("ss -tan                   %8.3f ms median of %d, %zu lines\n", ss_ms, runs, ss_lines);
        std::printf("ROWS %zu\n", rows);
        std::printf("RATIO proc-vs-ss %.2f\n", ours_ms / ss_ms);
        std::printf("RATIO procfiles-vs-ss %.2f\n", proc_ms / ss_ms);
        return rows >= pairs * 2 ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_connection_source: %s\n", error.what());
        return 1;
    }
}
