/*
 * Checks how Windows system consoles and programs are handed to the shell. The fixture builds its
 * own system folder, and the functions under test take that folder and a starter as parameters, so
 * most tests pass a recorder that stores the request and returns a chosen error code instead of
 * launching anything. Assertions then read the stored requests in call order, or the returned
 * Outcome. The last test passes the real shell_start and follows the launched fake tool through
 * its log file.
 */
#ifdef _WIN32

#include "platform/win/shell_start.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/file_io.h"
#include "platform/utf8_path.h"
#include "support/fake_tools.h"
#include "support/temp_dir.h"

namespace tarvenix::platform {
namespace {

using test::ScopedEnvironment;
using test::TempDir;

// A system folder of the test's own, with a space in its name, and a starter that records what the shell
// would be asked and answers `error`.
class ShellStartTest : public ::testing::Test {
protected:
    // The last test copies a file into this folder, and copy_file does not create missing parents,
    // so the folder has to exist before a test body runs.
    void SetUp() override { std::filesystem::create_directories(folder); }

    // The content is a mere filler: tests that use the recorder launch nothing, so only the
    // presence of the name counts.
    void place(const std::string& file_name) { test::write_bytes(folder / file_name, "MZ"); }

    ShellStarter recorder(DWORD error = 0) {
        // Captures the fixture by pointer, so a starter must not outlive the test. A request is
        // stored even when an error is answered, and requests from several starters of one test
        // pile up in the same vector.
        return [this, error](const ShellStart& start) {
            requests.push_back(start);
            return error;
        };
    }

    TempDir dir;
    // Initialised from dir, so it must stay declared after it.
    const std::filesystem::path folder = dir / "System 32";
    std::vector<ShellStart> requests;
};

TEST_F(ShellStartTest, AConsoleIsOpenedThroughTheShellByTheFullPathOfMmc) {
    place("mmc.exe");
    place("WF.msc");
    EXPECT_EQ(start_console_in(folder, "WF.msc", recorder()), Outcome::success());
    // Asserted rather than expected, because the lines below index requests[0].
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].verb, L"open");
    EXPECT_EQ(requests[0].program, folder / L"mmc.exe");
    EXPECT_TRUE(requests[0].program.is_absolute());
    // The quotes keep the path one argument: the folder name holds a space, and unquoted text
    // would split after "System".
    EXPECT_EQ(requests[0].parameters, L"\"" + (folder / L"WF.msc").native() + L"\"");
    EXPECT_EQ(requests[0].folder, folder);
}

TEST_F(ShellStartTest, ASystemProgramIsStartedThroughTheShellWithItsArguments) {
    place("control.exe");
    place("SystemPropertiesProtection.exe");
    EXPECT_EQ(start_program_in(folder, "control.exe", {"ncpa.cpl"}, recorder()), Outcome::success());
    EXPECT_EQ(start_program_in(folder, "SystemPropertiesProtection.exe", {}, recorder()), Outcome::success());
    EXPECT_EQ(
        start_program_in(folder, "control.exe", {"/name", "Microsoft.NetworkAndSharingCenter"}, recorder()),
        Outcome::success());
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].verb, L"open");
    EXPECT_EQ(requests[0].program, folder / L"control.exe");
    EXPECT_EQ(requests[0].parameters, L"ncpa.cpl");
    EXPECT_EQ(requests[0].folder, folder);
    EXPECT_EQ(requests[1].program, folder / L"SystemPropertiesProtection.exe");
    EXPECT_EQ(requests[1].parameters, L"");
    // Two arguments without spaces of their own are joined by one space and get no quotes.
    EXPECT_EQ(requests[2].parameters, L"/name Microsoft.NetworkAndSharingCenter");
}

