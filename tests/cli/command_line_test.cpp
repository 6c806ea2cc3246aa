// The built windows_file_repair_tool run as a newcomer would run it: statuses, help and error texts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/process.h"
#include "support/fake_tools.h"
#include "support/temp_dir.h"
#include "support/zip_fixture.h"

namespace tarvenix {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::StartsWith;
namespace fs = std::filesystem;

// Starts the built executable as a child process and checks its exit status, standard output and
// standard error. run_tool goes through sh to enter the test's folder and to send standard error
// to a file; the fixture's run() passes its own temporary folder, so relative arguments such as
// "data" and the default output names resolve there. A test lays out its files in dir, runs the
// tool, then compares the text with paths built from the canonical form of dir. Everything below
// this struct is compiled only outside Windows, as it depends on the shell.
struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

#ifndef _WIN32
// Runs the program in `folder`, with standard output and standard error kept apart.
ToolRun run_tool(const std::vector<std::string>& arguments, const fs::path& folder) {
    // The error file gets a folder of its own, so it never appears among the files under test. It
    // is read in the return expression, before scratch is destroyed.
    test::TempDir scratch;
    const auto err_file = scratch / "stderr.txt";
    // In the script $0 is the executable, $1 the folder and $2 the error file. $2 has to be saved
    // before "shift 2" drops both, which leaves just the tool's arguments in "$@". exec replaces
    // the shell, so the exit code is the tool's own, while 99 means the folder could not be
    // entered. As cd comes first, a relative executable path would be looked up from the new
    // folder.
    std::vector<std::string> command = {
        "sh",
        "-c",
        "cd \"$1\" || exit 99; err=$2; shift 2; exec \"$0\" \"$@\" 2>\"$err\"",
        TARVENIX_CLI_EXE,
        folder.string(),
        err_file.string()};
    // The arguments follow as separate elements and are never pasted into the script, so empty
    // strings, newlines and leading dashes reach the tool unchanged.
    command.insert(command.end(), arguments.begin(), arguments.end());
    const auto run = platform::run_with_time_limit(command, 60s, std::nullopt, "utf-8");
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
    // void.
    EXPECT_EQ(run.outcome, platform::TimedRun::Outcome::finished) << run.error;
    return {run.exit_code, run.output, test::read_bytes(err_file)};
}

class CommandLineTest : public ::testing::Test {
protected:
    ToolRun run(const std::vector<std::string>& arguments) { return run_tool(arguments, dir.path()); }
    test::TempDir dir;
};

TEST_F(CommandLineTest, HelpShowsTheTextsAndEndsWithZero) {
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {{"--help"},
         {"Scans and attempts to repair corrupted files on Windows.",
          "Launch the Windows graphical interface.", "Run SFC for Windows system files.",
          "Run DISM and then SFC to repair Windows system files.", "Run CHKDSK.",
          "Scan a folder for corrupted or problematic files.",
          "Scan a folder and attempt safe repairs where possible."}},
        {{"-h"}, {"Usage: windows_file_repair_tool"}},
        {{"disk-check", "--help"},
         {"--drive", "Drive-ul de verificat, ex: C:", "--repair", "Attempt to repair disk errors."}},
        {{"folder-scan", "-h"},
         {"path", "Folderul de scanat.", "--report", "The file where the report is saved."}},
        {{"folder-repair", "--help"},
         {"Folderul de scanat.", "The file where the report is saved.", "--backup-dir",
          "The folder for backups and rebuilt files."}},
    };
    for (const auto& c : cases) {
        const auto result = run(c.arguments);
        EXPECT_EQ(result.status, 0) << c.arguments.front();
        for (const auto& text : c.texts) {
            EXPECT_THAT(result.out, HasSubstr(text)) << c.arguments.front();
        }
        // Help that was asked for belongs on standard output alone; usage errors, in the next
        // test, do the reverse.
        EXPECT_EQ(result.err, "");
    }
}

