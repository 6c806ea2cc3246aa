/*
 * Checks the function that turns a text into one printable line. Line breaks, control characters
 * and the Unicode line separators must come back as visible escapes, while backslashes, accented
 * letters, emoji and malformed or cut-off UTF-8 pass through unchanged.
 */
#include <gtest/gtest.h>

#include <string>

#include "cli/console_line.h"

namespace tarvenix {
namespace {

TEST(ConsoleLine, ShowsLineBreaksAndControlsAsEscapes) {
    struct Case {
        std::string text;
        std::string line;
    };
    // The NUL case gives its length, 5, because a string built from the bare literal would end at
    // the NUL.
    const Case cases[] = {
        {"", ""},
        {"C:\\Users\\ana\\Desktop", "C:\\Users\\ana\\Desktop"},
        {"a\nb\r\nc\td", "a\\nb\\r\\nc\\td"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"\x1b[31mred\x7f", "\\x1B[31mred\\x7F"},
        {"next\xc2\x85line", "next\\u0085line"},
        {"sep\xe2\x80\xa8par\xe2\x80\xa9", "sep\\u2028par\\u2029"},
        {"caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x93\x81", "caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x93\x81"},
        {"bad\xff\xc2", "bad\xff\xc2"},
        {"end\xe2\x80", "end\xe2\x80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cli::console_line(c.text), c.line) << c.line;
    }
}

}  // namespace
}  // namespace tarvenix
