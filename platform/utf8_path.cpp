/*
 * Converts between paths and UTF-8 text, and makes arbitrary bytes printable. For display, the
 * bytes are walked one sequence at a time: valid_sequence measures what starts at the current
 * position, and utf8_for_display copies that many bytes or escapes a single one.
 */
#include "platform/utf8_path.h"

namespace tarvenix::platform {

std::string path_to_utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::filesystem::path path_from_utf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

namespace {

// Length of the valid UTF-8 sequence at `at` (strict: no overlong forms, surrogates or values above
// U+10FFFF), or 0 when the byte there does not start one.
std::size_t valid_sequence(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // C0 and C1 could only start overlong forms of ASCII, so two-byte leads begin at C2.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // Only the second byte has a narrowed range. After E0 it starts at A0, which shuts out
        // overlong forms; after ED it ends at 9F, which shuts out surrogates (ED A0 80 would be
        // U+D800).
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        // F4 8F BF BF is U+10FFFF, the last code point.
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid; this test also keeps the reads below
    // in bounds.
    if (at + length > text.size()) {
        return 0;
    }
    if (byte(at + 1) < low || byte(at + 1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return length;
}

}  // namespace

std::string utf8_for_display(std::string_view bytes) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = valid_sequence(bytes, at);
        if (length == 0) {
            const auto value = static_cast<unsigned char>(bytes[at]);
            text += "\\x";
            text += HEX[value >> 4];
            text += HEX[value & 0xF];
            // Moving on by one byte lets reading resume right after a bad lead: C3 41 becomes
            // "\xC3A".
            ++at;
        } else {
            text.append(bytes.substr(at, length));
            at += length;
        }
    }
    return text;
}

std::string path_for_display(const std::filesystem::path& path) {
#ifdef _WIN32
    return path_to_utf8(path);  // UTF-16 names convert to valid UTF-8
#else
    return utf8_for_display(path.native());
#endif
}

}  // namespace tarvenix::platform