TEST_F(CommandLineTest, UsageErrorsPrintUsageAndErrorToStandardErrorAndEndWithTwo) {
    // The rows cover no subcommand, unknown words and options, a missing path, options without
    // their value, and worker counts that are not a number or lie just outside 1 to 64.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"bogus"},
        {"--bogus"},
        {"folder-scan"},
        {"folder-repair", "--report", "r.txt"},
        {"folder-scan", "x", "--bogus"},
        {"disk-check", "--drive"},
        {"folder-scan", "x", "--workers", "0"},
        {"folder-scan", "x", "--workers", "65"},
        {"folder-repair", "x", "--workers", "two"},
        {"folder-scan", "x", "--workers"},
    };
    for (const auto& arguments : cases) {
        const auto result = run(arguments);
        // front() on an empty vector is undefined, so the row without arguments needs a label of
        // its own.
        const std::string shown = arguments.empty() ? "(none)" : arguments.front();
        EXPECT_EQ(result.status, 2) << shown;
        EXPECT_EQ(result.out, "") << shown;
        EXPECT_THAT(result.err, StartsWith("Usage: windows_file_repair_tool")) << shown;
        EXPECT_THAT(result.err, HasSubstr("windows_file_repair_tool: error: ")) << shown;
    }
    EXPECT_THAT(run({"bogus"}).err, HasSubstr("bogus"));
    // Once the subcommand is known, the usage text is that of the subcommand.
    EXPECT_THAT(run({"folder-scan"}).err, HasSubstr("Usage: windows_file_repair_tool folder-scan"));
}

TEST_F(CommandLineTest, FolderScanWritesTheReportWhereItWasStartedAndEndsWithZero) {
    fs::create_directories(dir / "data" / "$RECYCLE.BIN");
    // The byte 0xFF never occurs in valid UTF-8, which makes notes.txt the single finding; ok.txt
    // is plain ASCII and passes.
    test::write_bytes(dir / "data" / "notes.txt", "\xFF\xFEh\x00i\x00");
    test::write_bytes(dir / "data" / "ok.txt", "fine");
    const auto result = run({"folder-scan", "data"});
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    const auto root = fs::weakly_canonical(dir / "data");
    // Without --report the file lands in the folder the tool was started in, not in the scanned
    // one.
    const auto report = fs::weakly_canonical(dir.path()) / "corruption_report.txt";
    EXPECT_THAT(result.out, HasSubstr("[>] Starting scan for: " + root.string() + "\n"));
    EXPECT_THAT(result.out, HasSubstr("[!] Issues found: 1\n - " + (root / "notes.txt").string() +
                                      "\n   type: text-encoding-issue\n"));
    EXPECT_THAT(result.out, HasSubstr("[+] Report saved to: " + report.string() + "\n"));
    EXPECT_THAT(test::read_bytes(report), StartsWith("Corrupted File Scan Report\n"));
}

// Any number of workers prints what one prints and writes the same report.
TEST_F(CommandLineTest, FolderScanGivesTheSameOutputForAnyWorkerCount) {
    for (int i = 0; i < 40; ++i) {
        // Files 0 to 39 are spread over d0 to d3 by i % 4. The bad ones are 0, 3, 6 up to 39,
        // which is 14 files; with broken.zip that gives the 15 issues expected at the end.
        test::write_bytes(dir / "data" / ("d" + std::to_string(i % 4)) / ("f" + std::to_string(i) + ".txt"),
                          i % 3 == 0 ? "\xFF\xFEh\x00i\x00" : "fine");
    }
    test::write_bytes(dir / "data" / "broken.zip", test::build_zip({{"a.txt", "alpha", true, true}}));
    const auto one = run({"folder-scan", "data", "--report", "one.txt", "--workers", "1"});
    // Fatal, because every later comparison takes this run as its reference.
    ASSERT_EQ(one.status, 0) << one.out << one.err;
    for (const std::string workers : {"2", "4", "64"}) {
        const auto many = run({"folder-scan", "data", "--report", "many.txt", "--workers", workers});
        EXPECT_EQ(many.status, 0) << many.err;
        const auto without_report_line = [](std::string out) {
            // The last line names the report file, one.txt or many.txt, so it is cut off before
            // comparing. If it were missing, rfind would give npos and the whole text would be
            // kept.
            return out.substr(0, out.rfind("[+] Report saved"));
        };
        EXPECT_EQ(without_report_line(many.out), without_report_line(one.out)) << workers;
        // Both reports are written beside data and not inside it, so no scan picks up an earlier
        // report.
        EXPECT_EQ(test::read_bytes(dir / "many.txt"), test::read_bytes(dir / "one.txt")) << workers;
    }
    EXPECT_THAT(one.out, HasSubstr("[!] Issues found: 15\n"));
}

