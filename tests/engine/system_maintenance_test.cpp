#include "engine/system_maintenance.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "platform/process.h"
#include "support/fake_tools.h"
#include "support/temp_dir.h"

namespace tarvenix {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(NormalizeDrive, EveryFormBecomesLetterAndColon) {
    // The last two forms end in two separators, one of them mixed, so stripping a single trailing
    // character would not be enough.
    for (const char* form : {"D", "D:", "D:\\", "D:/", "D:\\\\", "D:/\\"}) {
        EXPECT_EQ(normalize_drive(form), "D:") << form;
    }
}

TEST(ScheduledPhrases, EnglishAndSpanishOutputsAreRecognised) {
    struct Case {
        std::string output;
        bool scheduled;
    };
    // The capitals row shows that case is ignored. The rows with replacement characters and with
    // no accents at all show that a match cannot hang on an accented letter, since a wrong
    // decoding can lose it.
    const Case cases[] = {
        {"This volume will be checked the next time the system restarts.", true},
        {"THIS VOLUME WILL BE CHECKED THE NEXT TIME THE SYSTEM RESTARTS.", true},
        {"Este volumen se comprobará la próxima vez que se reinicie el sistema.", true},
        {"Este volumen se comprobar\uFFFD la pr\uFFFDxima vez que se reinicie el sistema.", true},
        {"se verificara la proxima vez que se reinicie el sistema", true},
        {"The disk will be checked on the next reboot", true},
        {"Windows has made corrections to the file system.", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mentions_scheduled_check(c.output), c.scheduled) << c.output;
    }
}

TEST(ChkdskPrompts, EachQuestionIsAnsweredByWhatItAsks) {
    struct Case {
        std::string recent_output;
        std::optional<std::string> answer;
    };
    // The letter follows the prompt's own choices: yes is Y under (Y/N) but S under (S/N). A
    // question that is not recognised gets N, the answer that agrees to nothing. No answer at all
    // is given when the text has no prompt, or when words follow it, as "done" does after (Y/N) in
    // the last row; a trailing space or question mark still counts as a waiting prompt.
    const Case cases[] = {
        {"process.  Would you like to schedule this volume to be checked the next time the system restarts? "
         "(Y/N) ",
         "Y"},
        {"usando el volumen.  ¿Desea que se prepare este volumen para que se compruebe la próxima vez que se "
         "reinicie el sistema? (S/N) ",
         "S"},
        {"ALL OPENED HANDLES TO THIS VOLUME WOULD THEN BE INVALID. Would you like to force a dismount on "
         "this "
         "volume? (Y/N) ",
         "N"},
        {"NO SER\uFFFDAN V\uFFFDLIDOS. \uFFFDDesea forzar el desmontaje de este volumen? (S/N) ", "N"},
        // The schedule question after a declined dismount: the earlier sentence does not count.
        {"Would you like to force a dismount on this volume? (Y/N) Cannot lock current drive. Chkdsk cannot "
         "run "
         "because the volume is in use by another process.  Would you like to schedule this volume to be "
         "checked the next time the system restarts? (Y/N)",
         "Y"},
        {"10 lost allocation units found in 3 chains. Convert lost chains to files (Y/N)?", "Y"},
        {"Something we have never seen before? (Y/N)", "N"},
        {"Stage 1: Examining basic file system structure ...", std::nullopt},
        {"Progress: 50 of 100 (Y/N) done", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(answer_chkdsk_prompt(c.recent_output), c.answer) << c.recent_output;
    }
}

// GoogleTest builds a new fixture object for each test, so the directory, the captured lines and
// the fake system's settings start fresh every time.
class MaintenanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(test::fake_tool_file("chkdsk")))
            << "build the fakebin_tools target first";
        environment.prepend_path(test::fakebin_dir());
        environment.set("FAKEBIN_LOG", (dir / "fake.log").string());
    }

    std::vector<std::string> fake_log() const { return test::read_lines(dir / "fake.log"); }
    // The callback holds a pointer to the fixture and appends to the shared list, so lines from
    // successive calls pile up in order until a test clears it.
    LogCallback logger() {
        return [this](const std::string& line) { logged.push_back(line); };
    }

    test::TempDir dir;
    test::ScopedEnvironment environment;
    test::FakeSystem system;
    std::vector<std::string> logged;
};

