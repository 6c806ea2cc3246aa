// The window's logic pieces without the window: typed paths, progress texts, filtering and the folder
// operations' hand-over, with a sink that records what the window would be told.
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <atomic>

#include "app/shell/worker.h"
#include "compact/operations.h"
#include "compact/progress_text.h"
#include "compact/result_filter.h"
#include "engine/user_path.h"
#include "platform/utf8_path.h"
#include "support/skip_under_wine.h"
#include "support/temp_dir.h"
#include "support/zip_fixture.h"

namespace tarvenix::compact {
namespace {

namespace fs = std::filesystem;
using test::read_bytes;
using test::TempDir;
using test::write_bytes;

TEST(ExpandUserPath, TildeHomeRelativeAndLinks) {
    TARVENIX_SKIP_UNDER_WINE("its CreateSymbolicLinkW is a stub that makes no link");
    TempDir dir;
    // The temporary folder may itself lie behind a link. Resolving it here keeps the comparisons
    // below from failing on two spellings of one folder; the weak form accepts that "home" does
    // not exist yet.
    const fs::path home = fs::weakly_canonical(dir / "home");
    fs::create_directories(home);
    fs::create_directories(dir / "real");
    fs::create_directory_symlink(dir / "real", dir / "link");
    const fs::path here = fs::current_path();

    EXPECT_EQ(expand_user_path("~", home), home);
    EXPECT_EQ(expand_user_path("~/reports/r.txt", home), home / "reports/r.txt");
    // Only "~" alone or before a slash means the home folder here. "~other" is taken as an
    // ordinary relative name and lands under the current directory, like "rel/r.txt" below.
    EXPECT_EQ(expand_user_path("~other", home), here / "~other");
    EXPECT_EQ(expand_user_path("rel/r.txt", home), here / "rel/r.txt");
    // The file does not exist, yet the link in front of it must be followed: link/new.txt becomes
    // real/new.txt.
    EXPECT_EQ(expand_user_path((dir / "link/new.txt").string(), home),
              fs::weakly_canonical(dir / "real") / "new.txt");
}

TEST(ProgressText, PercentRoundsDownAndDetailShowsCountsAndPath) {
    // Each entry is scanned, total, expected percent. A total of zero gives 0 and must not divide;
    // 2 of 3 is 66.67 and gives 66, not 67; 7 of 5, more files than expected, is held at 100.
    const std::vector<std::tuple<long long, long long, int>> cases = {{0, 0, 0},  {1, 0, 0},   {1, 3, 33},
                                                                      {2, 3, 66}, {3, 3, 100}, {7, 5, 100}};
    for (const auto& [scanned, total, percent] : cases) {
        EXPECT_EQ(progress_percent(scanned, total), percent) << scanned << "/" << total;
    }
    EXPECT_EQ(progress_detail(2, 5, "/data/a b.txt"), "2/5  /data/a b.txt");
}

TEST(FilterIssues, KindSearchCaseAndOrder) {
    const std::vector<FileIssue> issues = {
        {"/data/Beta/one.dat", IssueKind::ReadError, "Permission denied", false},
        {"/data/alpha/two.zip", IssueKind::ZipCorruption, "The ZIP archive has an invalid structure.", true},
        {platform::path_from_utf8("/data/ŞCOALĂ/three.dat"), IssueKind::ReadError, "Input/output error",
         false},
        {"/data/beta/four.png", IssueKind::ImageCorruption,
         "The file has an image extension, but the header is not valid.", false},
    };
    // Reduces a list to its file names, so that one comparison checks both which findings remain
    // and in what order.
    const auto paths = [](const std::vector<FileIssue>& list) {
        std::vector<std::string> out;
        for (const auto& issue : list) {
            out.push_back(issue.path.filename().string());
        }
        return out;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(paths(filter_issues(issues, std::nullopt, "")),
              (Names{"one.dat", "two.zip", "three.dat", "four.png"}));
    EXPECT_EQ(paths(filter_issues(issues, IssueKind::ReadError, "")), (Names{"one.dat", "three.dat"}));
    // Both conditions must hold, and the blanks around the search are dropped. "beta" matches the
    // folders of one.dat and four.png, but four.png is an image finding, so one.dat alone remains.
    EXPECT_EQ(paths(filter_issues(issues, IssueKind::ReadError, "  beta ")), (Names{"one.dat"}));
    EXPECT_EQ(paths(filter_issues(issues, std::nullopt, "BETA")), (Names{"one.dat", "four.png"}));
    // Case is ignored beyond ASCII too: the lower-case search finds the folder written in capitals
    // with Ş and Ă.
    EXPECT_EQ(paths(filter_issues(issues, std::nullopt, "şcoală")), (Names{"three.dat"}));
    EXPECT_EQ(paths(filter_issues(issues, std::nullopt, "HEADER")), (Names{"four.png"}));   // message
    EXPECT_EQ(paths(filter_issues(issues, std::nullopt, "zip-corr")), (Names{"two.zip"}));  // kind
    EXPECT_EQ(paths(filter_issues(issues, IssueKind::TextEncodingIssue, "")), Names{});
    EXPECT_EQ(count_kind(issues, IssueKind::ReadError), 2u);
}

// The window's console lines come from the shell's Worker: every line once, in order.
TEST(OperationLines, TakesEveryLineInOrderOnce) {
    shell::Worker worker([](TaskContext& task) {
        task.log("one");
        task.log("two");
    });
    worker.start();
    // The lines are taken after the worker has ended, so none can arrive between the two calls
    // below. The second call must find nothing, or the console would show lines twice.
    ASSERT_TRUE(worker.wait(20000));
    EXPECT_EQ(worker.take_log_lines(), QStringList({"one", "two"}));
    EXPECT_TRUE(worker.take_log_lines().isEmpty());
}

// Records what an operation tells the window; asks to stop once a chosen line has been logged.
struct RecordingTask {
    // The callbacks capture `this` and the task keeps the address of `stop`, so the object must
    // stay where it was built: a copy would still write to the first one.
    RecordingTask() {
        task.log = [this](const std::string& line) {
            lines.push_back(line);
            // The empty case has to be ruled out first, since every line starts with an empty
            // string and the operation would be stopped at its first line.
            if (!stop_after_line.empty() && line.starts_with(stop_after_line)) {
                stop = true;
            }
        };
        task.status = [this](const std::string& text, const std::string& detail) {
            statuses.emplace_back(text, detail);
        };
        task.progress = [this](int, const std::string&) { ++progress_calls; };
        // The cast throws if an operation publishes anything but ScanResults, so a changed
        // hand-over type fails the test loudly.
        task.publish = [this](std::any value) { published.push_back(std::any_cast<ScanResults>(value)); };
        task.cancel_flag = &stop;
    }

    TaskContext task;
    std::string stop_after_line;
    std::atomic<bool> stop{false};
    std::vector<std::string> lines;
    std::vector<std::pair<std::string, std::string>> statuses;
    int progress_calls = 0;
    // The first is the empty hand-over that clears the table, the second the findings.
    std::vector<ScanResults> published;
};

TEST(FolderOperations, RepairStopsBetweenArchivesWithoutReportOrResults) {
    TempDir dir;
    const std::string damaged = test::build_zip({{"a.txt", "alpha"}, {"b.txt", "beta", true, true}});
    write_bytes(dir / "tree/one.zip", damaged);
    write_bytes(dir / "tree/two.zip", damaged);
    RecordingTask sink;
    sink.stop_after_line = "[+] Scan completed.";  // the scan ends, the stop arrives before any repair
    // The fields are the target, the report, the backup folder and the home folder that "~" stands
    // for. The report and backups lie outside the scanned tree, so they are not scanned
    // themselves.
    const FolderJob job{(dir / "tree").string(), (dir / "report.txt").string(), (dir / "backups").string(),
                        dir.path()};
    // Caught by hand because the text matters as well as the type. FAIL covers a normal return; an
    // exception of another type leaves the test and fails it too.
    try {
        run_folder_repair(sink.task, job);
        FAIL() << "the repair was not stopped";
    } catch (const ScanCancelledError& stop) {
        EXPECT_STREQ(stop.what(), "Repararea a fost oprita de utilizator.");
    }
    EXPECT_EQ(read_bytes(dir / "tree/one.zip"), damaged);
    EXPECT_EQ(read_bytes(dir / "tree/two.zip"), damaged);
    EXPECT_FALSE(fs::exists(dir / "backups"));
    EXPECT_FALSE(fs::exists(dir / "report.txt"));
    ASSERT_EQ(sink.published.size(), 1u);  // only the clearing one
    EXPECT_TRUE(sink.published[0].issues().empty());
}

TEST(FolderOperations, ScanHandsOverFindingsWithTheFileCount) {
    TempDir dir;
    write_bytes(dir / "tree/a.txt", "ok");
    write_bytes(dir / "tree/b.png", "bad");
    // A damaged image in a folder the scan must skip. If it were entered, there would be two
    // findings and a count of three instead of one and two.
    write_bytes(dir / "tree/$RECYCLE.BIN/c.png", "skipped");
    RecordingTask sink;
    run_folder_scan(sink.task, {"~/tree", "~/r.txt", "", dir.path()});
    ASSERT_EQ(sink.published.size(), 2u);
    EXPECT_TRUE(sink.published[0].issues().empty());
    const ScanResults& handed = sink.published[1];
    ASSERT_EQ(handed.issues().size(), 1u);
    EXPECT_EQ(handed.issues().front().kind, IssueKind::ImageCorruption);
    EXPECT_EQ(handed.scanned, 2);
    EXPECT_EQ(handed.repaired, 0);
    EXPECT_EQ(sink.progress_calls, 2);
    // The operation reports the resolved path, not the "~/r.txt" that was typed, so the expected
    // text is resolved the same way.
    const std::string report = fs::weakly_canonical(dir / "r.txt").string();
    ASSERT_FALSE(sink.statuses.empty());
    EXPECT_EQ(sink.statuses.back(),
              std::make_pair(std::string("Folder scan completed"), "Report saved to " + report));
    EXPECT_EQ(sink.lines.back(), "[+] Raport salvat in: " + report);
}

// The file count handed over is the scan's own: files that appear once the scan has ended are not
// counted by a second walk of the tree.
TEST(FolderOperations, FileCountComesFromTheScanItselfWithoutAnotherWalk) {
    TempDir dir;
    write_bytes(dir / "tree/a.txt", "ok");
    write_bytes(dir / "tree/b.txt", "ok");
    write_bytes(dir / "tree/sub/c.txt", "ok");
    // Both rounds use the same tree. The scan sees a, b and c and must report 3; its log callback
    // then adds a late file. The repair round therefore starts with four files and must report 4,
    // which also proves that the late file of the first round was really written.
    for (const bool repair : {false, true}) {
        RecordingTask sink;
        // Replaces the callback set by RecordingTask, so `stop_after_line` has no effect in this
        // test.
        sink.task.log = [&](const std::string& line) {
            sink.lines.push_back(line);
            if (line.starts_with("[+] Scan completed.")) {
                write_bytes(dir / "tree" / ("late" + std::to_string(sink.lines.size()) + ".txt"), "late");
            }
        };
        const FolderJob job{(dir / "tree").string(), (dir / "report.txt").string(),
                            (dir / "backups").string(), dir.path()};
        repair ? run_folder_repair(sink.task, job) : run_folder_scan(sink.task, job);
        ASSERT_EQ(sink.published.size(), 2u) << repair;
        EXPECT_EQ(sink.published[1].scanned, sink.progress_calls) << repair;
        EXPECT_EQ(sink.published[1].scanned, repair ? 4 : 3) << "the scan checked these files";
    }
}

TEST(DriveText, TrimmedOrTheSystemDrive) {
    // Surrounding blanks go first, and what is left decides: "  D: " gives "D:", while a text of
    // blanks and tabs ends up empty and falls back to "C:".
    EXPECT_EQ(drive_or_default("  D: "), "D:");
    EXPECT_EQ(drive_or_default(" \t"), "C:");
    EXPECT_EQ(drive_or_default(""), "C:");
}

}  // namespace
}  // namespace tarvenix::compact
