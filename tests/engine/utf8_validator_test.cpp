#include "engine/utf8_validator.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvenix {
namespace {

struct Utf8Case {
    const char* label;
    std::string bytes;
    bool valid;
};

std::string repeat(char c, std::size_t n) {
    return std::string(n, c);
}

const Utf8Case CASES[] = {
    {"empty", "", true},
    {"ascii", "plain ascii text\r\n", true},
    {"zero bytes", std::string("a\0b\0", 4), true},
    {"bom then text", "\xEF\xBB\xBFhello", true},
    {"two-byte", "caf\xC3\xA9", true},
    {"three-byte", "\xE2\x82\xAC 5", true},
    {"four-byte", "\xF0\x9F\x98\x80", true},
    {"highest code point", "\xF4\x8F\xBF\xBF", true},
    {"last before surrogates", "\xED\x9F\xBF", true},
    {"first after surrogates", "\xEE\x80\x80", true},
    {"overlong slash C0", "\xC0\xAF", false},
    {"overlong two-byte C1", "\xC1\xBF", false},
    {"overlong three-byte", "\xE0\x80\xAF", false},
    {"overlong four-byte", "\xF0\x80\x80\xAF", false},
    {"encoded high surrogate", "\xED\xA0\x80", false},
    {"encoded low surrogate", "\xED\xBF\xBF", false},
    {"above U+10FFFF", "\xF4\x90\x80\x80", false},
    {"lead F5", "\xF5\x80\x80\x80", false},
    {"byte FF", "ok\xFF", false},
    {"stray continuation", "a\x80z", false},
    {"lead followed by ascii", "\xC3(", false},
    {"cut at end two-byte", "abc\xC3", false},
    {"cut at end four-byte", "abc\xF0\x9F\x98", false},
    {"utf-16le with bom", "\xFF\xFEh\0i\0", false},
    {"long ascii then invalid", repeat('x', 100) + "\xC0\x80" + repeat('y', 40), false},
    {"long ascii then valid", repeat('x', 77) + "\xC3\xA9" + repeat('y', 70), true},
};

class Utf8Validation : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Validation, WholeBuffer) {
    EXPECT_EQ(is_valid_utf8(GetParam().bytes), GetParam().valid);
}

// A sequence split between two blocks must never be judged on its first half alone.
TEST_P(Utf8Validation, SameAnswerForEverySplitIntoBlocks) {
    const std::string& bytes = GetParam().bytes;
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        for (std::size_t second = cut; second <= bytes.size(); ++second) {
            Utf8Validator validator;
            validator.feed(std::string_view(bytes).substr(0, cut));
            validator.feed(std::string_view(bytes).substr(cut, second - cut));
            validator.feed(std::string_view(bytes).substr(second));
            ASSERT_EQ(validator.finish(), GetParam().valid) << "cuts at " << cut << " and " << second;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Utf8Validation, ::testing::ValuesIn(CASES), [](const auto& info) {
    std::string name = info.param.label;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
});

// Every code point must pass when encoded correctly, and no validator shortcut may skip one.
TEST(Utf8Validation, AcceptsEveryScalarValue) {
    std::string text;
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            continue;
        }
        if (cp < 0x80) {
            text += static_cast<char>(cp);
        } else if (cp < 0x800) {
            text += static_cast<char>(0xC0 | (cp >> 6));
            text += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            text += static_cast<char>(0xE0 | (cp >> 12));
            text += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | (cp >> 18));
            text += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            text += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    EXPECT_TRUE(is_valid_utf8(text));
}

}  // namespace
}  // namespace tarvenix
