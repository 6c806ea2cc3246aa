// A child process for the report tests: makes a list of findings, writes their report and says how much
// the process's peak resident size grew while the report was written (its own figure, untouched by
// whatever the test process did before).
//
// Usage: report_test_child <count> <report path>
// Prints "before <KiB>" and "after <KiB>", the peak (VmHWM) just before and just after write_report.
// Exit status: 0 when the report was written, 3 when it failed (its error on stderr), 2 for bad use.

#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "engine/records.h"
#include "engine/report.h"

namespace {

long peak_kib() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: report_test_child <count> <report path>\n";
        return 2;
    }
    const long count = std::strtol(argv[1], nullptr, 10);
    std::vector<tarvenix::FileIssue> issues;
    issues.reserve(static_cast<std::size_t>(count));
    for (long i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        issues.push_back({"/srv/share/projects/folder-" + std::to_string(i / 1000) + "/archive-" + n + ".zip",
                          tarvenix::IssueKind::ZipCorruption,
                          "The ZIP archive is corrupted at entry: documents/entry-" + n + ".txt", true});
    }
    const long before = peak_kib();
    try {
        tarvenix::write_report(issues, argv[2]);
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 3;
    }
    const long after = peak_kib();
    std::cout << "before " << before << "\nafter " << after << '\n';
    return 0;
}
