/*
 * Makes outside text fit to show on one line, and turns code page 437 bytes into UTF-8. The first
 * path makes the encoding valid, then walks the bytes and swaps controls and line separators for
 * visible escapes; the second looks each high byte up in a table and encodes the code point found.
 * Decoding leaves control characters as they are, so a decoded name still needs the escaping
 * before it goes on a log line.
 */
#include "engine/display_text.h"

#include <cstdint>

#include "platform/utf8_path.h"

namespace tarvenix {

namespace {

constexpr char HEX[] = "0123456789ABCDEF";

// Has no four-byte form: values must stay within U+FFFF, which the 16-bit table entries do. U+00E9
// takes the two-byte branch and gives C3 A9; U+2502 takes the three-byte branch and gives E2 94
// 82.
void append_utf8(std::string& out, std::uint32_t value) {
    if (value < 0x80) {
        out += static_cast<char>(value);
    } else if (value < 0x800) {
        out += static_cast<char>(0xC0 | (value >> 6));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (value >> 12));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    }
}

// Code page 437 from 0x80 to 0xFF. The bytes below 0x80 are ASCII, as the ZIP format's readers take them
// (the glyphs the original page shows for control bytes are not used in names).
constexpr std::uint16_t CP437_HIGH[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

}  // namespace

std::string line_text(std::string_view text) {
    // Must come before the byte tests below: in valid UTF-8, C2 and E2 occur only as lead bytes,
    // so a match cannot start in the middle of another character.
    const std::string valid = platform::utf8_for_display(text);
    std::string out;
    out.reserve(valid.size());
    for (std::size_t at = 0; at < valid.size(); ++at) {
        const auto c = static_cast<unsigned char>(valid[at]);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if ((c < 0x20 && c != '\t') || c == 0x7F) {
            out += "\\x";
            out += HEX[c >> 4];
            out += HEX[c & 0xF];
        } else if (c == 0xC2 && at + 1 < valid.size() && static_cast<unsigned char>(valid[at + 1]) >= 0x80 &&
                   static_cast<unsigned char>(valid[at + 1]) <= 0x9F) {
            // C1 controls U+0080 to U+009F (NEL among them)
            const auto value = static_cast<unsigned char>(valid[at + 1]);
            out += "\\u00";
            out += HEX[value >> 4];
            out += HEX[value & 0xF];
            ++at;
        } else if (c == 0xE2 && at + 2 < valid.size() && static_cast<unsigned char>(valid[at + 1]) == 0x80 &&
                   (static_cast<unsigned char>(valid[at + 2]) == 0xA8 ||
                    static_cast<unsigned char>(valid[at + 2]) == 0xA9)) {
            out += static_cast<unsigned char>(valid[at + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            // Together with the loop's own step this consumes all three bytes of the separator.
            at += 2;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string decode_cp437(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char byte : bytes) {
        // Where char is signed, a high byte would be negative without this cast and pass the ASCII
        // test. Byte 0x82 reads table entry 2, U+00E9.
        const auto c = static_cast<unsigned char>(byte);
        append_utf8(out, c < 0x80 ? c : CP437_HIGH[c - 0x80]);
    }
    return out;
}

}  // namespace tarvenix
