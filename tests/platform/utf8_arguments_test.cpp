// The program's arguments in UTF-8: names in any script reach the program whole, through a real child
// started with them (on Windows: CreateProcessW's UTF-16 command line, read back with
// CommandLineToArgvW).
#include "platform/utf8_arguments.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/process.h"
#include "support/fake_tools.h"
#include "support/hex.h"

namespace tarvenix::platform {
namespace {

using namespace std::chrono_literals;

TEST(Utf8Arguments, AChildGetsEveryArgumentWhole) {
    const std::vector<std::string> given = {
        "\xC5\x9F"
        "coal\xC4\x83 \xC3\xBC.zip",               // "şcoală ü.zip"
        "D:\\Rapoarte\\\xE6\x97\xA5\xE6\x9C\xAC",  // Japanese
        "with \"quotes\" and \\\\ slashes",
        "",
        "\xF0\x9F\x93\x81 folder",  // outside the basic plane: two UTF-16 units on Windows
    };
    const auto program = std::filesystem::path(TARVENIX_BINARY_DIR) / "tests/platform" /
                         (std::string("print_arguments") + test::FAKE_TOOL_SUFFIX);
    std::vector<std::string> command = {program.string()};
    command.insert(command.end(), given.begin(), given.end());
    const TimedRun run = run_with_time_limit(command, 30000ms);
    ASSERT_EQ(run.outcome, TimedRun::Outcome::finished) << run.error;
    EXPECT_EQ(run.exit_code, 0);
    std::string expected;
    for (const std::string& argument : given) {
        expected += test::to_hex(argument) + "\n";
    }
    std::string output = run.output;
    std::erase(output, '\r');
    EXPECT_EQ(output, expected);
}

#ifndef _WIN32
// Elsewhere the bytes are taken as given, even where they are no UTF-8: a path there is bytes.
TEST(Utf8Arguments, PosixArgumentsAreTheBytesAsGiven) {
    std::string program = "tool";
    std::string name = "caf\xE9.txt";  // Latin-1, not UTF-8
    std::string empty;
    char* argv[] = {program.data(), name.data(), empty.data(), nullptr};
    Utf8Arguments arguments(3, argv);
    EXPECT_EQ(arguments.values(), (std::vector<std::string>{"tool", "caf\xE9.txt", ""}));
    ASSERT_EQ(arguments.argc(), 3);
    EXPECT_STREQ(arguments.argv()[1], "caf\xE9.txt");
    EXPECT_EQ(arguments.argv()[3], nullptr);
}
#endif

}  // namespace
}  // namespace tarvenix::platform
