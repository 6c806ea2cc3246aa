#pragma once

// What the GUI benchmarks share: a corpus of findings in the shape a real scan reports them, the same on
// every run, and the GUI thread's CPU time.

#include <time.h>

#include <string>
#include <vector>

#include "engine/records.h"

namespace tarvenix::bench {

// `count` findings spread over 997 folders, of the first `kind_count` kinds of: read error, ZIP
// corruption, image corruption, text encoding, antivirus detection (at most 5). ZIP corruptions are
// repairable. The same pseudo-random sequence every run, so figures compare across runs.
inline std::vector<FileIssue> make_findings(int count, int kind_count) {
    static const IssueKind kinds[] = {IssueKind::ReadError, IssueKind::ZipCorruption,
                                      IssueKind::ImageCorruption, IssueKind::TextEncodingIssue,
                                      IssueKind::AntivirusDetection};
    static const char* const messages[] = {"Permission denied",
                                           "The ZIP archive is corrupted at entry: doc.txt",
                                           "The image header is not valid", "The text is not valid UTF-8",
                                           "type=adware, malicious=0, suspicious=0"};
    std::vector<FileIssue> findings;
    findings.reserve(static_cast<std::size_t>(count));
    unsigned state = 12345;
    for (int i = 0; i < count; ++i) {
        state = state * 1103515245u + 12345u;
        const int kind = static_cast<int>((state >> 16) % static_cast<unsigned>(kind_count));
        const std::string folder = "C:/Users/Operator/Projects/Folder" + std::to_string((state >> 8) % 997);
        const std::string name = ((state >> 4) % 2 ? "Report_" : "archive_") + std::to_string(i) +
                                 (kind == 1   ? ".zip"
                                  : kind == 2 ? ".png"
                                              : ".txt");
        findings.push_back({folder + "/" + name, kinds[kind], messages[kind], kind == 1});
    }
    return findings;
}

// CPU time of the calling thread: what the GUI thread spends, whatever else the machine is doing.
inline double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace tarvenix::bench
