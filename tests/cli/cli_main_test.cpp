// The command line run in this process with a system that has administrator rights, so the maintenance
// subcommands reach the fake tools.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "engine/user_path.h"
#include "support/fake_tools.h"
#include "support/skip_under_wine.h"
#include "support/temp_dir.h"

namespace tarvenix {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

// Calls cli::main inside the test process and checks the status it returns and the text it writes
// to both streams. SetUp puts the folder of fake tools first on the search path, the FAKEBIN_
// variables choose how those tools behave, run() builds the argument array and captures the
// output, and fake_log() reads back what the tools recorded. A test therefore sets its variables
// before it calls run(), and they stay set for later runs of the same test. The ResolveUserPath
// tests at the end call expand_user_path directly and need neither the fixture nor the tools.
struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

class CliMainTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps googletest from running the test body, so no test goes on to the
    // real system tools when the fake ones are not built.
    void SetUp() override {
        ASSERT_TRUE(fs::exists(test::fake_tool_file("sfc"))) << "build the fakebin_tools target first";
        environment.prepend_path(test::fakebin_dir());
        environment.set("FAKEBIN_LOG", (dir / "fake.log").string());
        system.admin = true;
    }

    // The list is taken by value because the program name is inserted in front and argv needs
    // writable characters: {"system-scan"} becomes argc 2 with the program name, "system-scan" and
    // a closing null.
    CliRun run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "windows_file_repair_tool");
        // The pointers are collected only after the insert, which may move the strings and leave
        // earlier pointers dangling.
        std::vector<char*> argv;
        for (auto& argument : arguments) {
            argv.push_back(argument.data());
        }
        // argv[argc] is null as in a real main; the null is not part of argc, which comes from
        // arguments.
        argv.push_back(nullptr);
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        CliRun result;
        result.status = cli::main(static_cast<int>(arguments.size()), argv.data(), system);
        result.out = ::testing::internal::GetCapturedStdout();
        result.err = ::testing::internal::GetCapturedStderr();
        return result;
    }

    std::vector<std::string> fake_log() const { return test::read_lines(dir / "fake.log"); }

    // Declared before environment and so destroyed after it: FAKEBIN_LOG points into this folder.
    test::TempDir dir;
    test::ScopedEnvironment environment;
    test::FakeSystem system;
};

TEST_F(CliMainTest, SystemScanEndsWithTheCheckersCode) {
    environment.set("FAKEBIN_SFC_EXIT", "2");
    const auto result = run({"system-scan"});
    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.out, HasSubstr("[>] Running: sfc /scannow\n"));
    EXPECT_THAT(result.out,
                HasSubstr("Windows Resource Protection did not find any integrity violations.\n"));
}

TEST_F(CliMainTest, SystemRepairEndsWithTheLastFailingStepsCode) {
    environment.set("FAKEBIN_DISM_SCRIPT", "error87");
    environment.set("FAKEBIN_DISM_EXIT", "87");
    // Only DISM fails in this run, so its 87 is the status. In the next run both steps fail and
    // the 2 of SFC, the later step, wins.
    EXPECT_EQ(run({"system-repair"}).status, 87);
    environment.set("FAKEBIN_SFC_EXIT", "2");
    EXPECT_EQ(run({"system-repair"}).status, 2);
}

