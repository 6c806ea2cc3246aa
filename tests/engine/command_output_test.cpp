/*
 * Checks how raw output bytes of a child process become UTF-8 text when nothing says whether they
 * are UTF-16 or in the console's encoding. The tests go from the inside out: the guess on a first
 * block, the UTF-16 decoder alone, then the decoder that holds bytes back until a guess is
 * possible and decodes from there. Much of the input is fed one byte at a time, because a pipe may
 * cut the output anywhere, even inside a character.
 */
#include "engine/command_output.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/utf16_bytes.h"

namespace tarvenix {
namespace {

using test::utf16_bytes;

// The accented letters take two bytes in UTF-8 but a single unit in UTF-16, where the high byte of
// every character here is zero. One text can thus serve as input for both encodings and as the
// expected result.
const std::string SPANISH =
    "Protección de recursos de Windows encontró archivos dañados, pero no pudo corregir algunos de "
    "ellos.\r\n";

TEST(CommandOutputEncoding, JudgesTheFirstBlockOfARun) {
    struct Case {
        const char* name;
        std::string bytes;
        bool complete;
        std::optional<OutputEncodingGuess> expected;
    };
    using E = OutputEncoding;
    const auto guess = [](E encoding, std::size_t bom = 0) {
        return std::optional<OutputEncodingGuess>(OutputEncodingGuess{encoding, bom});
    };
    // The single zero sits at an odd offset, where little-endian UTF-16 has the high byte of a
    // unit. One such zero among 40 bytes must not be enough to choose UTF-16.
    std::string binary(40, '\x01');
    binary[7] = '\0';
    // The ASCII part fills the whole sample, so the UTF-16 after it must not change the guess.
    const std::string ascii_then_utf16 = std::string(OUTPUT_SAMPLE_BYTES, 'a') + utf16_bytes(SPANISH);
    // The flag says whether the output has ended. While it is false, a short start gives no guess:
    // the 10 bytes of "Begin" in UTF-16 are still too few. Once it is true there is always an
    // answer: two units ("\r\n") are enough for UTF-16, one ("Y") falls back to the console.
    const Case cases[] = {
        {"UTF-16LE without a mark", utf16_bytes(SPANISH), false, guess(E::utf16le)},
        {"UTF-16LE with a mark", "\xFF\xFE" + utf16_bytes(SPANISH), false, guess(E::utf16le, 2)},
        {"UTF-16BE with a mark", "\xFE\xFF" + utf16_bytes(SPANISH, true), false, guess(E::utf16be, 2)},
        {"the mark alone decides at once", "\xFF\xFE", false, guess(E::utf16le, 2)},
        {"UTF-16LE line ends of the first line", utf16_bytes("\r\n"), true, guess(E::utf16le)},
        {"plain ASCII", "Windows has scanned the file system and found no problems.\r\n", false,
         guess(E::console)},
        {"code page 850", "Windows examin\xA2 el sistema de archivos y no encontr\xA2 problemas.\r\n", false,
         guess(E::console)},
        {"UTF-8 Spanish", SPANISH, false, guess(E::console)},
        {"one zero in binary-ish output", binary, false, guess(E::console)},
        {"zeros only", std::string(40, '\0'), false, guess(E::console)},
        {"UTF-16LE with an odd byte count", utf16_bytes("Verification 45% complete.") + "V", true,
         guess(E::utf16le)},
        {"ASCII with an odd byte count", "abcde", true, guess(E::console)},
        {"only the first block counts", ascii_then_utf16, false, guess(E::console)},
        {"empty, ended", "", true, guess(E::console)},
        {"empty, still running", "", false, std::nullopt},
        {"a few bytes, still running", utf16_bytes("Begin"), false, std::nullopt},
        {"the first byte of a mark, still running", "\xFF", false, std::nullopt},
        {"one unit, ended", utf16_bytes("Y"), true, guess(E::console)},
    };
    for (const Case& c : cases) {
        const auto actual = detect_output_encoding(c.bytes, c.complete);
        // Has to stop the test on a mismatch, since the checks below read the expected guess
        // whenever there is an actual one.
        ASSERT_EQ(actual.has_value(), c.expected.has_value()) << c.name;
        if (actual) {
            EXPECT_EQ(actual->encoding, c.expected->encoding) << c.name;
            EXPECT_EQ(actual->bom_size, c.expected->bom_size) << c.name;
        }
    }
}

TEST(Utf16Decoder, DecodesPiecesAndReplacesWhatIsNotText) {
    struct Case {
        const char* name;
        std::string bytes;
        bool big_endian;
        std::string expected;
    };
    // The lengths are given because a zero byte would end a plain literal. The pair is the units
    // D83D and DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A broken pair costs one replacement
    // character and the letter after it survives.
    const Case cases[] = {
        {"Spanish, little endian", utf16_bytes(SPANISH), false, SPANISH},
        {"Spanish, big endian", utf16_bytes(SPANISH, true), true, SPANISH},
        {"a surrogate pair", std::string("\x3D\xD8\x00\xDE", 4), false, "\U0001F600"},
        {"a high surrogate before a letter", std::string("\x3D\xD8\x41\x00", 4), false, "\uFFFDA"},
        {"a lone low surrogate", std::string("\x00\xDE\x41\x00", 4), false, "\uFFFDA"},
        {"a high surrogate at the end", std::string("\x41\x00\x3D\xD8", 4), false, "A\uFFFD"},
        {"a lone last byte", std::string("\x41\x00\x42", 3), false, "A\uFFFD"},
        {"nothing", "", false, ""},
    };
    for (const Case& c : cases) {
        // Whole, then one byte at a time: the result is the same.
        Utf16Decoder whole(c.big_endian);
        std::string all = whole.decode(c.bytes);
        // A lone byte or a high surrogate at the end can still be completed by later input, so
        // only finish may turn it into a replacement character.
        all += whole.finish();
        EXPECT_EQ(all, c.expected) << c.name;
        Utf16Decoder pieces(c.big_endian);
        std::string text;
        for (const char byte : c.bytes) {
            text += pieces.decode(std::string_view(&byte, 1));
        }
        EXPECT_EQ(text + pieces.finish(), c.expected) << c.name;
    }
}

TEST(CommandOutputDecoder, HoldsTheFirstBytesBackOnlyUntilItCanTell) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string console_encoding;
        std::string expected;
        OutputEncoding encoding;
    };
    const Case cases[] = {
        {"UTF-16LE in an OEM console", utf16_bytes(SPANISH), "cp850", SPANISH, OutputEncoding::utf16le},
        {"the mark is not text", "\xFF\xFE" + utf16_bytes(SPANISH), "utf-8", SPANISH,
         OutputEncoding::utf16le},
        {"big endian with its mark", "\xFE\xFF" + utf16_bytes(SPANISH, true), "cp850", SPANISH,
         OutputEncoding::utf16be},
        {"code page 850", "Espa\xA4ol\r\n", "cp850", "Español\r\n", OutputEncoding::console},
        {"UTF-8", SPANISH, "utf-8", SPANISH, OutputEncoding::console},
    };
    for (const Case& c : cases) {
        CommandOutputDecoder decoder(c.console_encoding);
        std::string text;
        // Single bytes also split the mark and the two-byte letters of UTF-8, so the decoder has
        // to carry both over from call to call.
        for (const char byte : c.bytes) {
            text += decoder.decode(std::string_view(&byte, 1));
        }
        text += decoder.finish();
        EXPECT_EQ(text, c.expected) << c.name;
        EXPECT_EQ(decoder.encoding(), c.encoding) << c.name;
    }
}

