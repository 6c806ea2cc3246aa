// Hashes and uploads a 1 GiB file through the VirusTotal client and reports how far the process's peak
// resident memory rose above its starting level, beside the same figures for the system's sha256sum.
// Exits with 1 when either step grows memory by more than MAX_GROWTH: the file must be streamed.
//
//   bench_vt_upload_memory [size-in-MiB]   (default 1024)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>

#include "security/sha256.h"
#include "security/vt_client.h"
#include "support/child_process.h"
#include "support/loopback_https_server.h"
#include "support/temp_dir.h"
#include "support/vt_replies.h"

namespace {

constexpr long long MIB = 1024 * 1024;
constexpr long long MAX_GROWTH = 64 * MIB;

long long status_field_kib(const char* name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(name, 0) == 0) {
            return std::atoll(line.c_str() + std::char_traits<char>::length(name));
        }
    }
    return -1;
}

// Starts a new peak measurement: writing 5 to clear_refs resets VmHWM to the current resident size.
long long reset_peak() {
    std::ofstream("/proc/self/clear_refs") << "5";
    return status_field_kib("VmRSS:") * 1024;
}

struct Figures {
    double seconds = 0;
    long long growth = 0;
};

Figures measure(const std::function<void()>& step) {
    const long long before = reset_peak();
    const auto start = std::chrono::steady_clock::now();
    step();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return {std::chrono::duration<double>(elapsed).count(), status_field_kib("VmHWM:") * 1024 - before};
}

// Runs sha256sum on the file; its peak resident size is the reference for a streaming hasher.
Figures reference_sha256sum(const std::string& path) {
    const auto start = std::chrono::steady_clock::now();
    tarvenix::test::Child child({"sha256sum", path}, {"/dev/null", {}});
    const auto end = child.wait_for(std::chrono::hours(1));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (!end || end->exit_code != 0) {
        return {-1, -1};
    }
    return {std::chrono::duration<double>(elapsed).count(), end->peak_kib * 1024};
}

void print(const char* name, const Figures& figures) {
    std::printf("%-34s %8.2f s   peak memory %+8.1f MiB\n", name, figures.seconds,
                static_cast<double>(figures.growth) / MIB);
}

}  // namespace

int main(int argc, char** argv) {
    const long long size = (argc > 1 ? std::atoll(argv[1]) : 1024) * MIB;
    try {
        tarvenix::test::TempDir dir;
        const auto file = dir / "large.bin";
        // A sparse file: the client reads every byte of it while nothing large is written to disk.
        std::ofstream(file, std::ios::binary).close();
        std::filesystem::resize_file(file, static_cast<std::uintmax_t>(size));

        tarvenix::test::LoopbackHttpsServer server(dir.path());
        server.set_record_limit(64 * 1024);
        server.answer("GET", tarvenix::test::vt_not_found());
        server.answer("POST", tarvenix::test::vt_upload_accepted());
        tarvenix::security::VtService service;
        service.api_base = server.base_url();
        service.ca_bundle = server.certificate_file();
        service.upload_timeout = std::chrono::minutes(10);  // a slow shared machine is not what is measured
        const tarvenix::security::VtClient client(service);

        std::printf("file: %lld MiB\n", size / MIB);
        std::string digest;
        const Figures hash = measure([&] { digest = tarvenix::security::sha256_file(file); });
        tarvenix::security::VtScanSummary summary;
        const Figures scan = measure([&] { summary = client.scan_summary(file, "bench-key"); });
        const Figures reference = reference_sha256sum(file.string());

        print("sha256_file", hash);
        print("scan_summary (hash, lookup, upload)", scan);
        print("sha256sum (reference, whole RSS)", reference);
        const auto requests = server.requests();
        const bool uploaded = summary.uploaded && requests.size() == 2 &&
                              requests[1].body_size > static_cast<std::uint64_t>(size);
        std::printf("uploaded body: %.1f MiB\n",
                    requests.size() == 2 ? static_cast<double>(requests[1].body_size) / MIB : 0.0);
        if (reference.seconds > 0) {
            std::printf("time ratio sha256_file / sha256sum: %.2f\n", hash.seconds / reference.seconds);
        }
        std::printf("memory growth / file size: hash %.5f, scan %.5f\n",
                    static_cast<double>(hash.growth) / static_cast<double>(size),
                    static_cast<double>(scan.growth) / static_cast<double>(size));
        if (!uploaded || digest != summary.sha256) {
            std::printf("FAILED: the upload did not carry the whole file\n");
            return 1;
        }
        if (hash.growth > MAX_GROWTH || scan.growth > MAX_GROWTH) {
            std::printf("FAILED: memory grew by more than %lld MiB\n", MAX_GROWTH / MIB);
            return 1;
        }
        std::printf("OK: memory stays flat\n");
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_vt_upload_memory: %s\n", error.what());
        return 1;
    }
}