TEST_F(MaintenanceTest, SystemScanRunsTheFileCheckerAndPassesItsResultOn) {
    environment.set("FAKEBIN_SFC_SCRIPT", "repaired");
    environment.set("FAKEBIN_SFC_EXIT", "2");
    const auto result = system_scan_detailed(logger(), {}, system);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_THAT(result.output,
                HasSubstr("Windows Resource Protection found corrupt files and successfully repaired"));
    EXPECT_THAT(fake_log(), Contains("run sfc [/scannow]"));
    EXPECT_EQ(logged.front(), "[>] Running: sfc /scannow");
    // The short form runs the tool a second time and returns the bare code; the same 2 must come
    // through both forms.
    EXPECT_EQ(system_scan(logger(), {}, system), 2);
}

// Tools that print without end: every logged line stays within the line limit, the kept output within
// its budget, and the lines a keeper asks for survive from the middle.
TEST_F(MaintenanceTest, FloodingOutputIsLoggedInBoundedLinesAndKeptWithinTheBudget) {
    struct Case {
        const char* script;
        const char* variable;
        const char* value;
        bool drops;
    };
    // The first case is one line of 1 MiB, which must be split for the log but fits in the 8 MiB
    // budget, so nothing is dropped. The second prints 10 MiB and overflows it. In the third the
    // last record line has 35 characters, so 400,000 such lines come to roughly 14 MB and overflow
    // it too.
    const Case cases[] = {
        {"long-lines", "FAKEBIN_SFC_LINE_BYTES", "1048576", false},
        // By size, not time: a slower pipe (Wine's) must still carry more than the budget.
        {"no-break", "FAKEBIN_SFC_FLOOD_BYTES", "10485760", true},
        {"many-lines", "FAKEBIN_SFC_LINES", "400000", true},
    };
    for (const auto& c : cases) {
        environment.set("FAKEBIN_SFC_SCRIPT", c.script);
        environment.set(c.variable, c.value);
        std::size_t lines = 0;
        std::size_t longest = 0;
        std::vector<std::string> marked;  // the runner's own lines
        // Counts and measures the lines rather than storing them, so the flood is not held a
        // second time in the test; just the bracketed ones are kept.
        const LogCallback count = [&](const std::string& line) {
            ++lines;
            longest = std::max(longest, line.size());
            if (line.starts_with("[")) {
                marked.push_back(line);
            }
        };
        // The keeper sees one line at a time and returns true for a line that must outlive the
        // trimming.
        const auto keep_repaired = [](std::string_view line) {
            return line.find("successfully repaired") != std::string_view::npos;
        };
        const auto result = system_scan_detailed(count, {}, system, keep_repaired);
        EXPECT_EQ(result.exit_code, 0) << c.script;
        EXPECT_LE(longest, COMMAND_LINE_LIMIT) << c.script;
        EXPECT_LE(result.output.size(), COMMAND_OUTPUT_BUDGET) << c.script;
        EXPECT_TRUE(result.output.starts_with("Beginning system scan.")) << c.script;
        // The notice must come exactly once when output is dropped, not once for each dropped
        // part, and not at all when everything fits.
        EXPECT_EQ(std::count_if(marked.begin(), marked.end(),
                                [](const std::string& line) {
                                    return line.starts_with("[!] The output exceeded 8 MiB: ");
                                }),
                  c.drops ? 1 : 0)
            << c.script;
        if (std::string_view(c.script) == "many-lines") {
            // The only summary sentence sits in the dropped middle; the keeper held on to it.
            EXPECT_THAT(result.output, HasSubstr("found corrupt files and successfully repaired them"));
            EXPECT_TRUE(
                result.output.ends_with("Verification record 400000 checked.\nVerification 100% complete."));
            // The opening and closing lines come on top of the 400,000 records, hence strictly
            // more. The log therefore receives the lines that the kept output drops.
            EXPECT_GT(lines, 400000u);
        } else {
            EXPECT_TRUE(result.output.ends_with("did not find any integrity violations.")) << c.script;
        }
    }
}

