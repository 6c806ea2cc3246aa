#include "platform/ascii_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvenix::platform {
namespace {

// Only ASCII letters change case: the bytes of UTF-8 sequences ("Ş", "ı", "É") pass through as they were,
// whatever the locale, so a lowered text is still valid UTF-8 and still says the same.
TEST(AsciiText, CaseChangesOnlyAsciiLetters) {
    struct Case {
        std::string text;
        std::string lower;
        std::string upper;
    };
    const Case cases[] = {
        {"", "", ""},
        {"Established TCP 80", "established tcp 80", "ESTABLISHED TCP 80"},
        {"\xC5\x9E"
         "COAL\xC4\x82 \xC3\x89t\xC3\xA9",
         "\xC5\x9E"
         "coal\xC4\x82 \xC3\x89t\xC3\xA9",
         "\xC5\x9E"
         "COAL\xC4\x82 \xC3\x89T\xC3\xA9"},
        {"@[`{", "@[`{", "@[`{"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lower_ascii(c.text), c.lower) << c.text;
        EXPECT_EQ(upper_ascii(c.text), c.upper) << c.text;
    }
}

// The default set is all six ASCII white-space characters; a caller may name a narrower set, and then
// the others stay.
TEST(AsciiText, TrimRemovesTheNamedSpaceAtBothEndsOnly) {
    struct Case {
        std::string text;
        std::string_view space;
        std::string trimmed;
    };
    const Case cases[] = {
        {"  a b\t\r\n", ASCII_SPACE, "a b"},
        {"\f\va\v\f", ASCII_SPACE, "a"},
        {"\f a \v", " \t\r\n", "\f a \v"},
        {" \t\r\n", ASCII_SPACE, ""},
        {"", ASCII_SPACE, ""},
        {"\xC2\xA0x\xC2\xA0", ASCII_SPACE, "\xC2\xA0x\xC2\xA0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trim_view(c.text, c.space), c.trimmed) << c.text;
        EXPECT_EQ(trimmed(c.text, c.space), c.trimmed) << c.text;
    }
}

TEST(AsciiText, JoinPutsTheSeparatorBetweenEveryPairEmptyPartsIncluded) {
    EXPECT_EQ(join({}, ", "), "");
    EXPECT_EQ(join({"a"}, ", "), "a");
    EXPECT_EQ(join({"a", "", "b"}, ", "), "a, , b");
    EXPECT_EQ(join({"", "b"}, "\n"), "\nb");
}

}  // namespace
}  // namespace tarvenix::platform
