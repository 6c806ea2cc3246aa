/*
 * Runs commands through the engine's runner against fake tools and checks what the operator sees:
 * the collected output, the logged lines, the exit code and the errors. Environment variables tell
 * a fake what to print, how long to sleep and how to exit, and its own log shows what it received.
 * The runner's path is followed from the administrator check through the start, decoding and line
 * splitting to the answers on standard input and the stop on request. System facts such as the
 * console encoding come from a fake system object, so a test can set them freely.
 */
#include "engine/command_runner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/console_text.h"
#include "platform/utf8_path.h"
#include "support/fake_tool_test.h"
#include "support/hex.h"
#include "support/temp_dir.h"
#include "support/utf16_bytes.h"

namespace tarvenix {
namespace {

using namespace std::chrono_literals;
using test::FakeSystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Progress bars and lines of mostly drawing characters are dropped, text is trimmed and kept. The
// filter for drawing characters starts at 16 characters: the line of 15 is kept, the box-drawing
// line of 16 is not.
TEST(NormalizeCommandLine, CleansOrDropsLines) {
    struct Case {
        std::string line;
        std::string expected;
    };
    // Both strings are 20 characters long and differ by one letter: 7 of 20 (35%) is dropped and 8
    // of 20 (40%) is kept, so the limit lies between the two.
    const std::string twenty_with_7_visible = "abcdefg" + std::string(13, '=');
    const std::string twenty_with_8_visible = "abcdefgh" + std::string(12, '=');
    // The strings with zero bytes need an explicit length, or they would end at the first zero.
    // Zeros are removed before trimming, which is why zeros around a space leave nothing. Trimming
    // also takes the no-break and the ideographic space.
    const Case cases[] = {
        {"  Beginning system scan.  ", "Beginning system scan."},
        {std::string("B\0e\0g\0i\0n\0", 10), "Begin"},
        {std::string("\0\0 \0", 4), ""},
        {"   \t ", ""},
        {"[==========================100.0%==========================]", ""},
        {"[=====   25.0%   =====]", ""},
        {"45%", ""},
        {"Verification 45% complete.", "Verification 45% complete."},
        {"[=====]", "[=====]"},  // no percent sign: not a progress bar
        {twenty_with_7_visible, ""},
        {twenty_with_8_visible, twenty_with_8_visible},
        {"=====#####=====", "=====#####====="},  // 15 characters: kept whatever they are
        {"\u2554\u2550\u2550\u2550\u2557\u2591\u2592\u2593\u2554\u2550\u2550\u2550\u2557\u2591\u2592\u2593",
         ""},
        {"Este volumen se comprobar\uFFFD la pr\uFFFDxima vez",
         "Este volumen se comprobar\uFFFD la pr\uFFFDxima vez"},
        {"\u00A0Espa\u00F1ol\u3000", "Espa\u00F1ol"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(normalize_command_line(c.line), c.expected) << c.line;
    }
}

// The answers have to come from the object passed in. The later tests depend on this when they set
// an encoding or take the administrator rights away.
TEST(PlatformQueries, AnswerThroughTheFacilitiesGiven) {
    FakeSystem system;
    system.admin = true;
    system.drives = {"A:", "C:"};
    system.encoding = "cp437";
    EXPECT_TRUE(is_admin(system));
    EXPECT_THAT(available_drives(system), ElementsAre("A:", "C:"));
    EXPECT_EQ(console_encoding(system), "cp437");
}

// Gives each test its own options, fake system and list of logged lines. A test that puts in its
// own logger fills that list only if its logger does so.
class CommandRunnerTest : public test::FakeToolTest {
protected:
    void SetUp() override {
        FakeToolTest::SetUp();
        options.logger = [this](const std::string& line) { logged.push_back(line); };
    }

    // A fake of one of the system's tools, named by its file. On Windows a bare "sfc" or "chkdsk" is always
    // taken from the system folder, before anything on PATH, so only the full path reaches the fake there.
    static std::string fake(const std::string& tool) {
        return platform::path_to_utf8(test::fake_tool_file(tool));
    }

    // The bytes travel as hex because an environment variable cannot hold a zero byte, and UTF-16
    // output is full of them. The setting stays in place after the call, so a later run of the
    // same fake in that test prints the same bytes.
    CommandResult run_console(const std::string& output_bytes) {
        environment.set("FAKEBIN_OUTPUT_HEX", test::to_hex(output_bytes));
        return run_command_detailed({"fake_console"}, options, system);
    }

    FakeSystem system;
    CommandOptions options;
    std::vector<std::string> logged;
};

TEST_F(CommandRunnerTest, EveryLineEndEndsALineAndBlankLinesNeverAppear) {
    struct Case {
        std::string bytes;
        std::string output;
    };
    // A carriage return alone ends a line, as tools use it to redraw their progress. "\r\n" or a
    // run of line ends therefore never yields an empty line, and a progress bar leaves no trace in
    // the output.
    const Case cases[] = {
        {"abc\r\ndef\r\n", "abc\ndef"},
        {"abc\r\rdef", "abc\ndef"},
        {"abc\n\n\ndef\n", "abc\ndef"},
        {"no line end at the end", "no line end at the end"},
        {"Verification 12% complete.\rVerification 45% complete.\r",
         "Verification 12% complete.\nVerification 45% complete."},
        {"[=====   25.0%   =====]\rDone.\r\n", "Done."},
        {"", ""},
    };
    for (const auto& c : cases) {
        // The list is shared by all cases and would otherwise still hold the lines of the one
        // before.
        logged.clear();
        const auto result = run_console(c.bytes);
        EXPECT_EQ(result.output, c.output) << test::to_hex(c.bytes);
        EXPECT_EQ(result.exit_code, 0);
        // The runner's own lines frame exactly the lines that were collected.
        std::vector<std::string> expected = {"[>] Running: fake_console"};
        // Splits the expected output into the lines the logger must have seen: "abc\ndef" gives
        // "abc" from 0 to 3, then "def" from 4 to the end. Without this check, empty output would
        // add one empty line that the runner never logs.
        if (!c.output.empty()) {
            for (std::size_t start = 0;;) {
                const auto end = c.output.find('\n', start);
                expected.push_back(c.output.substr(start, end - start));
                if (end == std::string::npos) {
                    break;
                }
                start = end + 1;
            }
        }
        expected.push_back("[i] Command finished with exit code: 0");
        EXPECT_EQ(logged, expected) << test::to_hex(c.bytes);
    }
}

TEST_F(CommandRunnerTest, Utf16OutputReadInTheOemCodePageGivesReadableLines) {
    system.encoding = "cp850";
    // The console encoding is cp850 but the tool writes UTF-16, so the bytes themselves must
    // decide. The two spaces inside the first line stay: only the ends of a line are trimmed.
    const auto result = run_command_detailed({fake("sfc"), "/scannow"}, options, system);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.output,
              "Beginning system scan.  This process will take some time.\n"
              "Beginning verification phase of system scan.\n"
              "Verification 1% complete.\nVerification 12% complete.\nVerification 45% complete.\n"
              "Verification 78% complete.\nVerification 100% complete.\n"
              "Windows Resource Protection did not find any integrity violations.");
}

TEST_F(CommandRunnerTest, Utf16OutputIsRecognisedBeforeTheConsoleEncoding) {
    const std::string sentence =
        "Protección de recursos de Windows encontró archivos dañados, pero no pudo corregir algunos de "
        "ellos.";
    // The sentence and a line on standard error (both arrive through the one pipe), as UTF-16.
    using test::utf16_bytes;
    struct Case {
        const char* name;
        std::string output;
        std::string error;
        const char* encoding;
    };
    const std::string le = utf16_bytes(sentence + "\r\n");
    const Case cases[] = {
        {"little endian without a mark, OEM console", le, "", "cp850"},
        {"little endian without a mark, UTF-8 console", le, "", "utf-8"},
        {"little endian with a mark", "\xFF\xFE" + le, "", "cp850"},
        {"big endian with a mark", "\xFE\xFF" + utf16_bytes(sentence + "\r\n", true), "", "cp850"},
        {"standard error in the same pipe", le, utf16_bytes("Error: 0x800f081f\r\n"), "cp850"},
    };
    for (const Case& c : cases) {
        system.encoding = c.encoding;
        // Set for every case, even when there is nothing to print, so that no case inherits the
        // error text of another.
        environment.set("FAKEBIN_ERROR_HEX", test::to_hex(c.error));
        const auto result = run_console(c.output);
        // The error text is expected after the sentence, decoded with the same guess, because the
        // runner reads both streams as one sequence of bytes.
        EXPECT_EQ(result.output, c.error.empty() ? sentence : sentence + "\nError: 0x800f081f") << c.name;
    }

    // The file checker of a Spanish Windows, with and without a byte-order mark.
    environment.set("FAKEBIN_SFC_SCRIPT", "unresolved-es");
    for (const char* bom : {"0", "1"}) {
        environment.set("FAKEBIN_SFC_BOM", bom);
        system.encoding = "cp850";
        const auto checker = run_command_detailed({fake("sfc"), "/scannow"}, options, system);
        EXPECT_EQ(
            checker.output,
            "Iniciando examen del sistema. Este proceso tardará algún tiempo.\n"
            "Iniciando la fase de comprobación del examen del sistema.\n"
            "Comprobación 1% completada.\nComprobación 45% completada.\nComprobación 100% completada.\n" +
                sentence)
            << "mark " << bom;
    }
}

// The counterpart of the UTF-16 tests: these bytes are not UTF-16, so the accented letters come
// out right only if the console encoding is used.
TEST_F(CommandRunnerTest, SpanishOemOutputIsDecodedInTheConsoleEncoding) {
    system.encoding = "cp850";
    environment.set("FAKEBIN_CHKDSK_SCRIPT", "scan-es");
    const auto result = run_command_detailed({fake("chkdsk"), "C:", "/scan"}, options, system);
    EXPECT_THAT(result.output, HasSubstr("Windows examinó el sistema de archivos y no encontró problemas."));
    EXPECT_THAT(result.output,
                HasSubstr("Fase 1: examinando la estructura básica del sistema de archivos..."));
}

TEST_F(CommandRunnerTest, UndecodableBytesBecomeReplacementCharacters) {
    // The two lines show both outcomes. A single undecodable byte costs one letter and the line
    // stays; the line of twenty has no readable character left and is dropped like a line of
    // drawing characters.
    const auto result = run_console("Espa\xA4ol\r\n" + std::string(20, '\xB0') + "\r\n");
    EXPECT_EQ(result.output, "Espa\uFFFDol");
}

TEST_F(CommandRunnerTest, ALineWithoutAnEndIsEndedAtTheLimitBetweenTwoCharacters) {
    struct Case {
        const char* name;
        std::string text;  // one line, printed without a line end in between
    };
    const Case cases[] = {
        {"ASCII", std::string(3 * COMMAND_LINE_LIMIT + 10, 'a')},
        // Two bytes a letter and an odd limit position: a piece never ends inside one.
        {"two-byte letters",
         [] {
             // The single-byte start puts every two-byte letter at an odd offset, so a cut at an
             // even offset would fall inside a letter.
             std::string text = "x";
             for (std::size_t i = 0; i < COMMAND_LINE_LIMIT; ++i) {
                 text += "\u00e9";
             }
             return text;
         }()},
    };
    for (const auto& c : cases) {
        logged.clear();
        const auto result = run_console(c.text + "\r\nnext\r\n");
        // The least that can be there: the running line, two pieces, "next" and the exit line. It
        // also keeps the index from the end, used further down, within the list.
        ASSERT_GE(logged.size(), 5u) << c.name;
        std::string joined;
        std::string output;
        // Walks over the pieces only, leaving out the running line in front and "next" and the
        // exit line at the end.
        for (std::size_t i = 1; i + 2 < logged.size(); ++i) {
            EXPECT_LE(logged[i].size(), COMMAND_LINE_LIMIT) << c.name;
            // Half a letter is not valid UTF-8 and would be changed by the conversion for display;
            // a piece cut between letters comes back as it was.
            EXPECT_EQ(platform::utf8_for_display(logged[i]), logged[i])
                << c.name << ": split inside a letter";
            // Joined without anything in between, the pieces must give the original text, so no
            // byte is lost or doubled at a cut. In the collected output each piece is a line of
            // its own.
            joined += logged[i];
            output += logged[i] + "\n";
        }
        EXPECT_EQ(joined, c.text) << c.name;
        EXPECT_EQ(logged[logged.size() - 2], "next") << c.name;
        EXPECT_EQ(result.output, output + "next") << c.name;
    }
}

TEST_F(CommandRunnerTest, ExitCodeIsPassedOn) {
    environment.set("FAKEBIN_FAKE_CONSOLE_EXIT", "87");
    const auto result = run_console("Error: 87\r\n");
    EXPECT_EQ(result.exit_code, 87);
    EXPECT_EQ(logged.back(), "[i] Command finished with exit code: 87");
    // The short form returns the exit code alone. It runs the fake again with the output and exit
    // code set above; a code other than 0 is passed on and is not an exception.
    EXPECT_EQ(run_command({"fake_console"}, options, system), 87);
}

TEST_F(CommandRunnerTest, RefusesAnAdministratorStepWithoutRightsAndStartsNothing) {
    system.admin = false;
    options.require_admin = true;
    // A refusal is an ordinary result with exit code 1, not an exception. It comes before the
    // running line, and the empty log of the fakes shows that no process was started.
    const auto result = run_command_detailed({"fake_console"}, options, system);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.output, "This step requires Administrator privileges.");
    EXPECT_THAT(logged, ElementsAre("[-] This step requires Administrator privileges.",
                                    "    Run PowerShell or CMD as Administrator and try again."));
    EXPECT_TRUE(fake_log().empty());
}

TEST_F(CommandRunnerTest, AProgramThatCannotStartIsAnErrorAfterTheRunningLine) {
    // The administrator check has to pass here, so that the failure comes from the start itself.
    // The running line is logged before the start is tried, and no exit line follows because there
    // is no exit code.
    options.require_admin = true;
    EXPECT_THROW(run_command_detailed({"tarvenix-no-such-tool", "/x"}, options, system),
                 platform::ProcessStartError);
    EXPECT_THAT(logged, ElementsAre("[>] Running: tarvenix-no-such-tool /x"));
}

TEST_F(CommandRunnerTest, InputIsWrittenWithPlatformLineEndAndConsoleEncoding) {
    system.encoding = "cp850";
    environment.set("FAKEBIN_READ_STDIN", "1");
    options.stdin_text = "Y\nS\u00ED\n";
    run_command_detailed({"fake_console"}, options, system);
    const std::string end(platform::PLATFORM_LINE_END);
    // Each "\n" becomes the platform's line end and the accented letter the single cp850 byte A1.
    // Where the line end is a bare newline, the child receives the bytes 59 0A 53 A1 0A.
    EXPECT_THAT(fake_log(), ::testing::Contains("stdin-hex " + test::to_hex("Y" + end + "S\xA1" + end)));
}

TEST_F(CommandRunnerTest, CancellingWhileTheChildRunsStopsItAndLogsTheStopLineOnce) {
    environment.set("FAKEBIN_FAKE_CONSOLE_SLEEP_MS", "20000");
    bool first_line_seen = false;
    // The logger sets the flag that the cancel callback reads, so the stop is requested only once
    // output has arrived and the child is surely running. The line ends in a bare "\r" and must be
    // delivered while the child still sleeps.
    options.logger = [&](const std::string& line) {
        logged.push_back(line);
        first_line_seen = first_line_seen || line == "first line";
    };
    options.cancel_callback = [&] { return first_line_seen; };
    environment.set("FAKEBIN_OUTPUT_HEX", test::to_hex("first line\r"));
    const auto start = std::chrono::steady_clock::now();
    try {
        run_command_detailed({"fake_console"}, options, system);
        FAIL() << "the run was not cancelled";
    } catch (const ScanCancelledError& error) {
        EXPECT_STREQ(error.what(), "The operation was stopped by the user.");
    }
    // Terminated at once: well within the 5 s grace, let alone the child's 20 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
    // The list is exact: the stop line appears once, and a cancelled run logs no exit line.
    EXPECT_THAT(logged, ElementsAre("[>] Running: fake_console", "first line",
                                    "[!] Stop requested. Attempting to stop the current command..."));
}

TEST_F(CommandRunnerTest, AChildThatIgnoresTheStopIsKilledAfterTheGrace) {
    environment.set("FAKEBIN_FAKE_CONSOLE_SLEEP_MS", "20000");
    environment.set("FAKEBIN_IGNORE_TERM", "1");
    bool first_line_seen = false;
    options.logger = [&](const std::string& line) { first_line_seen = first_line_seen || line == "ready"; };
    options.cancel_callback = [&] { return first_line_seen; };
    // The usual grace of 5 s would already break the 4 s limit below. With 300 ms the run can end
    // in time only if the kill follows soon after the ignored request.
    options.stop_grace = 300ms;
    environment.set("FAKEBIN_OUTPUT_HEX", test::to_hex("ready\n"));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(run_command_detailed({"fake_console"}, options, system), ScanCancelledError);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
}

TEST_F(CommandRunnerTest, CancellingAfterTheChildExitedRaisesWithoutTheStopLine) {
    environment.set("FAKEBIN_OUTPUT_HEX", test::to_hex("undrained output\r\n"));
    auto child = platform::Process::start({"fake_console"});
    // Waiting before anything is read works only because the output is small enough for the pipe;
    // with more, the child would block on writing and never exit. The callback asks to cancel from
    // its first call, so neither the waiting output nor a stop line is logged.
    child.wait();
    EXPECT_THROW(stream_process_output(child, options.logger, [] { return true; }), ScanCancelledError);
    EXPECT_TRUE(logged.empty());
}

TEST_F(CommandRunnerTest, StreamWithoutAnOutputPipeIsEmpty) {
    auto child = platform::Process::start({"fake_console"});
    char buffer[64];
    // Reads the output away until a read brings no data, so the stream function finds nothing
    // left. It must then return an empty text and not wait or fail.
    while (child.read_output(buffer, sizeof buffer, 5000ms).status == platform::ReadStatus::data) {
    }
    child.wait();
    EXPECT_EQ(stream_process_output(child, options.logger), "");
}

TEST_F(CommandRunnerTest, ResponderAnswersTheQuestionOnTheUnfinishedLine) {
    environment.set("FAKEBIN_CHKDSK_SCRIPT", "in-use-en");
    std::vector<std::string> asked;
    // The question has no line end, so it never reaches the logger as a line while the child
    // waits; the responder gets the recent text instead. The text is copied for the checks after
    // the run, and the size check shows that one question is put to the responder once.
    options.prompt_responder = [&](std::string_view recent) {
        asked.emplace_back(recent);
        return std::optional<std::string>("Y");
    };
    const auto result = run_command_detailed({fake("chkdsk"), "C:", "/F"}, options, system);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_THAT(asked[0], HasSubstr("Would you like to schedule this volume to be checked the next time the "
                                    "system restarts? (Y/N)"));
    EXPECT_THAT(fake_log(), ::testing::Contains("answer [Y]"));
    EXPECT_THAT(result.output, HasSubstr("This volume will be checked the next time the system restarts."));
}

TEST_F(CommandRunnerTest, AnUnansweredQuestionGetsTheEndOfInputAfterSilence) {
    environment.set("FAKEBIN_CHKDSK_SCRIPT", "in-use-en");
    // An empty optional means there is no answer. The child would wait for input and the runner
    // for output, so after 200 ms of silence the runner closes the input; the fake then logs the
    // end of input and exits by itself with 0.
    options.prompt_responder = [](std::string_view) { return std::optional<std::string>(); };
    options.prompt_silence_limit = 200ms;
    const auto start = std::chrono::steady_clock::now();
    const auto result = run_command_detailed({fake("chkdsk"), "C:", "/F"}, options, system);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_THAT(fake_log(), ::testing::Contains("answer <eof>"));
    EXPECT_EQ(result.exit_code, 0);
}

}  // namespace
}  // namespace tarvenix