TEST_F(ShellStartTest, WhatIsNotThereOrNotAllowedNeverReachesTheShell) {
    place("mmc.exe");
    place("devmgmt.msc");
    struct Case {
        std::string console_file;
        std::string error_part;
    };
    // The first name is well formed but was not placed in the folder; the others are refused for
    // their form: a step to the parent, a drive prefix and an empty name.
    const Case cases[] = {
        {"WF.msc", "WF.msc was not found."},
        {"..\\WF.msc", "Not a console of the system folder"},
        {"C:WF.msc", "Not a console of the system folder"},
        {"", "Not a console of the system folder"},
    };
    for (const auto& c : cases) {
        const auto error = start_console_in(folder, c.console_file, recorder());
        ASSERT_TRUE(error.failed()) << c.console_file;
        EXPECT_NE(error.message().find(c.error_part), std::string::npos) << error.message();
    }
    // devmgmt.msc stays in place, so the only thing lacking for the next call is mmc.exe and the
    // message must name that.
    std::filesystem::remove(folder / "mmc.exe");
    const auto no_mmc = start_console_in(folder, "devmgmt.msc", recorder());
    ASSERT_TRUE(no_mmc.failed());
    EXPECT_NE(no_mmc.message().find("mmc.exe was not found."), std::string::npos) << no_mmc.message();
    EXPECT_TRUE(start_program_in(folder, "control.exe", {"ncpa.cpl"}, recorder()).failed());
    EXPECT_TRUE(start_program_in(folder, "control.exe", {"a b"}, recorder()).failed());
    // The recorder would have stored a request from any of the calls above, so an empty vector
    // shows they all failed before the starter was reached.
    EXPECT_TRUE(requests.empty());
}

TEST_F(ShellStartTest, ADeclinedConsentPromptIsReportedWithTheProgramAndTheSystemsText) {
    place("mmc.exe");
    place("WF.msc");
    place("SystemPropertiesProtection.exe");
    for (const DWORD code : {static_cast<DWORD>(ERROR_CANCELLED), static_cast<DWORD>(ERROR_ACCESS_DENIED)}) {
        // The expected text is asked from the system at run time, so the comparison does not
        // depend on the language of the machine.
        const std::string system_text =
            describe_error(std::error_code(static_cast<int>(code), std::system_category()));
        EXPECT_EQ(start_console_in(folder, "WF.msc", recorder(code)),
                  Outcome::failure("Cannot start " + path_to_utf8(folder / "mmc.exe") + ": " + system_text));
        EXPECT_EQ(start_program_in(folder, "SystemPropertiesProtection.exe", {}, recorder(code)),
                  Outcome::failure("Cannot start " + path_to_utf8(folder / "SystemPropertiesProtection.exe") +
                                   ": " + system_text));
    }
}

// The real ShellExecuteExW starts the program found at the full path with the console's path as its one
// argument: the fake tool plays mmc.exe and writes down what it was given.
TEST_F(ShellStartTest, TheShellStartsTheProgramWithTheConsolesPath) {
    ASSERT_TRUE(std::filesystem::exists(test::fake_tool_file("fake_console")))
        << "build the fakebin_tools target first";
    std::filesystem::copy_file(test::fake_tool_file("fake_console"), folder / "mmc.exe");
    place("WF.msc");
    ScopedEnvironment environment;
    const auto log = dir / "fake.log";
    // Set before the start, because the launched process takes its environment at creation and
    // learns the log path from it.
    environment.set("FAKEBIN_LOG", path_to_utf8(log));

    ASSERT_EQ(start_console_in(folder, "WF.msc", shell_start), Outcome::success());

    // A successful start does not mean the program has finished, so the log is polled until its
    // last line begins with "exit", for at most 20 seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::vector<std::string> lines;
    while (std::chrono::steady_clock::now() < deadline) {
        lines = test::read_lines(log);
        // Searching backwards from position 0 can only match at the start, which makes this a
        // prefix test.
        if (!lines.empty() && lines.back().rfind("exit", 0) == 0) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "run mmc [" + path_to_utf8(folder / "WF.msc") + "]");
}

}  // namespace
}  // namespace tarvenix::platform

#endif
