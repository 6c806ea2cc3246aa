/*
 * Prepares a script for PowerShell's -EncodedCommand in two steps: strict UTF-8 decoding into
 * UTF-16LE bytes, then Base64 over those bytes. Invalid input stops the first step with an empty
 * optional, which encoded_command passes on without encoding anything. The Base64 step accepts any
 * bytes and cannot reject its input.
 */
#include "systools/encoded_command.h"

#include <cstdint>

namespace tarvenix::systools {

namespace {

// The low byte goes first, as little-endian order asks: 0x0041 is written as 41 00.
void append_unit(std::string& out, std::uint16_t unit) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
}

}  // namespace

std::optional<std::string> utf8_to_utf16le(std::string_view utf8) {
    std::string out;
    // Two bytes out for each byte in is the upper bound: one-byte characters reach it, and
    // four-byte ones give just four bytes.
    out.reserve(utf8.size() * 2);
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        char32_t code = 0;
        std::size_t length = 0;
        char32_t minimum = 0;
        if (lead < 0x80) {
            code = lead;
            length = 1;
        } else if ((lead & 0xE0) == 0xC0) {
            code = lead & 0x1F;
            length = 2;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            code = lead & 0x0F;
            length = 3;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            code = lead & 0x07;
            length = 4;
            minimum = 0x10000;
        } else {
            // A continuation byte in lead position, or F8 and above.
            return std::nullopt;
        }
        if (i + length > utf8.size()) {
            return std::nullopt;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80) {
                return std::nullopt;
            }
            code = (code << 6) | (next & 0x3F);
        }
        // minimum catches overlong forms: C0 80 decodes to 0, below 0x80. The upper bound is
        // needed because four bytes can hold values up to 0x1FFFFF.
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return std::nullopt;
        }
        if (code >= 0x10000) {
            // U+1F600 has offset 0xF600; its upper ten bits give D83D and its lower ten DE00.
            const char32_t offset = code - 0x10000;
            append_unit(out, static_cast<std::uint16_t>(0xD800 + (offset >> 10)));
            append_unit(out, static_cast<std::uint16_t>(0xDC00 + (offset & 0x3FF)));
        } else {
            append_unit(out, static_cast<std::uint16_t>(code));
        }
        i += length;
    }
    return out;
}

std::string base64_encode(std::string_view bytes) {
    static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The casts to unsigned char matter: a negative char would be sign-extended and overwrite
        // the bits of its neighbours. "Man" gives "TWFu".
        const std::uint32_t group = (static_cast<unsigned char>(bytes[i]) << 16) |
                                    (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                                    static_cast<unsigned char>(bytes[i + 2]);
        out += ALPHABET[(group >> 18) & 63];
        out += ALPHABET[(group >> 12) & 63];
        out += ALPHABET[(group >> 6) & 63];
        out += ALPHABET[group & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // One or two bytes are left, and the unused low bits stay 0. "M" gives "TQ==" and "Ma"
        // gives "TWE=".
        std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) {
            group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        }
        out += ALPHABET[(group >> 18) & 63];
        out += ALPHABET[(group >> 12) & 63];
        out += rest == 2 ? ALPHABET[(group >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::string> encoded_command(std::string_view script) {
    // The script "A" becomes the bytes 41 00 and then "QQA=".
    const auto utf16 = utf8_to_utf16le(script);
    if (!utf16) {
        return std::nullopt;
    }
    return base64_encode(*utf16);
}

}  // namespace tarvenix::systools
