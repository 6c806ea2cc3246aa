/*
 * Starts real child processes and checks how they are found, fed, read, waited for and ended. Most
 * tests set FAKEBIN_ variables first, since they tell the fake_console child what to print, how
 * long to sleep and which code to exit with, and then read its side of the story from fake_log().
 * The lower-level tests drive a Process step by step, while the last ones use run_with_time_limit,
 * which does the whole exchange in one call and reports an outcome.
 */
#include "platform/process.h"
#include "platform/stop_request.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "support/fake_tool_test.h"
#include "support/hex.h"
#include "support/temp_dir.h"

namespace tarvenix::platform {
namespace {

using namespace std::chrono_literals;
using test::ScopedEnvironment;
using test::TempDir;

// Collects output until the child's end of the pipe closes. The 5 second limit applies to each
// read, not to the whole output; a timeout fails the expectation and returns what has arrived so
// far.
std::string read_all(Process& process) {
    std::string output;
    char buffer[256];
    for (;;) {
        const auto result = process.read_output(buffer, sizeof buffer, 5000ms);
        if (result.status != ReadStatus::data) {
            EXPECT_EQ(result.status, ReadStatus::end_of_output);
            return output;
        }
        output.append(buffer, result.size);
    }
}

using ProcessTest = test::FakeToolTest;

TEST_F(ProcessTest, FindsProgramsOnAbsolutePathEntriesButNeverInTheCurrentFolder) {
    TempDir folder;
#ifdef _WIN32
    const auto planted = folder / "tarvenix-planted-tool.exe";  // found by its name without ".exe"
    // Three entries that all depend on the current folder: an empty one, "." and a relative name.
    const std::string relative_entries = ";.;relative";
#else
    const auto planted = folder / "tarvenix-planted-tool";
    const std::string relative_entries = ":.:relative";
#endif
    test::write_bytes(planted, "#!/bin/sh\n");
    // Without the execute permission a POSIX search could pass over the file for that reason
    // alone, and the first check would prove nothing.
    std::filesystem::permissions(planted, std::filesystem::perms::owner_all);
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());

    environment.set("PATH", relative_entries);
    EXPECT_FALSE(find_program("tarvenix-planted-tool").has_value());
    environment.set("PATH", folder.path().string());
    EXPECT_EQ(find_program("tarvenix-planted-tool"), planted);