TEST_F(CommandLineTest, FolderScanErrorsEndWithOne) {
    test::write_bytes(dir / "file.txt", "x");
    fs::create_directories(dir / "folder");
    // This folder is used as a report path below, to make the writing of the report fail.
    fs::create_directories(dir / "taken");
    const auto base = fs::weakly_canonical(dir.path());
    struct Case {
        std::vector<std::string> arguments;
        std::string line;
    };
    const Case cases[] = {
        {{"folder-scan", "file.txt"},
         "[-] Folder scan error: Path-ul nu este folder: " + (base / "file.txt").string()},
        {{"folder-scan", "missing"},
         "[-] Folder scan error: The folder does not exist: " + (base / "missing").string()},
        {{"folder-scan", "folder", "--report", "taken"}, "[-] Folder scan error: "},
        {{"folder-repair", "missing"},
         "[-] Folder repair error: The folder does not exist: " + (base / "missing").string()},
    };
    for (const auto& c : cases) {
        const auto result = run(c.arguments);
        // The command line itself is valid here, so the status is 1 and the message goes to
        // standard output, unlike the usage errors with status 2. The label reads arguments[1], so
        // each row needs at least two arguments.
        EXPECT_EQ(result.status, 1) << c.arguments[1];
        EXPECT_THAT(result.out, HasSubstr(c.line)) << c.arguments[1];
    }
}

// Each error is exactly one line, whatever the operator typed.
TEST_F(CommandLineTest, PathErrorsAreOneReadableLine) {
    fs::create_directories(dir / "data");
    const auto base = fs::weakly_canonical(dir.path());
    struct Case {
        std::vector<std::string> arguments;
        std::string out;
    };
    // The last row shows the escaping: a newline, a carriage return and an escape character in the
    // typed path are printed as \n, \r and \x1B, so they can neither break the line nor control
    // the terminal.
    const Case cases[] = {
        {{"folder-scan", ""}, "[-] Folder scan error: The folder path is empty.\n"},
        {{"folder-scan", "data", "--report", ""}, "[-] Folder scan error: The report path is empty.\n"},
        {{"folder-repair", ""}, "[-] Folder repair error: The folder path is empty.\n"},
        {{"folder-repair", "data", "--backup-dir", ""},
         "[-] Folder repair error: The backup folder path is empty.\n"},
        {{"folder-scan", "two\nlines\r\x1b[2J"},
         "[-] Folder scan error: The folder does not exist: " + (base / "two").string() +
             "\\nlines\\r\\x1B[2J\n"},
    };
    for (const auto& c : cases) {
        const auto result = run(c.arguments);
        EXPECT_EQ(result.status, 1) << c.out;
        // The whole output is compared, so no "Starting scan" line may come before the error.
        EXPECT_EQ(result.out, c.out);
    }
    // A newline in a report name is accepted; only the printed path shows it as \n.
    const auto saved = run({"folder-scan", "data", "--report", "new\nreport.txt"});
    EXPECT_EQ(saved.status, 0);
    EXPECT_THAT(saved.out,
                ::testing::EndsWith("[+] Report saved to: " + (base / "new").string() + "\\nreport.txt\n"));
}

TEST_F(CommandLineTest, APathThatStartsWithADashIsPassedAfterTwoDashes) {
    fs::create_directories(dir / "-dash");
    for (const std::string subcommand : {"folder-scan", "folder-repair"}) {
        // Before "--" a leading dash always means an option, even though a folder of that name
        // exists. The hint repeats the subcommand in use, so its text differs between the two
        // rounds.
        const auto refused = run({subcommand, "-dash"});
        EXPECT_EQ(refused.status, 2);
        EXPECT_THAT(refused.err,
                    HasSubstr("windows_file_repair_tool: error: unknown option: -dash (a path that starts "
                              "with \"-\" goes after \"--\": windows_file_repair_tool " +
                              subcommand + " -- -dash)\n"));
        const auto scanned = run({subcommand, "--", "-dash"});
        EXPECT_EQ(scanned.status, 0) << scanned.out << scanned.err;
        EXPECT_THAT(scanned.out,
                    HasSubstr("[>] Starting scan for: " + fs::weakly_canonical(dir / "-dash").string()));
    }
    // The newline right after -x in the expected text shows that disk-check gives no hint about
    // "--".
    EXPECT_THAT(run({"disk-check", "-x"}).err,
                HasSubstr("windows_file_repair_tool: error: unknown option: -x\n"));
}

