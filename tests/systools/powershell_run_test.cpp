// The runner end to end against the fake "powershell" of tests/fakebin.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/fake_tools.h"
#include "support/powershell_fake.h"
#include "support/temp_dir.h"
#include "systools/powershell_runner.h"

namespace tarvenix::systools {
namespace {

using namespace std::chrono_literals;
using test::to_hex;

// Each test sets what the fake shell prints and how it exits through environment variables, then
// calls the real runner, which starts the fake as a child process.
class PowerShellRunTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so an unbuilt fake is reported once
    // with its cause. The fake's directory goes to the front of the path so that it is found
    // before any installed shell.
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(test::fake_tool_file("powershell")))
            << "build the fakebin_tools target first";
        environment.prepend_path(test::fakebin_dir());
        environment.set("FAKEBIN_LOG", log.string());
    }

    // The output travels as hex so that line breaks and bytes that are not valid text, such as FF,
    // reach the fake unchanged. All three variables are written on every call, so a second answer
    // in one test inherits nothing from the first.
    void answer(const std::string& out, const std::string& err = {}, int code = 0) {
        environment.set("FAKEBIN_POWERSHELL_STDOUT_HEX", to_hex(out));
        environment.set("FAKEBIN_POWERSHELL_STDERR_HEX", to_hex(err));
        environment.set("FAKEBIN_POWERSHELL_EXIT", std::to_string(code));
    }

    // Only PowerShellError is turned into text; another exception type would fail the test. The
    // placeholder for a run without error matches none of the expected messages, so a failure that
    // does not occur is noticed.
    std::string failure_of(const std::string& script) {
        try {
            run_powershell_json(script);
        } catch (const PowerShellError& error) {
            return error.what();
        }
        return "<no error>";
    }

    // Members are initialised in the order declared, and log is built from dir, so dir has to
    // stand first.
    test::TempDir dir;
    std::filesystem::path log = dir / "fake.log";
    test::ScopedEnvironment environment;
};

TEST_F(PowerShellRunTest, RunsTheScriptAfterThePreludeThroughTheEncodedCommand) {
    answer("");
    // The accented letter shows that text beyond ASCII survives the encoding. The recorded list
    // must hold exactly one entry, so the script is also started only once.
    const std::string script = "Get-Item 'C:\\caf\xC3\xA9' | ConvertTo-Json -Compress";
    EXPECT_TRUE(run_powershell_json(script).empty());
    EXPECT_EQ(test::recorded_scripts(log),
              std::vector<std::string>{std::string(POWERSHELL_PRELUDE) + script});
}

TEST_F(PowerShellRunTest, OutputBecomesRecords) {
    // The last row exits with 1 but printed records, and the records win over the exit code. Null
    // and a bare number are valid JSON without an object, so they give no records and no error.
    const struct {
        std::string name;
        std::string out;
        int code;
        std::size_t records;
    } cases[] = {
        {"nothing, exit 0", "", 0, 0},
        {"one record", "{\"Name\":\"a\"}\r\n", 0, 1},
        {"three records", "[{\"Name\":\"a\"},{\"Name\":\"b\"},{\"Name\":\"c\"}]\r\n", 0, 3},
        {"null", "null\r\n", 0, 0},
        {"a bare number", "7\r\n", 0, 0},
        {"exit 1 with an array", "[{\"Name\":\"a\"},{\"Name\":\"b\"}]", 1, 2},
    };
    for (const auto& c : cases) {
        answer(c.out, "", c.code);
        EXPECT_EQ(run_powershell_json("x").size(), c.records) << c.name;
    }
}

TEST_F(PowerShellRunTest, StandardErrorIsKeptOutOfTheRecords) {
    // A warning on standard error with exit code 0 neither fails the run nor mixes into the JSON.
    answer("[{\"Name\":\"Jos\xC3\xA9\"}]", "WARNING: something\r\n", 0);
    const auto records = run_powershell_json("x");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text("Name"), "Jos\xC3\xA9");
}

TEST_F(PowerShellRunTest, FailuresCarryTheirMessage) {
    // With exit code 1 and no records the run fails, and the message is the best one at hand: the
    // exit code when standard error is empty, otherwise its text.
    answer("", "", 1);
    EXPECT_EQ(failure_of("x"), "PowerShell command failed with exit code 1.");
    // Output of blanks and line breaks counts as empty, and the error text is trimmed at both
    // ends.
    answer(" \r\n", "  Access is denied.\r\n  ", 1);
    EXPECT_EQ(failure_of("x"), "Access is denied.");
    // Each error element becomes a line of its own, and the escaped line break after the last one
    // is trimmed away.
    answer("",
           "#< CLIXML\r\n<Objs Version=\"1.1.0.1\"><S S=\"Error\">Get-WinEvent : No events were found "
           "\xC3\xA0 lire._x000D__x000A_</S><S S=\"Error\">+ CategoryInfo : ObjectNotFound_x000D__x000A_</S>"
           "</Objs>",
           1);
    EXPECT_EQ(failure_of("x"),
              "Get-WinEvent : No events were found \xC3\xA0 lire.\n+ CategoryInfo : ObjectNotFound");
    // Exit code 0 does not help when the JSON is cut short; the parser's message is passed on.
    answer("{\"a\":", "", 0);
    EXPECT_NE(failure_of("x").find("parse error"), std::string::npos);
}

TEST_F(PowerShellRunTest, BytesThatAreNotUtf8BecomeReplacementCharacters) {
    // The byte FF never occurs in UTF-8. It is replaced by U+FFFD (EF BF BD) so that one bad byte
    // does not cost the whole record.
    answer("{\"Name\":\"a\xFF\"}");
    const auto records = run_powershell_json("x");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text("Name"), "a\xEF\xBF\xBD");
}

TEST_F(PowerShellRunTest, AShellPastItsLimitIsEndedAndTheRunFails) {
    answer("{}");
    // The fake would sleep 20 seconds against a limit of 1. Returning within 10 shows the run was
    // cut off rather than waited out, with room left for a slow machine.
    environment.set("FAKEBIN_POWERSHELL_SLEEP_MS", "20000");
    const auto start = std::chrono::steady_clock::now();
    try {
        run_powershell_json("x", 1s);
        FAIL() << "no error";
    } catch (const PowerShellError& error) {
        EXPECT_NE(std::string(error.what()).find("did not finish"), std::string::npos) << error.what();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

TEST_F(PowerShellRunTest, AScriptHoldingNulIsNeverStarted) {
    answer("{}");
    // The length is given because a string built from the bare literal would stop at the NUL.
    EXPECT_NE(failure_of(std::string("Write-Output 'a\0b'", 19)).find("NUL"), std::string::npos);
    // No recorded run means the refusal comes before the process is started.
    EXPECT_EQ(test::powershell_runs(log), 0u);
}

TEST_F(PowerShellRunTest, WithoutAShellTheFailureNamesIt) {
    TARVENIX_SKIP_WHERE_SYSTEM_TOOLS_ARE_ALWAYS_FOUND("powershell");
    environment.set("PATH", (dir / "empty").string());
    const std::string message = failure_of("x");
    EXPECT_NE(message.find("powershell"), std::string::npos) << message;
}

}  // namespace
}  // namespace tarvenix::systools
