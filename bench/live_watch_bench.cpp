// Live protection over a watched Downloads of 10,000 files, with a loopback VirusTotal that answers every
// lookup at once with a clean report. The watcher woken by the system's change notifications is timed
// beside the same watcher listing the whole tree every 2 seconds, in the same run:
//
//   - idle: the watcher thread's CPU time over 30 s with nothing arriving, as a share of one core;
//   - latency: 20 new files written 3 s apart, from each file's close to its lookup arriving at the
//     server (settling included).
//
//   bench_live_watch [files] [idle-seconds] [new-files] [gap-ms]   (default 10000 30 20 3000)
//
// Prints "RATIO live-idle-cpu <notifications / listing>" (goal <= 0.2), "RATIO live-latency-p95" and
// "RATIO live-latency-p50" (the notification path's seconds; goal p95 <= 1.5) and a "LISTING" line with
// the listing's figures; exits with 1 when a goal is missed.

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "security/live_monitor.h"
#include "security/sha256.h"
#include "support/loopback_https_server.h"
#include "support/vt_replies.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using namespace tarvenix;

constexpr double GOAL_IDLE = 0.2;
constexpr double GOAL_P95 = 1.5;

// A system without notifications for any folder: the watcher lists the tree.
class NoNotifications : public platform::FolderWatch {
public:
    bool add_root(const fs::path&, std::error_code& error) override {
        error = std::make_error_code(std::errc::not_supported);
        return false;
    }
    platform::FolderNews wait(std::chrono::milliseconds timeout) override {
        std::this_thread::sleep_for(timeout);
        return {};
    }
};

double thread_cpu_seconds(pthread_t thread) {
    clockid_t clock;
    timespec spent{};
    if (pthread_getcpuclockid(thread, &clock) != 0 || clock_gettime(clock, &spent) != 0) {
        return 0;
    }
    return static_cast<double>(spent.tv_sec) + static_cast<double>(spent.tv_nsec) / 1e9;
}

double percentile(std::vector<double> values, double share) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

struct Figures {
    double idle_share = 0;  // of one core
    double p50 = 0;
    double p95 = 0;
};

struct Bench {
    fs::path downloads;
    tarvenix::test::LoopbackHttpsServer& server;
    std::mutex mutex;
    std::map<std::string, Clock::time_point> arrived;  // lookup target -> when it reached the server

    Figures measure(bool notifications, int idle_seconds, int new_files, int gap_ms, const std::string& tag) {
        security::LiveMonitorConfig config;
        config.roots = {security::resolved_path(downloads)};
        config.api_key = "bench-key";
        config.quarantine_dir = downloads.parent_path() / "quarantine";
        if (!notifications) {
            config.folder_watch = [] { return std::make_unique<NoNotifications>(); };
        }
        security::VtService service;
        service.api_base = server.base_url();
        service.ca_bundle = server.certificate_file();
        std::atomic<bool> active{false};
        security::LiveMonitorCallbacks callbacks;
        callbacks.status = [&](const std::string& text, const std::string&) {
            if (text == "Live protection active") {
                active = true;
            }
        };
        security::LiveMonitor monitor(config, security::VtClient(service), callbacks);
        std::thread watcher([&] { monitor.run(); });
        while (!active) {
            std::this_thread::sleep_for(10ms);
        }
        std::this_thread::sleep_for(1s);  // past the start's own work

        Figures figures;
        const double cpu_before = thread_cpu_seconds(watcher.native_handle());
        const auto idle_start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(idle_seconds));
        const double cpu = thread_cpu_seconds(watcher.native_handle()) - cpu_before;
        figures.idle_share = cpu / std::chrono::duration<double>(Clock::now() - idle_start).count();

