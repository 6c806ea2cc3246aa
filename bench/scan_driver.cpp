// A small driver that runs one engine operation over a benchmark corpus, so bench/run can time it with
// hyperfine beside the reference tools. It links the same engine library as the command line.
//
//   scan_driver scan ROOT REPORT [WORKERS]   folder scan, listing and report, as the command line's
//                                            folder-scan does (WORKERS: the scan's default when left out)
//   scan_driver count ROOT         count_files, prints the count
//   scan_driver text LIST          check_text over the NUL-separated paths in LIST, prints the failures
//   scan_driver utf8 LIST          the validator alone on the files of LIST held in memory, prints GB/s
//   scan_driver compare ROOT       scan results as lines "kind<TAB>message<TAB>path", sorted, for diffing
//   scan_driver read-floor LIST    the least any reader of every file does: open, fstat, read to the end
//                                  into one buffer, close; no walk, no check (POSIX only)

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/file_checks.h"
#include "engine/folder_scan.h"
#include "engine/report.h"
#include "engine/utf8_validator.h"
#include "platform/utf8_path.h"

namespace {

namespace fs = std::filesystem;
using namespace tarvenix;

std::vector<std::string> read_list(const char* list_path) {
    std::ifstream in(list_path, std::ios::binary);
    std::vector<std::string> paths;
    std::string path;
    while (std::getline(in, path, '\0')) {
        if (!path.empty()) {
            paths.push_back(path);
        }
    }
    return paths;
}

int run_scan(const fs::path& root, const fs::path& report, unsigned workers) {
    try {
        const auto issues = scan_folder(root, {}, {}, {}, ScanOptions{workers});
        print_issues(issues);
        write_report(issues, report);
        std::cout << "[+] Report saved to: " << platform::path_to_utf8(report) << '\n';
        return 0;
    } catch (const std::exception& error) {
        std::cout << "[-] Folder scan error: " << error.what() << '\n';
        return 1;
    }
}

int run_compare(const fs::path& root) {
    auto issues = scan_folder(root, [](const std::string&) {});
    std::vector<std::string> lines;
    for (const auto& issue : issues) {
        lines.push_back(to_text(issue.kind) + '\t' + issue.message + '\t' +
                        platform::path_to_utf8(issue.path) + '\t' + (issue.repairable ? "yes" : "no"));
    }
    std::sort(lines.begin(), lines.end());
    for (const auto& line : lines) {
        std::cout << line << '\n';
    }
    std::cout << "files " << count_files(root) << '\n';
    return 0;
}

int run_text(const char* list_path) {
    long failures = 0;
    for (const auto& path : read_list(list_path)) {
        if (auto message = check_text(path)) {
            ++failures;
            std::cout << path << ": " << *message << '\n';
        }
    }
    std::cout << "text files failing: " << failures << '\n';
    return 0;
}

// Times the validator alone: every file is loaded first, then validated whole, best of a few rounds.
int run_utf8(const char* list_path) {
    std::string corpus;
    std::vector<std::pair<std::size_t, std::size_t>> files;
    for (const auto& path : read_list(list_path)) {
        std::ifstream in(path, std::ios::binary);
        const std::size_t start = corpus.size();
        corpus.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        files.emplace_back(start, corpus.size() - start);
    }
    double best = 1e30;
    long valid = 0;
    for (int round = 0; round < 5; ++round) {
        valid = 0;
        const auto started = std::chrono::steady_clock::now();
        for (const auto& [start, size] : files) {
            valid += is_valid_utf8(std::string_view(corpus).substr(start, size)) ? 1 : 0;
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
        best = std::min(best, took.count());
    }
    std::printf("bytes %zu files %zu valid %ld seconds %.6f\n", corpus.size(), files.size(), valid, best);
    std::printf("UTF8_GBPS %.3f\n", static_cast<double>(corpus.size()) / best / 1e9);
    return 0;
}

// The system calls a folder scan cannot do without, per file and nothing else: a lower bound on the CPU
// time of any scan that reads every byte of the same files with read().
int run_read_floor(const char* list_path) {
#ifdef _WIN32
    (void)list_path;
    std::cerr << "scan_driver: read-floor measures POSIX system calls only\n";
    return 2;
#else
    std::vector<char> buffer(1 << 20);
    unsigned long long bytes = 0;
    long failures = 0;
    for (const auto& path : read_list(list_path)) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat info {};
        if (fd < 0 || ::fstat(fd, &info) != 0) {
            ++failures;
            if (fd >= 0) {
                ::close(fd);
            }
            continue;
        }
        // A regular file is read to the size fstat gave; as the scan does, no extra read waits for the end.
        unsigned long long left = static_cast<unsigned long long>(info.st_size);
        while (left > 0) {
            const ssize_t got = ::read(fd, buffer.data(), buffer.size());
            if (got <= 0) {
                break;
            }
            bytes += static_cast<unsigned long long>(got);
            left -= std::min(left, static_cast<unsigned long long>(got));
        }
        ::close(fd);
    }
    std::printf("bytes %llu failures %ld\n", bytes, failures);
    return 0;
#endif
}

int usage() {
    std::cerr << "usage: scan_driver scan ROOT REPORT [WORKERS] | count ROOT | text LIST | utf8 LIST | "
                 "compare ROOT | read-floor LIST\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        return usage();
    }
    const std::string mode = argv[1];
    if (mode == "scan" && (argc == 4 || argc == 5)) {
        return run_scan(argv[2], argv[3], argc == 5 ? static_cast<unsigned>(std::stoul(argv[4])) : 0);
    }
    if (mode == "count" && argc == 3) {
        std::cout << count_files(argv[2]) << '\n';
        return 0;
    }
    if (mode == "text" && argc == 3) {
        return run_text(argv[2]);
    }
    if (mode == "utf8" && argc == 3) {
        return run_utf8(argv[2]);
    }
    if (mode == "compare" && argc == 3) {
        return run_compare(argv[2]);
    }
    if (mode == "read-floor" && argc == 3) {
        return run_read_floor(argv[2]);
    }
    return usage();
}