TEST_F(MaintenanceTest, SystemRepairRunsBothStepsAndKeepsTheLastFailingCode) {
    struct Case {
        int dism_exit;
        int sfc_exit;
        int combined;
    };
    // A later success does not wipe out an earlier failure, so 87 then 0 gives 87, while a later
    // failure replaces it, so 87 then 2 gives 2. In every case the checker runs even though DISM
    // may have failed.
    for (const auto& c : {Case{87, 0, 87}, Case{87, 2, 2}, Case{0, 0, 0}, Case{0, 3, 3}}) {
        // Without this the code 87 line from the first two cases would still be found in the cases
        // where DISM returns 0.
        logged.clear();
        environment.set("FAKEBIN_DISM_SCRIPT", c.dism_exit == 87 ? "error87" : "ok");
        environment.set("FAKEBIN_DISM_EXIT", std::to_string(c.dism_exit));
        environment.set("FAKEBIN_SFC_EXIT", std::to_string(c.sfc_exit));
        const auto result = system_repair_detailed(logger(), {}, system);
        EXPECT_EQ(result.exit_code, c.combined) << c.dism_exit << " then " << c.sfc_exit;
        // Runs both steps again with an empty callback, so the captured lines still belong to the
        // detailed run alone.
        EXPECT_EQ(system_repair({}, {}, system), c.combined);
        const bool dism_line =
            std::find(logged.begin(), logged.end(), "[-] Command exited with code 87.") != logged.end();
        EXPECT_EQ(dism_line, c.dism_exit == 87);
    }
    const auto runs = fake_log();
    EXPECT_THAT(runs, Contains("run DISM [/Online] [/Cleanup-Image] [/RestoreHealth]"));
}

TEST_F(MaintenanceTest, SystemRepairJoinsTheStepOutputsWithOneEmptyLine) {
    environment.set("FAKEBIN_DISM_SCRIPT", "error87");
    environment.set("FAKEBIN_DISM_EXIT", "87");
    const auto result = system_repair_detailed(logger(), {}, system);
    // The blank line must follow the last DISM text directly: a line break left at the end of the
    // first output would add a second empty line here.
    EXPECT_THAT(result.output, HasSubstr("dism.log\n\nBeginning system scan."));
    EXPECT_THAT(result.output, ::testing::StartsWith("Deployment Image Servicing and Management tool"));
    // Order of the log: DISM's lines, its exit line, the failure line, then the checker.
    const auto failure = std::find(logged.begin(), logged.end(), "[-] Command exited with code 87.");
    // Has to be fatal, because the next checks read the neighbours of this position.
    ASSERT_NE(failure, logged.end());
    EXPECT_EQ(*(failure - 1), "[i] Command finished with exit code: 87");
    EXPECT_EQ(*(failure + 1), "[>] Running: sfc /scannow");
}

TEST_F(MaintenanceTest, SystemRepairWithASilentFirstStepHasOnlyTheCheckersOutput) {
    environment.set("FAKEBIN_DISM_SCRIPT", "silent");
    const auto result = system_repair_detailed(logger(), {}, system);
    // The separator goes only between two outputs that both have text; one added regardless would
    // put an empty line before the checker's first sentence.
    EXPECT_THAT(result.output, ::testing::StartsWith("Beginning system scan."));
}

TEST_F(MaintenanceTest, WithoutRightsEveryStepIsRefused) {
    system.admin = false;
    const auto repair = system_repair_detailed(logger(), {}, system);
    EXPECT_EQ(repair.exit_code, 1);
    // The refusal appears twice because the second step is still tried after the first is refused,
    // and the two texts are joined like ordinary step outputs.
    EXPECT_EQ(repair.output,
              "This step requires Administrator privileges.\n\nThis step requires Administrator privileges.");
    // The match covers the whole log, so it also proves that no "Running" line was written. It has
    // to stand before the disk check below, which logs to the same list.
    EXPECT_THAT(logged, ElementsAre("[-] This step requires Administrator privileges.",
                                    "    Run PowerShell or CMD as Administrator and try again.",
                                    "[-] Command exited with code 1.",
                                    "[-] This step requires Administrator privileges.",
                                    "    Run PowerShell or CMD as Administrator and try again.",
                                    "[-] Command exited with code 1."));
    EXPECT_EQ(system_scan({}, {}, system), 1);
    EXPECT_EQ(disk_check("C:", true, logger(), {}, system), 1);
    // No tool left a trace, so the refusal comes before a process is started, in the short forms
    // as well.
    EXPECT_TRUE(fake_log().empty());
}