TEST(CommandOutputDecoder, AQuietChildHasItsFirstBytesDecidedAtOnce) {
    // A question of a few characters, then silence: it must reach the responder before the child ends.
    CommandOutputDecoder decoder("cp850");
    // Twelve bytes are too few to decide on, so decode returns nothing and keeps them. settle then
    // forces the decision and hands the kept text out; after that, decode returns new text
    // directly.
    EXPECT_EQ(decoder.decode(utf16_bytes("(S/N) ")), "");
    EXPECT_EQ(decoder.settle(), "(S/N) ");
    EXPECT_EQ(decoder.encoding(), OutputEncoding::utf16le);
    EXPECT_EQ(decoder.decode(utf16_bytes("S\r\n")), "S\r\n");

    // One unit says nothing yet: it waits for more instead of fixing the encoding on it.
    CommandOutputDecoder short_start("cp850");
    // The 2 bytes stay held through settle and are not lost: with the 12 that follow they make the
    // 14 that the next settle decides on, and the text starts with this "\r".
    EXPECT_EQ(short_start.decode(utf16_bytes("\r")), "");
    EXPECT_EQ(short_start.settle(), "");
    EXPECT_FALSE(short_start.encoding().has_value());
    EXPECT_EQ(short_start.decode(utf16_bytes("\nBegin")), "");
    EXPECT_EQ(short_start.settle(), "\r\nBegin");
    EXPECT_EQ(short_start.encoding(), OutputEncoding::utf16le);

    CommandOutputDecoder silent("utf-8");
    EXPECT_EQ(silent.settle(), "");
    EXPECT_EQ(silent.finish(), "");
}

}  // namespace
}  // namespace tarvenix