    // The current folder belongs to the whole process, so later tests would inherit it. The checks
    // above are EXPECT, not ASSERT, so that a failed one still reaches this line.
    std::filesystem::current_path(previous);
}

TEST_F(ProcessTest, MissingProgramIsAStartErrorNamingIt) {
    try {
        Process::start({"tarvenix-no-such-tool", "/x"});
        FAIL() << "started a program that does not exist";
    } catch (const ProcessStartError& error) {
        EXPECT_NE(std::string(error.what()).find("tarvenix-no-such-tool"), std::string::npos);
        EXPECT_TRUE(error.code());
    }
}

// Both ways of starting refuse an empty command and a missing program alike, before the system is asked,
// with the system's own error code and the program's name in the text.
TEST_F(ProcessTest, BothStartsRefuseAnEmptyCommandAndAMissingProgramAlike) {
#ifdef _WIN32
    // ERROR_INVALID_PARAMETER and ERROR_FILE_NOT_FOUND.
    const std::error_code invalid(87, std::system_category());
    const std::error_code missing(2, std::system_category());
#else
    const std::error_code invalid = std::make_error_code(std::errc::invalid_argument);
    const std::error_code missing = std::make_error_code(std::errc::no_such_file_or_directory);
#endif
    // The field named is the text the message must begin with; the system's own wording may follow
    // it.
    struct Case {
        std::vector<std::string> arguments;
        std::string named;
        std::error_code code;
    };
    const Case cases[] = {
        {{}, "Cannot start an empty command: ", invalid},
        {{""}, "Cannot start an empty command: ", invalid},
        {{"tarvenix-no-such-tool"}, "Cannot start tarvenix-no-such-tool: ", missing},
    };
    for (const Case& c : cases) {
        for (const bool detached : {false, true}) {
            try {
                if (detached) {
                    start_detached(c.arguments);
                } else {
                    Process::start(c.arguments);
                }
                // ADD_FAILURE lets the remaining combinations run, where FAIL would leave the test
                // at the first one.
                ADD_FAILURE() << c.named << " started";
            } catch (const ProcessStartError& error) {
                EXPECT_EQ(std::string(error.what()).rfind(c.named, 0), 0u) << error.what();
                EXPECT_EQ(error.code(), c.code) << c.named << (detached ? " (detached)" : "");
            }
        }
    }
}

TEST_F(ProcessTest, PassesArgumentsAsTheyAreWithoutAShell) {
    auto child = Process::start({"fake_console", "two words", "$HOME", "a;b", "\"q\""});
    // Output is drained before waiting, because a child blocked on a full pipe would never exit.
    read_all(child);
    EXPECT_EQ(child.wait(), 0);
    ASSERT_FALSE(fake_log().empty());
    // A shell would have split "two words", expanded $HOME, cut the command at the semicolon and
    // removed the quotes.
    EXPECT_EQ(fake_log().front(), "run fake_console [two words] [$HOME] [a;b] [\"q\"]");
}

#ifndef _WIN32
TEST_F(ProcessTest, StandardOutputAndErrorArriveInOnePipe) {
    // With two separate pipes the order of the three writes would be lost; one shared pipe keeps
    // it.
    auto child = Process::start({"sh", "-c", "printf out1; printf err >&2; printf out2"});
    EXPECT_EQ(read_all(child), "out1errout2");
    EXPECT_EQ(child.wait(), 0);
}
#endif

TEST_F(ProcessTest, WritesInputThroughAPipeAndReportsTheExitCode) {
    environment.set("FAKEBIN_READ_STDIN", "1");
    environment.set("FAKEBIN_OUTPUT_HEX", test::to_hex("done"));
    environment.set("FAKEBIN_FAKE_CONSOLE_EXIT", "7");
    auto child = Process::start({"fake_console"}, ProcessOptions{true});
    ASSERT_TRUE(child.input_open());
    EXPECT_TRUE(child.write_input("Y\r\nS\r\n"));
    // The child reads its input to the end, so read_all would run into its time limit if the pipe
    // stayed open.
    child.close_input();
    EXPECT_EQ(read_all(child), "done");
    EXPECT_EQ(child.wait(), 7);
    EXPECT_EQ(child.exit_code(), 7);
    // Entry 0 is the "run" line. Comparing in hex shows that the CR LF pairs arrived unchanged.
    EXPECT_EQ(fake_log().at(1), "stdin-hex " + test::to_hex("Y\r\nS\r\n"));
}

TEST_F(ProcessTest, WriteToAChildThatEndedFailsWithoutEndingThisProcess) {
    auto child = Process::start({"fake_console"}, ProcessOptions{true});
    read_all(child);
    child.wait();
    // On POSIX, writing to a pipe without a reader raises SIGPIPE, which ends the process by
    // default. The call has to return false instead, so merely reaching the end of this test is
    // part of the check.
    EXPECT_FALSE(child.write_input(std::string(1 << 20, 'x'), 2000ms));
}

TEST_F(ProcessTest, WaitTimesOutThenTerminateEndsTheChild) {
    environment.set("FAKEBIN_FAKE_CONSOLE_SLEEP_MS", "20000");
    auto child = Process::start({"fake_console"});
    EXPECT_FALSE(child.wait_for(100ms).has_value());
    EXPECT_FALSE(child.has_exited());
    child.terminate();
    const auto code = child.wait_for(5000ms);
    ASSERT_TRUE(code.has_value());
    // The fake was given no exit code of its own, so a non-zero one shows that it was ended and
    // did not finish its sleep.
    EXPECT_NE(*code, 0);
    EXPECT_TRUE(child.has_exited());
}

TEST_F(ProcessTest, KillEndsAChildThatIgnoresTerminate) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no stop request a child could ignore: terminate() ends it at once";
#endif
    environment.set("FAKEBIN_FAKE_CONSOLE_SLEEP_MS", "20000");
    environment.set("FAKEBIN_IGNORE_TERM", "1");
    auto child = Process::start({"fake_console"});
    // Give the child time to install its handler before asking it to stop.
    while (fake_log().empty()) {
        std::this_thread::sleep_for(10ms);
    }
    child.terminate();
    // Still running 300 ms after terminate() proves the request was ignored, so the exit seen
    // below is owed to kill().
    EXPECT_FALSE(child.wait_for(300ms).has_value());
    child.kill();
    EXPECT_TRUE(child.wait_for(5000ms).has_value());
}