TEST_F(CommandLineTest, FolderRepairRebuildsADamagedArchiveAndEndsWithZero) {
    fs::create_directories(dir / "data");
    // Only b.txt is built with the two flags set; a.txt and c.txt stay intact, so there is
    // something left to rebuild the archive from.
    test::write_bytes(
        dir / "data" / "photos.zip",
        test::build_zip({{"a.txt", "alpha"}, {"b.txt", "beta", true, true}, {"c.txt", "gamma"}}));
    const auto plain = run({"folder-repair", "data"});
    EXPECT_EQ(plain.status, 0) << plain.out << plain.err;
    const auto base = fs::weakly_canonical(dir.path());
    const auto report_line = "[+] Report saved to: " + (base / "corruption_report.txt").string();
    const auto rebuilt_line = "[+] Archive rebuilt: " + (base / "data" / "photos.zip").string();
    const auto final_line = std::string("[+] Some repairs were applied. Run another scan to confirm.");
    // Both lines must be proved present before their positions are compared: find gives npos, the
    // largest value, for a missing text, and the "less than" check on the rebuilt line would then
    // pass.
    ASSERT_THAT(plain.out, HasSubstr(report_line));
    ASSERT_THAT(plain.out, HasSubstr(rebuilt_line));
    EXPECT_LT(plain.out.find("[!] Corrupted ZIP: "), plain.out.find(report_line));
    // The order matters to the reader of the output: the finding first, then the saved report, and
    // the repairs only after that.
    EXPECT_LT(plain.out.find(report_line), plain.out.find(rebuilt_line));
    EXPECT_THAT(plain.out, ::testing::EndsWith(final_line + "\n"));
    // Without --backup-dir the folder is created where the tool was started, outside the scanned
    // data.
    EXPECT_TRUE(fs::is_directory(base / "repair_backups"));
    EXPECT_TRUE(fs::exists(base / "repair_backups" / "photos_rebuilt.zip"));

    // The rescan covers only data, so a result without issues means the archive there was replaced
    // by the rebuilt one, not merely copied to the backup folder.
    const auto rescan = run({"folder-scan", "data"});
    EXPECT_THAT(rescan.out, HasSubstr("[+] No issues found in the scanned folder."));
}

TEST_F(CommandLineTest, MaintenanceWithoutAdministratorRightsIsRefusedWithOne) {
    // There is no administrator notion outside Windows, so the real facilities always refuse.
    const auto scan = run({"system-scan"});
    EXPECT_EQ(scan.status, 1);
    // The exact comparison also shows that no "Running" line was printed, so the refusal comes
    // before SFC is announced.
    EXPECT_EQ(scan.out,
              "[-] This step requires Administrator privileges.\n"
              "    Run PowerShell or CMD as Administrator and try again.\n");
    const auto disk = run({"disk-check", "--drive", "E:\\", "--repair"});
    EXPECT_EQ(disk.status, 1);
    // The note about answering Y is printed before the rights are checked, so it appears even when
    // the repair is refused.
    EXPECT_THAT(disk.out,
                StartsWith("[i] If the drive is in use, the app will automatically answer Y to schedule "
                           "the repair.\n[-] This step requires Administrator privileges.\n"));
    EXPECT_EQ(run({"system-repair"}).status, 1);
}

TEST_F(CommandLineTest, GuiWithoutTheCompactWindowExplainsAndFails) {
    // The macro is a build setting tested by an ordinary if, so both branches are compiled in
    // every build. GTEST_SKIP leaves the test here, before a real window could be opened.
    if (TARVENIX_CLI_HAS_GUI) {
        GTEST_SKIP() << "this build has the compact window";
    }
    const auto result = run({"gui"});
    EXPECT_NE(result.status, 0);
    EXPECT_THAT(result.err, HasSubstr("compact repair window is not part of this build"));
}
#endif

}  // namespace
}  // namespace tarvenix