TEST_F(MaintenanceTest, CancellingTheFirstRepairStepNeverStartsTheSecond) {
    // Twenty seconds keeps DISM alive long enough for the cancellation to reach it while it runs.
    environment.set("FAKEBIN_DISM_SLEEP_MS", "20000");
    bool started = false;
    // The cancel flag turns true only once DISM's first heading has been logged, so the test
    // interrupts a running step instead of stopping before the start.
    auto log = [&](const std::string& line) {
        started = started || line.find("Deployment Image") != std::string::npos;
    };
    // The second callback is the cancel check: returning true ends the step with an exception,
    // which also skips the checker that would follow an ordinary failure.
    EXPECT_THROW(system_repair_detailed(
                     log, [&] { return started; }, system),
                 ScanCancelledError);
    EXPECT_THAT(fake_log(), Not(Contains("run sfc [/scannow]")));
}

TEST_F(MaintenanceTest, DiskScanPassesTheNormalisedDrive) {
    for (const char* form : {"E", "E:", "E:\\", "E:/"}) {
        const auto result = disk_check_detailed(form, false, logger(), {}, system);
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_FALSE(result.scheduled_on_reboot);
        EXPECT_THAT(result.output, HasSubstr("Windows has scanned the file system and found no problems."));
    }
    const auto runs = fake_log();
    // The tool log is kept across the loop, so four identical entries prove that each of the four
    // spellings reached chkdsk as E: and nothing else.
    EXPECT_EQ(std::count(runs.begin(), runs.end(), "run chkdsk [E:] [/scan]"), 4);
}

TEST_F(MaintenanceTest, RepairOfADriveInUseIsScheduledWhateverChkdskReturns) {
    struct Case {
        std::string script;
        std::string encoding;
        std::string answer;
    };
    const Case cases[] = {
        {"in-use-en", "utf-8", "answer [Y]"},
        {"in-use-es", "cp850", "answer [S]"},
        {"in-use-es", "utf-8", "answer [S]"},  // accents undecodable: still recognised
    };
    for (const auto& c : cases) {
        logged.clear();
        // The exact match below expects the entries of one run, so those of the previous case have
        // to go.
        std::filesystem::remove(dir / "fake.log");
        environment.set("FAKEBIN_CHKDSK_SCRIPT", c.script);
        environment.set("FAKEBIN_CHKDSK_EXIT", "3");
        system.encoding = c.encoding;
        const auto result = disk_check_detailed("D:\\", true, logger(), {}, system);
        // Chkdsk itself returned 3, but a repair booked for the next restart is reported as 0; the
        // raw code stays visible in the log line checked below.
        EXPECT_EQ(result.exit_code, 0) << c.script;
        EXPECT_TRUE(result.scheduled_on_reboot) << c.script;
        EXPECT_THAT(fake_log(), ElementsAre("run chkdsk [D:] [/F]", c.answer, "scheduled", "exit 3"));
        EXPECT_EQ(logged.front(),
                  "[i] If the drive is in use, the app will automatically answer Y to schedule the repair.");
        // Guards the index below: the size is unsigned, so subtracting 2 from a shorter list would
        // wrap round.
        ASSERT_GE(logged.size(), 2u);
        EXPECT_EQ(logged[logged.size() - 2], "[i] Command finished with exit code: 3");
        EXPECT_EQ(logged.back(), "[+] CHKDSK repair for D: was scheduled for the next system restart.");
    }
    // The Spanish script and exit code 3 are still set from the last case; only the encoding
    // changes, so this time the accents decode and the full sentence can be compared.
    system.encoding = "cp850";
    const auto spanish = disk_check_detailed("D", true, {}, {}, system);
    EXPECT_THAT(spanish.output,
                HasSubstr("Este volumen se comprobará la próxima vez que se reinicie el sistema."));
    EXPECT_EQ(disk_check("D", true, {}, {}, system), 0);
}

TEST_F(MaintenanceTest, ForcedDismountIsDeclinedAndTheRepairScheduledInstead) {
    struct Case {
        std::string script;
        std::vector<std::string> answers;
    };
    const Case cases[] = {
        {"dismount-en", {"answer [N]", "answer [Y]"}},
        {"dismount-es", {"answer [N]", "answer [S]"}},
    };
    // The dismount question is answered N and the schedule question after it Y or S, so two
    // answers are expected in that order.
    for (const auto& c : cases) {
        logged.clear();
        std::filesystem::remove(dir / "fake.log");
        environment.set("FAKEBIN_CHKDSK_SCRIPT", c.script);
        system.encoding = "cp850";
        const auto result = disk_check_detailed("E:", true, logger(), {}, system);
        const auto runs = fake_log();
        EXPECT_THAT(runs, Not(Contains("dismounted"))) << c.script;
        // Entry 0 is the line recording the run itself; the two answers follow at positions 1 and
        // 2.
        EXPECT_EQ(std::vector<std::string>(runs.begin() + 1, runs.begin() + 3), c.answers) << c.script;
        EXPECT_TRUE(result.scheduled_on_reboot) << c.script;
        EXPECT_THAT(logged,
                    Contains("[i] CHKDSK offered to force a dismount of E:; answered N so that open files "
                             "on it stay safe."));
    }
}