TEST_F(CliMainTest, DiskCheckDefaultsToAReadOnlyScanOfC) {
    const auto result = run({"disk-check"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(fake_log().front(), "run chkdsk [C:] [/scan]");
}

TEST_F(CliMainTest, DiskCheckRepairOfADriveInUseIsScheduledAndEndsWithZero) {
    environment.set("FAKEBIN_CHKDSK_SCRIPT", "in-use-en");
    environment.set("FAKEBIN_CHKDSK_EXIT", "3");
    const auto result = run({"disk-check", "--drive", "D", "--repair"});
    // The tool exits with 3, yet the status is 0 because the repair was scheduled; without the
    // in-use script the same 3 is passed on.
    EXPECT_EQ(result.status, 0);
    EXPECT_THAT(fake_log(), ElementsAre("run chkdsk [D:] [/F]", "answer [Y]", "scheduled", "exit 3"));
    EXPECT_THAT(result.out,
                HasSubstr("[+] CHKDSK repair for D: was scheduled for the next system restart.\n"));
}

TEST_F(CliMainTest, DiskCheckPassesChkdsksCodeOn) {
    environment.set("FAKEBIN_CHKDSK_EXIT", "3");
    // The trailing backslash is dropped before the drive reaches chkdsk: "E:\" arrives as "E:".
    EXPECT_EQ(run({"disk-check", "--drive", "E:\\"}).status, 3);
    EXPECT_THAT(fake_log(), Contains("run chkdsk [E:] [/scan]"));
}

// CHKDSK /F exits 1 when it found errors and fixed them and 2 after cleanup: the repair succeeded and the
// status says so, as the windows do; 3 and above are passed on. The read-only scan passes every code on.
TEST_F(CliMainTest, DiskCheckRepairEndsWithZeroWhenChkdskFixedOrCleanedUp) {
    struct Case {
        const char* exit_code;
        bool repair;
        int status;
    };
    for (const Case& c : {Case{"0", true, 0}, Case{"1", true, 0}, Case{"2", true, 0}, Case{"3", true, 3},
                          Case{"1", false, 1}, Case{"2", false, 2}}) {
        environment.set("FAKEBIN_CHKDSK_EXIT", c.exit_code);
        std::vector<std::string> arguments = {"disk-check", "--drive", "D:"};
        if (c.repair) {
            arguments.push_back("--repair");
        }
        const auto result = run(arguments);
        EXPECT_EQ(result.status, c.status) << c.exit_code << (c.repair ? " --repair" : "");
        // The printed line keeps the tool's own code even where the status is mapped: the row
        // {"2", true, 0} prints 2 and ends with 0.
        EXPECT_THAT(result.out, HasSubstr(std::string("[i] Command finished with exit code: ") + c.exit_code))
            << c.exit_code;
    }
    // A negative code must not slip through as "below 3". Only non-zero is asked for, since POSIX
    // keeps just the low eight bits of an exit code and turns -1 into 255.
    environment.set("FAKEBIN_CHKDSK_EXIT", "-1");
    EXPECT_NE(run({"disk-check", "--repair"}).status, 0);
}

TEST_F(CliMainTest, AToolThatCannotStartEndsWithOneAndItsReasonOnStandardError) {
    TARVENIX_SKIP_WHERE_SYSTEM_TOOLS_ARE_ALWAYS_FOUND("sfc");
    test::TempDir empty;
    // This replaces the whole search path, fake tools included. The "Running" line is printed
    // before the start is tried, so it is all that standard output holds.
    environment.set("PATH", empty.path().string());
    const auto result = run({"system-scan"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "[>] Running: sfc /scannow\n");
    EXPECT_THAT(result.err, HasSubstr("windows_file_repair_tool: error: Cannot start sfc: "));
}

TEST_F(CliMainTest, TildePathsStartInTheHomeFolder) {
    system.home = dir.path();
    fs::create_directories(dir / "data");
    test::write_bytes(dir / "data" / "a.txt", "fine");
    const auto result = run({"folder-scan", "~/data", "--report", "~/reports/scan.txt"});
    EXPECT_EQ(result.status, 0) << result.out;
    // The reports folder is not made by the test, so the run has to create it. Expected paths are
    // canonical because the temporary folder may itself lie behind a link.
    const auto report = fs::weakly_canonical(dir / "reports" / "scan.txt");
    EXPECT_TRUE(fs::exists(report));
    EXPECT_THAT(result.out,
                HasSubstr("[>] Starting scan for: " + fs::weakly_canonical(dir / "data").string()));
    EXPECT_THAT(result.out, HasSubstr("[+] Report saved to: " + report.string()));
}

TEST(ResolveUserPath, ExpandsOnlyTheOperatorsOwnTilde) {
    test::TempDir home;
    const auto base = fs::weakly_canonical(home.path());
    const auto cwd = fs::weakly_canonical(fs::current_path());
    const fs::path absolute = fs::path(cwd.root_path()) / "abs" / "x";
    struct Case {
        std::string text;
        fs::path expected;
    };
    const Case cases[] = {
        {"~", base},
        {"~/", base},
        {"~/a/../b", base / "b"},
        {"~user/x", cwd / "~user" / "x"},
        {"rel/./x", cwd / "rel" / "x"},
        // An absolute path as this system writes one (Windows: with its drive).
        {absolute.string(), absolute},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(expand_user_path(c.text, home.path()), c.expected) << c.text;
    }
    // With no home folder known, the tilde is an ordinary file name in the current folder.
    EXPECT_EQ(expand_user_path("~", {}), cwd / "~");
}

TEST(ResolveUserPath, ResolvesLinks) {
    TARVENIX_SKIP_UNDER_WINE("its CreateSymbolicLinkW is a stub that makes no link");
    test::TempDir dir;
    fs::create_directories(dir / "real");
    fs::create_directory_symlink(dir / "real", dir / "link");
    // report.txt does not exist: the existing part of the path is resolved through the link and
    // the rest is appended.
    EXPECT_EQ(expand_user_path((dir / "link" / "report.txt").string(), {}),
              fs::weakly_canonical(dir / "real") / "report.txt");
}

}  // namespace
}  // namespace tarvenix
