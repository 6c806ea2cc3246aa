// The task bodies run on the test's own thread with a recording context: what they send, in which
// order, and what they leave on disk.
#include <algorithm>
#include <stdexcept>

#include <gtest/gtest.h>

#include "engine/folder_scan.h"
#include "engine/folder_task.h"
#include "maintenance/maintenance_tasks.h"
#include "maintenance_test_support.h"
#include "platform/line_ending.h"
#include "platform/process.h"
#include "platform/utf8_path.h"
#include "support/temp_dir.h"
#include "support/zip_fixture.h"

namespace tarvenix::test {

using namespace tarvenix::maintenance;
namespace {

namespace fs = std::filesystem;

// Compares whole elements, so the expected text must include everything on the line, the leading
// "[+] " too.
bool contains_line(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The report's first line, up to the line ending the platform writes.
std::string first_line(const fs::path& path) {
    const std::string text = read_bytes(path);
    // If the native ending is missing, find returns npos and substr returns the whole text. A
    // report of several lines with other endings therefore doesn't compare equal to its title.
    return text.substr(0, text.find(platform::native_line_ending()));
}

TEST(CheckedDriveText, PassesOnlyTextsThatNameADrive) {
    struct Case {
        const char* field;
        std::optional<std::string> expected;
    };
    for (const Case& c : {
             Case{"C:", "C:"},
             Case{"  d:\\ ", "d:\\"},
             Case{"E:/", "E:/"},
             Case{"D", "D"},
             Case{"", "C:"},
             Case{"   ", "C:"},
             Case{"/F", std::nullopt},
             Case{"/scan", std::nullopt},
             Case{"-r", std::nullopt},
             Case{"C: /F", std::nullopt},
             Case{"C:\\Windows", std::nullopt},
             Case{"CD:", std::nullopt},
             Case{"1:", std::nullopt},
             Case{"\\\\server\\share", std::nullopt},
             Case{"/", std::nullopt},
         }) {
        // The quotes around the field keep rows of blanks readable in a failure message.
        EXPECT_EQ(checked_drive_text(c.field), c.expected) << '"' << c.field << '"';
    }
}

TEST(FolderProgressPercent, RoundsDownAndStaysWithin0To100) {
    struct Case {
        long long scanned;
        long long total;
        int expected;
    };
    // 2 of 3 is 66.67 and gives 66, and 999 of 1000 gives 99, so rounding alone does not show 100
    // before the last file. A total of 0 gives 0 instead of a division by zero, and 5 of 3 is
    // capped at 100.
    for (const Case& c : {Case{0, 0, 0}, Case{1, 0, 0}, Case{1, 3, 33}, Case{2, 3, 66}, Case{3, 3, 100},
                          Case{5, 3, 100}, Case{1, 1000, 0}, Case{999, 1000, 99}}) {
        EXPECT_EQ(folder_progress_percent(c.scanned, c.total), c.expected) << c.scanned << "/" << c.total;
    }
}

// The folder task as the Scan Setup page starts it, with the main window's words.
struct FolderTaskPaths {
    fs::path root;
    fs::path report;
    fs::path backup;
};

void run_folder_scan(TaskContext& task, const FolderTaskPaths& paths) {
    run_folder_task(task, FolderTaskJob{FolderTaskKind::Scan, paths.root, paths.report, paths.backup, {}});
}

void run_folder_repair(TaskContext& task, const FolderTaskPaths& paths) {
    run_folder_task(task, FolderTaskJob{FolderTaskKind::Repair, paths.root, paths.report, paths.backup, {}});
}

// GoogleTest builds a new fixture for each test, so every test starts with its own folder tree and
// an empty recording.
class FolderTask : public ::testing::Test {
protected:
    TempDir dir;
    RecordingTask task;
    // Must stay declared after dir, because members are initialised in declaration order and these
    // paths are built from it.
    FolderTaskPaths paths{dir / "tree", dir / "out/report.txt", dir / "backups"};

    // Creates the scanned tree but not "out" or "backups", so a run that saves its report also has
    // to create the report's parent folder.
    void SetUp() override { fs::create_directories(paths.root); }
};

TEST_F(FolderTask, ScanWritesTheReportThenSendsResultsAndStatus) {
    write_bytes(paths.root / "notes.txt", "plain text");
    // Starts with the letters PK like a real archive but has no archive structure behind them,
    // which makes it the one issue among three files.
    write_bytes(paths.root / "broken.zip", "PK not really an archive");
    write_bytes(paths.root / "sub/fine.txt", "more text");

    run_folder_scan(task.context, paths);

    ASSERT_EQ(task.results.size(), 1u);
    ASSERT_EQ(task.results[0].issues.size(), 1u);
    EXPECT_EQ(task.results[0].issues[0].path, paths.root / "broken.zip");
    EXPECT_EQ(task.results[0].issues[0].kind, IssueKind::ZipCorruption);
    // Counts every file checked, healthy ones included, not just the archives.
    EXPECT_EQ(task.results[0].scanned, 3);
    EXPECT_EQ(task.results[0].repaired, 0);
    const std::string report = platform::path_to_utf8(paths.report);
    EXPECT_EQ(first_line(paths.report), "Corrupted File Scan Report");
    EXPECT_TRUE(contains_line(task.lines, "[+] Report saved to: " + report));
    ASSERT_EQ(task.statuses.size(), 1u);
    EXPECT_EQ(task.statuses[0],
              std::make_pair(std::string("Folder scan completed"), "Report saved to " + report));
    // Must be an ASSERT, since calling back() on an empty vector below would be undefined
    // behaviour.
    ASSERT_FALSE(task.progress.empty());
    // The last file checked lies in the subfolder, which shows that the scan descends and reaches
    // "sub" after the files beside it. The detail is the count, two spaces and the path.
    EXPECT_EQ(task.progress.back(),
              std::make_pair(100, "3/3  " + platform::path_to_utf8(paths.root / "sub" / "fine.txt")));
    // The count converts to false only at 0: a folder scan leaves the completion dialog alone, not
    // even clearing it.
    EXPECT_FALSE(task.dialog_writes);
}

TEST_F(FolderTask, EmptyFolderSendsAnEmptyListAndReportsNoIssues) {
    run_folder_scan(task.context, paths);
    // A result is sent even when there is nothing to list, so the receiver can replace what it
    // showed before.
    ASSERT_EQ(task.results.size(), 1u);
    EXPECT_TRUE(task.results[0].issues.empty());
    EXPECT_EQ(task.results[0].scanned, 0);
    // Progress is sent per file checked, so an empty tree sends none, not even a final 100.
    EXPECT_TRUE(task.progress.empty());
    EXPECT_NE(read_bytes(paths.report).find("No issues were found."), std::string::npos);
}

TEST_F(FolderTask, ProgressStaysAt100WhenTheTreeGrowsBetweenCountAndCheck) {
    write_bytes(paths.root / "a.txt", "a");
    write_bytes(paths.root / "b.txt", "b");
    // Files added after the count make the scan see more than it counted.
    task.on_line = [&](const std::string& line) {
        // The callback runs inside the task, after the count is fixed at 2 and before the files
        // are checked. It depends on this exact wording; if the line changes, no files are added
        // and the 4/2 check below fails.
        if (line == "[i] Estimated total files: 2") {
            write_bytes(paths.root / "c.txt", "c");
            write_bytes(paths.root / "d.txt", "d");
        }
    };
    run_folder_scan(task.context, paths);
    ASSERT_FALSE(task.progress.empty());
    for (const auto& [percent, detail] : task.progress) {
        EXPECT_GE(percent, 0) << detail;
        EXPECT_LE(percent, 100) << detail;
    }
    // 4 of 2 would be 200 percent; the cap brings it to 100, while the detail and the result still
    // give the real count of 4.
    EXPECT_EQ(task.progress.back().first, 100);
    // Five characters cover the count and its two spaces and leave out the path, so the check
    // doesn't depend on which file came last.
    EXPECT_EQ(task.progress.back().second.substr(0, 5), "4/2  ");
    EXPECT_EQ(task.results.at(0).scanned, 4);
}

TEST_F(FolderTask, ScanFailuresReachTheOperatorAndSendNothing) {
    struct Case {
        const char* name;
        fs::path root;
        fs::path report;
        std::string message;  // empty: any platform description
    };
    write_bytes(dir / "plain-file", "x");
    fs::create_directories(dir / "a-folder");
    // The first two rows fail on the folder to scan. The third has a valid root and fails when the
    // report is saved, so it checks that results and status are held back until the report is on
    // disk.
    const Case cases[] = {
        {"missing root", dir / "missing", paths.report,
         "The folder does not exist: " + platform::path_to_utf8(dir / "missing")},
        {"root is a file", dir / "plain-file", paths.report,
         "Path-ul nu este folder: " + platform::path_to_utf8(dir / "plain-file")},
        {"report is a folder", paths.root, dir / "a-folder", ""},
    };
    for (const Case& c : cases) {
        // A new recorder for each row, so the emptiness checks below speak for this run alone.
        RecordingTask failing;
        try {
            run_folder_scan(failing.context, FolderTaskPaths{c.root, c.report, paths.backup});
            // Records the failure without leaving the loop, so the remaining rows still run.
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const std::exception& failure) {
            if (!c.message.empty()) {
                EXPECT_EQ(std::string(failure.what()), c.message) << c.name;
            }
            EXPECT_STRNE(failure.what(), "") << c.name;
        }
        EXPECT_TRUE(failing.results.empty()) << c.name;
        EXPECT_TRUE(failing.statuses.empty()) << c.name;
    }
    // The folder standing where the report should go is still a folder, not replaced by a file.
    EXPECT_TRUE(fs::is_directory(dir / "a-folder"));
}

TEST_F(FolderTask, RepairRebuildsDamagedArchivesAndCountsThem) {
    write_bytes(paths.root / "one.zip", build_zip({{"a.txt", "alpha"}, {"b.txt", "beta", true, true}}));
    write_bytes(paths.root / "junk.zip", "PK not an archive");
    write_bytes(paths.root / "fine.txt", "text");

    run_folder_repair(task.context, paths);

    ASSERT_EQ(task.results.size(), 1u);
    EXPECT_EQ(task.results[0].issues.size(), 2u);
    EXPECT_EQ(task.results[0].scanned, 3);
    EXPECT_EQ(task.results[0].repaired, 1);
    const std::string report = platform::path_to_utf8(paths.report);
    EXPECT_EQ(task.statuses.back(), std::make_pair(std::string("Folder repair completed"),
                                                   "Recovered 1 archive(s). Report saved to " + report));
    // inspect_file returns no value for a file without issues, so the archive at its original path
    // is now sound.
    EXPECT_FALSE(inspect_file(paths.root / "one.zip").has_value());
    EXPECT_TRUE(fs::exists(paths.backup / "one_rebuilt.zip"));
    // The report lists what the scan found, the repaired archive included.
    EXPECT_NE(read_bytes(paths.report).find("one.zip"), std::string::npos);
}

// With nothing to repair the run still completes with the usual sentence and a count of 0, instead
// of failing or leaving the count out.
TEST_F(FolderTask, RepairWithoutDamagedArchivesRecoversNone) {
    write_bytes(paths.root / "fine.txt", "text");
    run_folder_repair(task.context, paths);
    EXPECT_EQ(task.statuses.back().second,
              "Recovered 0 archive(s). Report saved to " + platform::path_to_utf8(paths.report));
    EXPECT_EQ(task.results.at(0).repaired, 0);
}

// The stop request arrives while the first rebuilt archive is being announced, so the task has to
// notice it before it starts the second.
TEST_F(FolderTask, RepairStoppedBetweenArchivesKeepsDoneRepairsAndWritesNothing) {
    const std::string damaged = build_zip({{"a.txt", "alpha"}, {"b.txt", "beta", true, true}});
    write_bytes(paths.root / "first.zip", damaged);
    write_bytes(paths.root / "second.zip", damaged);
    task.on_line = [&](const std::string& line) {
        // rfind with position 0 tests for a prefix: it matches at the start of the line or not at
        // all, whatever archive name follows.
        if (line.rfind("[+] Archive rebuilt:", 0) == 0) {
            task.cancel = true;
        }
    };
    try {
        run_folder_repair(task.context, paths);
        ADD_FAILURE() << "the repair was not stopped";
    } catch (const ScanCancelledError& stopped) {
        EXPECT_STREQ(stopped.what(), "The repair operation was stopped by the user.");
    }
    // Each term is 1 for a sound archive and 0 for a damaged one. A sum of 1 accepts either
    // archive as the first; 2 would mean the stop was ignored, 0 that the finished repair was
    // lost.
    const int rebuilt = !inspect_file(paths.root / "first.zip").has_value() +
                        !inspect_file(paths.root / "second.zip").has_value();
    EXPECT_EQ(rebuilt, 1);
    // The report, the results and the final status all come after the repairs, so a stopped run
    // leaves none of them.
    EXPECT_FALSE(fs::exists(paths.report));
    EXPECT_TRUE(task.results.empty());
    EXPECT_TRUE(task.statuses.empty());
}

class SystemTask : public ::testing::Test {
protected:
    ScopedEnvironment environment;
    TempDir dir;
    FakeSystem system;
    RecordingTask task;

    void SetUp() override {
        environment.prepend_path(fakebin_dir());
        environment.set("FAKEBIN_LOG", (dir / "tools.log").string());
        // Clears values inherited from the calling shell, so each test starts from the tools'
        // default behaviour. A new FAKEBIN variable that changes behaviour belongs in this list
        // too.
        for (const char* name : {"FAKEBIN_SFC_SCRIPT", "FAKEBIN_SFC_EXIT", "FAKEBIN_SFC_SLEEP_MS",
                                 "FAKEBIN_SFC_BOM", "FAKEBIN_DISM_SCRIPT", "FAKEBIN_DISM_EXIT",
                                 "FAKEBIN_CHKDSK_SCRIPT", "FAKEBIN_CHKDSK_EXIT", "FAKEBIN_CHKDSK_SLEEP_MS"}) {
            environment.unset(name);
        }
    }
    // Returns the log's "run " lines in the order written, for example "run chkdsk [C:] [/F]", and
    // skips other entries.
    std::vector<std::string> tool_runs() const {
        std::vector<std::string> runs;
        for (const std::string& line : read_lines(dir / "tools.log")) {
            if (line.rfind("run ", 0) == 0) {
                runs.push_back(line);
            }
        }
        return runs;
    }
};

TEST_F(SystemTask, NonZeroExitAddsTheReviewNoteToTheStatusButNotToTheDialog) {
    environment.set("FAKEBIN_SFC_EXIT", "2");
    // Seeded with old content, so the later checks can tell a replaced dialog from one the task
    // never touched.
    task.dialog = CompletionDialog{"left over", "from before", {}};
    run_system_scan(task.context, system);
    ASSERT_EQ(task.statuses.size(), 2u);
    EXPECT_EQ(task.statuses[0], std::make_pair(std::string("System scan running"),
                                               std::string("SFC output is streaming to Console")));
    // Exit code 2 doesn't change the headline, which follows what the checker printed; it only
    // adds the second sentence to the status detail.
    EXPECT_EQ(
        task.statuses[1],
        std::make_pair(
            std::string("System scan completed"),
            std::string("No system file integrity violations were found. Review warnings in Console.")));
    ASSERT_TRUE(task.dialog.has_value());
    EXPECT_EQ(task.dialog->subtitle, "No system file integrity violations were found.");
    EXPECT_EQ(task.dialog_writes, 2);  // cleared before the tool ran, set after
}

// The file checker of a Spanish Windows writes UTF-16LE; DISM writes the OEM code page. Whatever the console
// encoding, the checker's sentences must be read for what they say.
TEST_F(SystemTask, SpanishCheckerOutputInUtf16IsSummarisedForWhatItSays) {
    struct Case {
        const char* name;
        bool repair;
        const char* sfc_script;
        const char* encoding;
        const char* headline;
        TaskOutcome outcome;
    };
    // The first two rows feed the same checker output under two console encodings and must agree.
    // "repaired-es" appears for both tasks, because scan and repair word the same finding
    // differently.
    for (const Case& c : {
             Case{"scan, unresolved, OEM console", false, "unresolved-es", "cp850",
                  "System scan found unresolved issues", TaskOutcome::Attention},
             Case{"scan, unresolved, UTF-8 console", false, "unresolved-es", "utf-8",
                  "System scan found unresolved issues", TaskOutcome::Attention},
             Case{"scan, repaired", false, "repaired-es", "cp850", "System scan repaired issues",
                  TaskOutcome::Healthy},
             Case{"repair, repaired", true, "repaired-es", "cp850",
                  "System repair corrected Windows corruption", TaskOutcome::Healthy},
             Case{"repair, clean", true, "clean-es", "cp850", "System repair completed successfully",
                  TaskOutcome::Healthy},
             Case{"repair, unresolved", true, "unresolved-es", "cp850",
                  "System repair finished with unresolved items", TaskOutcome::Attention},
         }) {
        RecordingTask run;
        // The system object and the environment outlive each pass, so every row sets both again
        // and none depends on the row before.
        system.encoding = c.encoding;
        environment.set("FAKEBIN_SFC_SCRIPT", c.sfc_script);
        // DISM reports success in every row, so the differences between rows come from the
        // checker's text.
        environment.set("FAKEBIN_DISM_SCRIPT", "ok-es");
        if (c.repair) {
            run_system_repair(run.context, system);
        } else {
            run_system_scan(run.context, system);
        }
        ASSERT_FALSE(run.statuses.empty()) << c.name;
        EXPECT_EQ(run.statuses.back().first, c.headline) << c.name;
        EXPECT_EQ(run.outcome, c.outcome) << c.name;
        ASSERT_TRUE(run.dialog.has_value()) << c.name;
        EXPECT_EQ(run.dialog->title, c.headline) << c.name;
    }
}

// CHKDSK /F exits 1 when it found errors and fixed them and 2 after cleanup; only 3 and above (or a run that
// ended abnormally) are failures.
TEST_F(SystemTask, DiskRepairFailsOnlyOnChkdsksFailureCodes) {
    struct Case {
        const char* exit_code;
        bool fails;
    };
    for (const Case& c :
         {Case{"0", false}, Case{"1", false}, Case{"2", false}, Case{"3", true}, Case{"-1", true}}) {
        RecordingTask run;
        std::atomic<bool> restart{false};
        environment.set("FAKEBIN_CHKDSK_EXIT", c.exit_code);
        bool failed = false;
        try {
            run_disk_repair(run.context, "C:", restart, system);
        } catch (const std::runtime_error& failure) {
            failed = true;
            // Compares just the words before the number, since -1 may come back as another value:
            // POSIX keeps the low eight bits of an exit status, which makes it 255.
            EXPECT_EQ(std::string(failure.what()).rfind("CHKDSK /F finished with exit code ", 0), 0u)
                << c.exit_code;
        }
        EXPECT_EQ(failed, c.fails) << c.exit_code;
        // The summary is stored either way: after an error box the dialog still follows.
        ASSERT_TRUE(run.dialog.has_value()) << c.exit_code;
        EXPECT_EQ(run.dialog->title, "Disk repair corrected file system issues") << c.exit_code;
        // A failing run ends in the exception, so the completed status and the outcome are checked
        // for codes 0 to 2 only.
        if (!c.fails) {
            EXPECT_EQ(run.statuses.back(),
                      std::make_pair(std::string("Disk repair corrected file system issues"),
                                     std::string("CHKDSK repaired file system problems on C:.")))
                << c.exit_code;
            EXPECT_EQ(run.outcome, TaskOutcome::Healthy) << c.exit_code;
        }
        EXPECT_FALSE(restart.load());
    }
}

// A CHKDSK that cannot be started fails the task with the start error, not with an exit code.
TEST_F(SystemTask, DiskRepairWhoseChkdskCannotStartFailsWithTheStartError) {
    // Replacing PATH hides chkdsk only where the tool is looked up there; elsewhere it would still
    // start and nothing would be thrown.
    TARVENIX_SKIP_WHERE_SYSTEM_TOOLS_ARE_ALWAYS_FOUND("chkdsk");
    RecordingTask unstarted;
    std::atomic<bool> restart{false};
    TempDir empty;
    environment.set("PATH", empty.path().string());
    EXPECT_THROW(run_disk_repair(unstarted.context, "C:", restart, system), platform::ProcessStartError);
}

TEST_F(SystemTask, ADriveTextThatNamesNoDriveNeverReachesChkdsk) {
    for (const char* field : {"/F", "C: /X", "-scan"}) {
        RecordingTask refused;
        try {
            run_disk_scan(refused.context, field, system);
            ADD_FAILURE() << field;
        } catch (const std::invalid_argument& failure) {
            // The message is built from the text as typed, so the operator sees which input was
            // refused.
            EXPECT_EQ(std::string(failure.what()), invalid_drive_message(field));
        }
        std::atomic<bool> restart{false};
        EXPECT_THROW(run_disk_repair(refused.context, field, restart, system), std::invalid_argument)
            << field;
        // Scan and repair shared this recorder, so the check covers both: the drive text is
        // refused before even a "running" status goes out.
        EXPECT_TRUE(refused.statuses.empty()) << field;
    }
    // Read after all rows, the log shows that no tool was started by any of the six calls.
    EXPECT_TRUE(tool_runs().empty());
}

TEST_F(SystemTask, DiskRepairClearsTheRestartFlagWhenNothingIsScheduled) {
    // Starts as true, as if left by an earlier run; starting from false, the check below would
    // pass even if the task never wrote the flag.
    std::atomic<bool> restart{true};
    run_disk_repair(task.context, "C:", restart, system);
    EXPECT_FALSE(restart.load());
    EXPECT_EQ(task.statuses.back().first, "Disk repair corrected file system issues");
    // Comparing the whole list also proves that CHKDSK ran once, with the drive and /F passed as
    // separate arguments.
    EXPECT_EQ(tool_runs(), std::vector<std::string>{"run chkdsk [C:] [/F]"});
}

}  // namespace
}  // namespace tarvenix::test
