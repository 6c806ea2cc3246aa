/*
 * Checks that console output in an OEM code page or UTF-8 becomes valid UTF-8, and that text goes
 * back out in the console's encoding and line ends. A TextDecoder takes pieces in order through
 * decode(), which holds back an unfinished character for the next piece, and finish() gives what
 * is left. Further tests cover letter classes, the drive list and what the running system reports.
 */
#include "platform/console_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/system_facilities.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tarvenix::platform {
namespace {

TEST(TextDecoder, DecodesTheOemCodePage) {
    TextDecoder decoder("cp850");
    EXPECT_EQ(decoder.decode("pr\xA2xima \xA8S/N?"), "próxima ¿S/N?");
    EXPECT_EQ(decoder.finish(), "");
}

TEST(TextDecoder, KeepsACharacterSplitAcrossPiecesWhole) {
    TextDecoder decoder("utf-8");
    // C3 opens a two-byte character, so it is held back until A1 completes á; E2 82 then waits the
    // same way for AC, which makes €.
    EXPECT_EQ(decoder.decode("comprobar\xC3"), "comprobar");
    EXPECT_EQ(decoder.decode("\xA1 \xE2\x82"), "á ");
    EXPECT_EQ(decoder.decode("\xAC"), "€");
}

TEST(TextDecoder, ReplacesInvalidBytesAndACutOffEnding) {
    TextDecoder decoder("utf-8");
    // The literal is split because b and c are hex digits and would be read as part of the escape
    // before them.
    EXPECT_EQ(decoder.decode("a\xFF"
                             "b\xA2"
                             "c"),
              "a\uFFFDb\uFFFDc");
    EXPECT_EQ(decoder.decode("d\xE2\x82"), "d");
    EXPECT_EQ(decoder.finish(), "\uFFFD");
}

TEST(TextDecoder, Utf16OutputReadInAnOemCodePageKeepsItsZeroBytes) {
    TextDecoder decoder("cp850");
    // The length is explicit since a string built from the bare literal would stop at the first
    // zero byte.
    EXPECT_EQ(decoder.decode(std::string("O\0K\0\r\0\n\0", 8)), std::string("O\0K\0\r\0\n\0", 8));
}

TEST(TextDecoder, UnknownEncodingFallsBackToUtf8) {
    TextDecoder decoder("no-such-encoding");
    EXPECT_EQ(decoder.decode("\xC3\xA1\xFF"), "á\uFFFD");
}

TEST(LenientUtf8, RejectsOverlongSurrogateAndOutOfRangeForms) {
    std::string pending;
    // C0 AF is an overlong slash, ED A0 80 the surrogate U+D800 and F4 90 80 80 the value
    // U+110000. Each bad byte gives its own replacement, hence 2, 3 and 4 of them.
    EXPECT_EQ(decode_utf8_lenient(pending, "\xC0\xAF|\xED\xA0\x80|\xF4\x90\x80\x80", true),
              "\uFFFD\uFFFD|\uFFFD\uFFFD\uFFFD|\uFFFD\uFFFD\uFFFD\uFFFD");
}

TEST(EncodeText, WritesTheConsoleEncodingWithQuestionMarksForTheRest) {
    EXPECT_EQ(encode_text("Sí ñ 中", "cp850"), "S\xA1 \xA4 ?");
    EXPECT_EQ(encode_text("Y\nS\n", "utf-8"), "Y\nS\n");
}

TEST(LineEnds, LineFeedsBecomeThePlatformsLineEnding) {
    EXPECT_EQ(to_platform_line_ends("Y\nS\n"),
              std::string("Y") + std::string(PLATFORM_LINE_END) + "S" + std::string(PLATFORM_LINE_END));
}

TEST(LettersAndDigits, CoverEveryScriptButNotSymbols) {
    for (const char32_t c : {U'a', U'Z', U'7', U'ó', U'Ñ', U'Ж', U'中', U'٣'}) {
        EXPECT_TRUE(is_letter_or_digit(c)) << static_cast<unsigned>(c);
    }
    for (const char32_t c : {U' ', U'=', U'%', U'\uFFFD', U'╔', U'░', U'\0'}) {
        EXPECT_FALSE(is_letter_or_digit(c)) << static_cast<unsigned>(c);
    }
}

TEST(Drives, MaskBitsBecomeLettersInOrder) {
    struct Case {
        std::uint32_t mask;
        std::vector<std::string> drives;
    };
    // Bit 0 is A:, so 0b101 gives A: and C:. A mask with no usable bit falls back to C: rather
    // than to an empty list.
    const Case cases[] = {
        {0b101, {"A:", "C:"}},
        {0, {"C:"}},
        {(1u << 3) | (1u << 25), {"D:", "Z:"}},
        {0xFC000000u, {"C:"}},  // bits above Z: are no drives
    };
    for (const auto& c : cases) {
        EXPECT_EQ(drives_from_mask(c.mask), c.drives) << c.mask;
    }
}

#ifdef _WIN32
// The real calls: the logical-drive mask holds the system drive, and the OEM code page names the encoding.
TEST(RealSystem, WindowsDrivesHoldTheSystemDriveAndTheConsoleUsesTheOemCodePage) {
    const auto& system = system_facilities();
    const char* system_drive = std::getenv("SystemDrive");
    // Stops on null, because building a std::string from a null pointer is undefined.
    ASSERT_NE(system_drive, nullptr);
    EXPECT_THAT(system.available_drives(), ::testing::Contains(std::string(system_drive)));
    EXPECT_EQ(system.console_encoding(), "cp" + std::to_string(::GetOEMCP()));
}
#endif

#ifndef _WIN32
TEST(RealSystem, OtherPlatformsHaveNoAdministratorAndTheHomeRootAsTheirDrive) {
    const auto& system = system_facilities();
    EXPECT_FALSE(system.is_admin());
    EXPECT_EQ(system.available_drives(), std::vector<std::string>{"/"});
    EXPECT_FALSE(system.console_encoding().empty());
}
#endif

}  // namespace
}  // namespace tarvenix::platform