        std::vector<std::pair<std::string, Clock::time_point>> closed;
        for (int i = 0; i < new_files; ++i) {
            const std::string bytes = tag + " new download " + std::to_string(i);
            const fs::path path = downloads / ("new-" + tag + "-" + std::to_string(i) + ".bin");
            {
                std::ofstream out(path, std::ios::binary);
                out << bytes;
            }
            closed.emplace_back(tarvenix::test::vt_lookup_target(security::sha256_bytes(bytes)),
                                Clock::now());
            std::this_thread::sleep_for(std::chrono::milliseconds(gap_ms));
        }
        std::this_thread::sleep_for(3s);  // the last file's check
        monitor.stop();
        watcher.join();

        std::vector<double> latencies;
        std::lock_guard lock(mutex);
        for (const auto& [target, at] : closed) {
            const auto found = arrived.find(target);
            if (found == arrived.end()) {
                std::printf("  %s: a new file was never looked up\n", tag.c_str());
                latencies.push_back(1e9);
                continue;
            }
            latencies.push_back(std::chrono::duration<double>(found->second - at).count());
        }
        figures.p50 = percentile(latencies, 0.5);
        figures.p95 = percentile(latencies, 0.95);
        return figures;
    }
};

}  // namespace

int main(int argc, char** argv) {
    const int files = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int idle_seconds = argc > 2 ? std::atoi(argv[2]) : 30;
    const int new_files = argc > 3 ? std::atoi(argv[3]) : 20;
    const int gap_ms = argc > 4 ? std::atoi(argv[4]) : 3000;

    const fs::path work = fs::temp_directory_path() / ("tarvenix-live-bench-" + std::to_string(::getpid()));
    const fs::path downloads = work / "home" / "Downloads";
    fs::create_directories(downloads);
    for (int i = 0; i < files; ++i) {
        const fs::path folder = downloads / ("folder-" + std::to_string(i / 100));
        if (i % 100 == 0) {
            fs::create_directories(folder);
        }
        std::ofstream(folder / ("kept-" + std::to_string(i) + ".dat")) << "kept file " << i;
    }

    int status = 0;
    {
        tarvenix::test::LoopbackHttpsServer server(work);
        server.answer("GET", tarvenix::test::vt_report(0, 0));
        Bench bench{downloads, server, {}, {}};
        server.on_request([&](const tarvenix::test::RecordedRequest& request) {
            std::lock_guard lock(bench.mutex);
            bench.arrived.emplace(request.target, request.received_at);
        });
        std::printf("Watched Downloads: %d files; idle %d s; %d new files %d ms apart\n", files, idle_seconds,
                    new_files, gap_ms);
        const Figures notified = bench.measure(true, idle_seconds, new_files, gap_ms, "notified");
        const Figures listed = bench.measure(false, idle_seconds, new_files, gap_ms, "listed");

        const double idle_ratio = listed.idle_share > 0 ? notified.idle_share / listed.idle_share : 0;
        std::printf("  idle CPU: notifications %.3f %% of a core, listing every 2 s %.3f %% of a core\n",
                    notified.idle_share * 100, listed.idle_share * 100);
        std::printf("  close to lookup: notifications p50 %.3f s p95 %.3f s; listing p50 %.3f s p95 %.3f s\n",
                    notified.p50, notified.p95, listed.p50, listed.p95);
        std::printf("RATIO live-idle-cpu %.4f\n", idle_ratio);
        std::printf("RATIO live-latency-p95 %.3f\n", notified.p95);
        std::printf("RATIO live-latency-p50 %.3f\n", notified.p50);
        std::printf("LISTING live-latency-p95 %.3f live-latency-p50 %.3f\n", listed.p95, listed.p50);
        if (idle_ratio > GOAL_IDLE || notified.p95 > GOAL_P95) {
            std::printf("bench_live_watch: goal missed (live-idle-cpu <= %.1f, live-latency-p95 <= %.1f s)\n",
                        GOAL_IDLE, GOAL_P95);
            status = 1;
        }
    }
    std::error_code ignored;
    fs::remove_all(work, ignored);
    return status;
}
