#include "engine/utf8_validator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <iterator>
#include <random>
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

// Failure messages name the case rather than dumping its bytes.
void PrintTo(const Utf8Case& c, std::ostream* out) {
    *out << c.label;
}

class Utf8Validation : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Validation, WholeBuffer) {
    EXPECT_EQ(is_valid_utf8(GetParam().bytes), GetParam().valid);
}

// A sequence split between two blocks must never be judged on its first half alone.
TEST_P(Utf8Validation, SameAnswerForEverySplit) {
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

// Long text goes through the vector path in 64-byte steps: each case must give the same answer wherever it
// falls against those steps, with ASCII around it or at the very end of the text.
TEST_P(Utf8Validation, SameAnswerAtEveryOffset) {
    const std::string& bytes = GetParam().bytes;
    for (std::size_t before = 0; before <= 130; ++before) {
        for (std::size_t after : {0, 1, 3, 63, 64, 65, 200}) {
            const std::string text = repeat('a', before) + bytes + repeat('z', after);
            ASSERT_EQ(is_valid_utf8(text), GetParam().valid) << before << " before, " << after << " after";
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

// Random mixtures of valid characters, ASCII runs and the bytes at the edges of every rule, checked against
// the portable validator, whole and fed in random pieces. Catches a vector path that misses or invents a
// fault, including faults that straddle its 32- and 64-byte steps.
TEST(Utf8Validation, VectorPathAgreesWithPortablePath) {
    // Lead bytes at the edges of every rule, and continuation bytes at the edges of every second-byte range:
    // a lead and zero to four of these make valid, overlong, surrogate, too large, cut and overrun sequences.
    const unsigned char leads[] = {0x80, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED,
                                   0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF, 0x00, 0x7F};
    const unsigned char continuations[] = {0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF};
    const char* characters[] = {"\xC3\xA9",     "\xE2\x82\xAC",     "\xF0\x9F\x98\x80", "\xED\x9F\xBF",
                                "\xEF\xBF\xBF", "\xF4\x8F\xBF\xBF", "\xC8\x99"};
    std::mt19937 random(12345);
    int invalid = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const std::size_t length = 64 + random() % 300;
        const unsigned fault_rate = 1 + random() % 64;  // from nearly every piece to almost never
        while (text.size() < length) {
            const unsigned pick = random() % 10;
            if (pick < 5) {
                text += repeat('a' + static_cast<char>(random() % 26), 1 + random() % 40);
            } else if (random() % fault_rate != 0) {
                text += characters[random() % std::size(characters)];
            } else {
                text += static_cast<char>(leads[random() % std::size(leads)]);
                for (unsigned n = random() % 5; n > 0; --n) {
                    text += static_cast<char>(continuations[random() % std::size(continuations)]);
                }
            }
        }
        const bool expected = utf8_detail::is_valid_utf8_scalar(text);
        invalid += expected ? 0 : 1;
        ASSERT_EQ(is_valid_utf8(text), expected) << "round " << round;
        Utf8Validator validator;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t piece = std::min<std::size_t>(text.size() - at, random() % 150);
            validator.feed(std::string_view(text).substr(at, piece));
            at += piece;
        }
        ASSERT_EQ(validator.finish(), expected) << "round " << round << " in pieces";
    }
    // Both answers must be well represented for the comparison to mean anything.
    EXPECT_GT(invalid, 2000);
    EXPECT_LT(invalid, 18000);
    if (!utf8_detail::vector_path_available()) {
        std::cout
            << "[ note ] no vector path on this processor; the portable path was compared with itself\n";
    }
}

}  // namespace
}  // namespace tarvenix
