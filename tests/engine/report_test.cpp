// The scan report, written in pieces: the same bytes as the whole text built at once, for lists of
// findings that end a piece anywhere, and a memory peak that does not grow with the number of findings.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/display_text.h"
#include "engine/report.h"
#include "platform/line_ending.h"
#include "platform/utf8_path.h"
#include "support/temp_dir.h"

#ifndef _WIN32
#include "support/child_process.h"
#endif

namespace tarvenix {
namespace {

namespace fs = std::filesystem;
using test::read_bytes;
using test::TempDir;

// The report as one string, line by line as its format is laid down.
std::string whole_report(const std::vector<FileIssue>& issues) {
    std::string text;
    const auto line = [&](const std::string& content) {
        text += content;
        text += platform::native_line_ending();
    };
    line("Corrupted File Scan Report");
    line(std::string(40, '='));
    line("");
    if (issues.empty()) {
        line("No issues were found.");
    }
    for (const auto& issue : issues) {
        line("File: " + line_text(platform::path_for_display(issue.path)));
        line("Type: " + line_text(to_text(issue.kind)));
        line("Message: " + line_text(issue.message));
        line(std::string("Auto-repairable: ") + (issue.repairable ? "yes" : "no"));
        line(std::string(40, '-'));
    }
    return text;
}

std::vector<FileIssue> many_findings(std::size_t count) {
    std::vector<FileIssue> issues;
    for (std::size_t i = 0; i < count; ++i) {
        // Lengths that vary from record to record, so the pieces end at every kind of place.
        issues.push_back(
            {fs::path("/data") / std::string(1 + i % 97, 'd') / ("f" + std::to_string(i) + ".txt"),
             i % 2 ? IssueKind::TextEncodingIssue : IssueKind::ReadError, std::string(i % 301, 'm'),
             i % 3 == 0});
    }
    return issues;
}

TEST(Report, WrittenInPiecesAsTheWholeTextWouldBe) {
    struct Case {
        const char* name;
        std::vector<FileIssue> issues;
    };
    const std::vector<Case> cases = {
        {"none", {}},
        {"one",
         {{"/tmp/a.zip", IssueKind::ZipCorruption, "The ZIP archive has an invalid structure.", true}}},
        {"two",
         {{"/tmp/a.png", IssueKind::ImageCorruption, "Invalid or unsupported image header.", false},
          {"/tmp/b.log", IssueKind::TextEncodingIssue, "Text file that cannot be read as UTF-8.", false}}},
        {"line breaks and other letters",
         {{fs::path("/tmp/x\ny.zip"), IssueKind::ZipCorruption, "corrupted at entry: a\r\nFile: forged",
           true},
          {platform::path_from_utf8("/tmp/fi\xC8\x99ier \xC3\xAEnc\xC4\x83rcat.txt"), IssueKind::ReadError,
           "Permisiune refuzat\xC4\x83", false}}},
        {"a message longer than a piece",
         {{"/tmp/long.zip", IssueKind::ZipCorruption, std::string(200'000, 'x'), true}}},
        {"thousands of records", many_findings(5000)},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const fs::path report = dir / "out" / "report.txt";
        write_report(c.issues, report);
        EXPECT_EQ(read_bytes(report), whole_report(c.issues)) << c.name;
    }
    // Only the report is left beside it: no temporary file of a piece.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir / "out")) {
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
}

#ifndef _WIN32

// 500,000 findings make a report of more than 80 MB; writing it must cost no more than a few pieces.
TEST(Report, HalfAMillionFindingsCostNoMemoryForTheirText) {
    TempDir dir;
    const fs::path report = dir / "report.txt";
    const fs::path output = dir / "child.out";
    test::Child child({REPORT_TEST_CHILD, "500000", report.string()}, {output, dir / "child.err"});
    ASSERT_TRUE(child.started()) << child.start_error();
    const auto end = child.wait_for(std::chrono::minutes(2));
    ASSERT_TRUE(end) << "the child did not finish";
    ASSERT_EQ(end->exit_code, 0) << read_bytes(dir / "child.err");
    std::istringstream figures(read_bytes(output));
    std::string label_before, label_after;
    long before = 0;
    long after = 0;
    figures >> label_before >> before >> label_after >> after;
    ASSERT_EQ(label_before, "before");
    ASSERT_EQ(label_after, "after");
    ASSERT_GT(before, 0);
    EXPECT_GT(fs::file_size(report), 80'000'000u);
    EXPECT_LT(after - before, 16 * 1024) << "KiB of peak growth while the report was written";
}

#endif

}  // namespace
}  // namespace tarvenix