TEST_F(MaintenanceTest, RepairThatRanNowReturnsChkdsksCode) {
    environment.set("FAKEBIN_CHKDSK_EXIT", "1");
    const auto result = disk_check_detailed("C:", true, logger(), {}, system);
    // The detailed form hands on the raw 1 even though it counts as a successful repair; turning
    // it into 0 is left to the short form.
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_FALSE(result.scheduled_on_reboot);
    EXPECT_THAT(result.output, HasSubstr("Windows has made corrections to the file system."));
    EXPECT_THAT(logged, Not(Contains(HasSubstr("was scheduled"))));
}

TEST(DiskRepairSucceeded, ZeroToTwoAndAScheduledCheckAreSuccesses) {
    struct Case {
        int exit_code;
        bool scheduled;
        bool succeeded;
    };
    // Code 3 appears twice: alone it is a failure, with a scheduled check it is a success, so the
    // flag outweighs the code. The -1 row rules out a test that merely asks for 2 or less.
    for (const Case& c :
         {Case{0, false, true}, Case{1, false, true}, Case{2, false, true}, Case{3, false, false},
          Case{4, false, false}, Case{-1, false, false}, Case{3, true, true}}) {
        EXPECT_EQ(disk_repair_succeeded(DiskCheckResult{c.exit_code, "", c.scheduled}), c.succeeded)
            << c.exit_code << (c.scheduled ? " scheduled" : "");
    }
}

// CHKDSK /F exits 1 when it found errors and fixed them and 2 after cleanup: the short form, which the
// command line and the compact window read, calls those successes; the read-only scan passes its code on.
TEST_F(MaintenanceTest, ShortFormReadsTheRepairsExitCodeAsSuccessOrFailure) {
    struct Case {
        const char* exit_code;
        bool repair;
        bool succeeded;  // short form 0
    };
    // Code 1 appears for both modes: after a repair the short form gives 0, after a read-only scan
    // it gives the code unchanged.
    for (const Case& c :
         {Case{"0", true, true}, Case{"1", true, true}, Case{"2", true, true}, Case{"3", true, false},
          Case{"-1", true, false}, Case{"1", false, false}, Case{"3", false, false}}) {
        environment.set("FAKEBIN_CHKDSK_EXIT", c.exit_code);
        const auto detailed = disk_check_detailed("C:", c.repair, {}, {}, system);
        const int code = disk_check("C:", c.repair, {}, {}, system);
        if (c.succeeded) {
            EXPECT_EQ(code, 0) << c.exit_code << (c.repair ? " /F" : " /scan");
        } else {
            // Compared with the detailed result and not with the table, since a POSIX exit status
            // keeps only eight bits and -1 would read back as 255.
            EXPECT_EQ(code, detailed.exit_code) << c.exit_code << (c.repair ? " /F" : " /scan");
            EXPECT_NE(code, 0) << c.exit_code << (c.repair ? " /F" : " /scan");
        }
        // The success rule is about repairs, so the read-only rows are not put to it.
        if (c.repair) {
            EXPECT_EQ(disk_repair_succeeded(detailed), c.succeeded) << c.exit_code;
        }
    }
    test::TempDir empty;
    environment.set("PATH", empty.path().string());
#ifdef _WIN32
    // The system's own tools are taken from the system folder whatever PATH says, so no PATH can make
    // CHKDSK unstartable here, nor let a program elsewhere stand in for it.
    EXPECT_NO_THROW(disk_check("C:", true, {}, {}, system));
#else
    // A CHKDSK that cannot be started is an error, not a code.
    EXPECT_THROW(disk_check("C:", true, {}, {}, system), platform::ProcessStartError);
#endif
}

}  // namespace
}  // namespace tarvenix
