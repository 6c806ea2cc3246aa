// Standard error captured apart from standard output: both pipes read together.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/process.h"
#include "support/fake_tool_test.h"
#include "support/hex.h"
#include "support/temp_dir.h"

namespace tarvenix::platform {
namespace {

using namespace std::chrono_literals;

using ProcessStreamsTest = test::FakeToolTest;

TEST_F(ProcessStreamsTest, ApartModeKeepsErrorOutOfTheOutputAndDecodesBoth) {
    // In code page 850 the byte A4 is "ñ". The fake writes these raw bytes, and the expected text
    // below is UTF-8, so a match proves the conversion.
    environment.set("FAKEBIN_OUTPUT_HEX", test::to_hex("Espa\xA4ol\r\n"));
    // The last letter is written as \x61 because a plain "a" is a hex digit and would be read as
    // part of the \xA4 escape. The "o" in the line above needs no such care.
    environment.set("FAKEBIN_ERROR_HEX", test::to_hex("Error: ca\xA4\x61\r\n"));
    environment.set("FAKEBIN_FAKE_CONSOLE_EXIT", "2");
    const auto run =
        run_with_time_limit({"fake_console"}, 10000ms, std::nullopt, "cp850", ErrorStream::apart);
    // An exit code other than zero is still a finished run; the outcome only tells how the run
    // ended.
    EXPECT_EQ(run.outcome, TimedRun::Outcome::finished);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.output, "Español\r\n");
    EXPECT_EQ(run.error_output, "Error: caña\r\n");
}

TEST_F(ProcessStreamsTest, JoinedModeStillGivesBothStreamsInTheOutput) {
    environment.set("FAKEBIN_OUTPUT_HEX", test::to_hex("out;"));
    environment.set("FAKEBIN_ERROR_HEX", test::to_hex("err"));
    // No stream mode is passed, so this pins the default: error text lands in the output and
    // error_output stays empty.
    const auto run = run_with_time_limit({"fake_console"}, 10000ms, std::nullopt, "utf-8");
    EXPECT_EQ(run.output, "out;err");
    EXPECT_EQ(run.error_output, "");
}

// The child fills standard error (far beyond a pipe's buffer) before it writes a byte of output: a reader
// that drained the output first would wait on it for ever.
TEST_F(ProcessStreamsTest, AMebibyteOnEachStreamArrivesWhole) {
    // 1 << 20 is 1,048,576 bytes for each stream.
    const std::size_t size = 1 << 20;
    environment.set("FAKEBIN_FLOOD_BYTES", std::to_string(size));
    const auto run =
        run_with_time_limit({"fake_console"}, 30000ms, std::nullopt, "utf-8", ErrorStream::apart);
    ASSERT_EQ(run.outcome, TimedRun::Outcome::finished) << run.error;
    EXPECT_EQ(run.output, std::string(size, 'o'));
    EXPECT_EQ(run.error_output, std::string(size, 'e'));
}

// Reads piece by piece instead of through run_with_time_limit. The order in which the two streams
// arrive is not checked, only that each piece carries the right stream.
TEST_F(ProcessStreamsTest, ReadStreamsNamesTheStreamOfEachPiece) {
    environment.set("FAKEBIN_OUTPUT_HEX", test::to_hex("out"));
    environment.set("FAKEBIN_ERROR_HEX", test::to_hex("err"));
    auto child = Process::start({"fake_console"}, ProcessOptions{false, true});
    std::string output;
    std::string error;
    char buffer[64];
    for (;;) {
        // Either stream may come in several pieces, so each piece is appended to the text of its
        // own stream.
        const auto result = child.read_streams(buffer, sizeof buffer, 5000ms);
        // Any status but data ends the loop. A timeout therefore fails the check below instead of
        // looping on.
        if (result.status != ReadStatus::data) {
            EXPECT_EQ(result.status, ReadStatus::end_of_output);
            break;
        }
        (result.stream == OutputStream::error ? error : output).append(buffer, result.size);
    }
    EXPECT_EQ(output, "out");
    EXPECT_EQ(error, "err");
    EXPECT_EQ(child.wait(), 0);
}

TEST_F(ProcessStreamsTest, ApartModeKeepsWhatArrivedBeforeATimeOut) {
    environment.set("FAKEBIN_OUTPUT_HEX", test::to_hex("partial"));
    environment.set("FAKEBIN_ERROR_HEX", test::to_hex("warning"));
    environment.set("FAKEBIN_FAKE_CONSOLE_SLEEP_MS", "20000");
    const auto start = std::chrono::steady_clock::now();
    const auto run = run_with_time_limit({"fake_console"}, 2000ms, std::nullopt, "utf-8", ErrorStream::apart);
    // The limit is 2 seconds and the child sleeps for 20, so staying under 6 shows that the child
    // was not waited out, with room for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 6s);
    EXPECT_EQ(run.outcome, TimedRun::Outcome::timed_out);
    EXPECT_EQ(run.output, "partial");
    EXPECT_EQ(run.error_output, "warning");
}

}  // namespace
}  // namespace tarvenix::platform
