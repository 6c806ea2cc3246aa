// The antivirus scan over 1 GiB in 8 files against a loopback VirusTotal that answers every lookup at
// once with a clean report (nothing is uploaded, nothing is paced), timed beside "openssl dgst -sha256"
// of the same files in the same run, page cache warm. Also counts the bytes the process read while
// scanning (rchar of /proc/self/io): each file must be read once, for its digest.
//
//   bench_antivirus_scan [total-MiB] [files]   (default 1024 8)
//
// Prints "RATIO av-scan-hash <scan / openssl>" (goal <= 1.15) and "RATIO av-read-once <read / file
// bytes>" (goal <= 1.05); exits with 1 when a goal is missed.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "security/antivirus_scan.h"
#include "support/loopback_https_server.h"
#include "support/recording_task.h"
#include "support/vt_replies.h"

namespace {

namespace fs = std::filesystem;
constexpr long long MIB = 1024 * 1024;
constexpr int RUNS = 3;
constexpr double GOAL_HASH = 1.15;
constexpr double GOAL_READ = 1.05;

long long rchar() {
    std::ifstream io("/proc/self/io");
    std::string name;
    long long value = 0;
    while (io >> name >> value) {
        if (name == "rchar:") {
            return value;
        }
    }
    return -1;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <class Step>
double seconds_of(Step step) {
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Files of pseudo-random bytes (incompressible, every block different).
std::vector<fs::path> make_files(const fs::path& folder, long long total, int count) {
    std::vector<fs::path> files;
    std::mt19937_64 random(20261215);
    std::vector<std::uint64_t> block(MIB / sizeof(std::uint64_t));
    for (int i = 0; i < count; ++i) {
        const fs::path path = folder / ("sample-" + std::to_string(i) + ".bin");
        std::ofstream out(path, std::ios::binary);
        for (long long written = 0; written < total / count; written += MIB) {
            for (auto& word : block) {
                word = random();
            }
            out.write(reinterpret_cast<const char*>(block.data()), MIB);
        }
        files.push_back(path);
    }
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    const long long total = (argc > 1 ? std::atoll(argv[1]) : 1024) * MIB;
    const int count = argc > 2 ? std::atoi(argv[2]) : 8;
    const fs::path folder = fs::temp_directory_path() / ("tarvenix-av-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder / "scan");
    int status = 0;
    try {
        const std::vector<fs::path> files = make_files(folder / "scan", total, count);
        tarvenix::test::LoopbackHttpsServer server(folder);
        server.answer("GET", tarvenix::test::vt_report(0, 0));

        tarvenix::security::VtService service;
        service.api_base = server.base_url();
        service.ca_bundle = server.certificate_file();
        const tarvenix::security::VtClient client(service);
        tarvenix::security::AntivirusScanInputs inputs;
        inputs.api_key = "bench-key";
        inputs.target = folder / "scan";
        inputs.quarantine_dir = folder / "quarantine";

        std::string openssl = "openssl dgst -sha256";
        for (const fs::path& file : files) {
            openssl += " '" + file.string() + "'";
        }
        openssl += " >/dev/null";
        if (std::system(openssl.c_str()) != 0) {  // warms the page cache, and checks the tool is there
            std::fprintf(stderr, "bench_antivirus_scan: openssl dgst failed\n");
            return 1;
        }

        std::vector<double> ours;
        std::vector<double> reference;
        long long read_bytes = -1;
        long long checked = 0;
        for (int run = 0; run < RUNS; ++run) {
            tarvenix::test::RecordingTask task;
            const long long before = rchar();
            ours.push_back(seconds_of([&] { run_antivirus_scan(inputs, client, task.context); }));
            if (run == 0) {
                read_bytes = rchar() - before;
            }
            checked = task.results.empty() ? 0 : task.results[0].scanned;
            reference.push_back(seconds_of([&] { status |= std::system(openssl.c_str()); }));
        }

        const double scan = median(ours);
        const double openssl_s = median(reference);
        const double hash_ratio = scan / openssl_s;
        const double read_ratio = static_cast<double>(read_bytes) / static_cast<double>(total);
        std::printf("files: %d of %lld MiB, %lld checked, %zu lookups\n", count, total / count / MIB, checked,
                    server.requests().size());
        std::printf("%-36s %8.3f s (median of %d)\n", "run_antivirus_scan", scan, RUNS);
        std::printf("%-36s %8.3f s (median of %d)\n", "openssl dgst -sha256 (reference)", openssl_s, RUNS);
        std::printf("%-36s %8.1f MiB for %lld MiB of files\n", "bytes read by the scan (rchar)",
                    static_cast<double>(read_bytes) / MIB, total / MIB);
        std::printf("RATIO av-scan-hash %.3f (goal <= %.2f)\n", hash_ratio, GOAL_HASH);
        std::printf("RATIO av-read-once %.3f (goal <= %.2f)\n", read_ratio, GOAL_READ);
        if (checked != count || hash_ratio > GOAL_HASH || read_ratio > GOAL_READ || status != 0) {
            std::printf("FAILED: a goal was missed\n");
            status = 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_antivirus_scan: %s\n", error.what());
        status = 1;
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return status;
}