TEST_F(ProcessTest, ReadTimesOutWhileTheChildIsSilent) {
    environment.set("FAKEBIN_FAKE_CONSOLE_SLEEP_MS", "20000");
    auto child = Process::start({"fake_console"});
    char buffer[16];
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(child.read_output(buffer, sizeof buffer, 100ms).status, ReadStatus::timed_out);
    // Well under the child's 20 second sleep, so the read cannot have returned because the child
    // ended.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}

TEST_F(ProcessTest, TimeLimitedRunDecodesOutputAndReportsTheCode) {
    // Byte A4 is ñ in code page 850. The escape stops before the "o", which is not a hex digit.
    environment.set("FAKEBIN_OUTPUT_HEX", test::to_hex("Espa\xA4ol\r\n"));
    environment.set("FAKEBIN_FAKE_CONSOLE_EXIT", "3");
    const auto run = run_with_time_limit({"fake_console"}, 10000ms, std::nullopt, "cp850");
    EXPECT_EQ(run.outcome, TimedRun::Outcome::finished);
    EXPECT_EQ(run.exit_code, 3);
    EXPECT_EQ(run.output, "Español\r\n");
}

TEST_F(ProcessTest, AStopRequestOfTheThreadEndsATimeLimitedRun) {
    environment.set("FAKEBIN_OUTPUT_HEX", test::to_hex("started"));
    environment.set("FAKEBIN_FAKE_CONSOLE_SLEEP_MS", "20000");
    std::atomic<bool> stop{false};
    std::thread stopper([&stop] {
        std::this_thread::sleep_for(500ms);
        stop = true;
    });
    const auto start = std::chrono::steady_clock::now();
    TimedRun run;
    {
        // Ties the flag to this thread for the length of the block; run is declared outside so
        // that its result outlives the scope.
        const StopScope scope(stop);
        run = run_with_time_limit({"fake_console"}, 60000ms, std::nullopt, "utf-8");
    }
    stopper.join();
    // The child sleeps 20 seconds and the limit is 60, so ending within 10 can only come from the
    // flag set after half a second.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_EQ(run.outcome, TimedRun::Outcome::stopped);
    EXPECT_FALSE(stop_requested()) << "the scope ended with its block";
    // Without a scope nothing is ever stopped.
    environment.set("FAKEBIN_FAKE_CONSOLE_SLEEP_MS", "");
    // The flag is still true here, yet the run finishes, because no scope connects it to this
    // thread any more.
    EXPECT_EQ(run_with_time_limit({"fake_console"}, 20000ms).outcome, TimedRun::Outcome::finished);
}

TEST_F(ProcessTest, TimeLimitedRunOfAMissingProgramCouldNotStart) {
    const auto run = run_with_time_limit({"tarvenix-no-such-tool"}, 1000ms);
    // Unlike Process::start, this reports a failed start in the result instead of throwing.
    EXPECT_EQ(run.outcome, TimedRun::Outcome::could_not_start);
    EXPECT_NE(run.error.find("tarvenix-no-such-tool"), std::string::npos);
}

TEST_F(ProcessTest, TimeLimitedRunKillsAChildPastTheLimitEvenWithUnreadInput) {
    environment.set("FAKEBIN_OUTPUT_HEX", test::to_hex("partial"));
    environment.set("FAKEBIN_FAKE_CONSOLE_SLEEP_MS", "20000");
    const auto start = std::chrono::steady_clock::now();
    // The child never reads its input, and the input is larger than any pipe holds.
    // The limit leaves a loaded machine time to start the child (a Wine start alone can take 300 ms).
    const auto run = run_with_time_limit({"fake_console"}, 2000ms, std::string(4 << 20, 'x'), "utf-8");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(run.outcome, TimedRun::Outcome::timed_out);
    EXPECT_EQ(run.output, "partial");
}

}  // namespace
}  // namespace tarvenix::platform
