/*
 * Decodes UTF-8 that arrives in pieces, replacing malformed parts, and converts line ends for the
 * platform. The decoder looks up each lead byte to learn the sequence length and the allowed
 * second byte, then copies good sequences unchanged. An unfinished tail is carried between calls
 * in the caller's `pending` string, so each stream needs its own.
 */
#include "platform/console_text.h"

#include <cstdint>

namespace tarvenix::platform {

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

// The accepted range of the second byte after a lead byte (Unicode's table of well-formed sequences);
// later continuation bytes are always 80..BF.
struct LeadInfo {
    int length = 0;  // 0: not a lead byte
    unsigned char second_low = 0x80;
    unsigned char second_high = 0xBF;
};

// C0, C1 and F5 to FF never start a valid sequence, and 80 to BF only continue one, so these
// return length 0. The narrower second-byte ranges for E0 and F0 shut out overlong forms.
LeadInfo lead_info(unsigned char byte) {
    if (byte >= 0xC2 && byte <= 0xDF) {
        return {2};
    }
    if (byte == 0xE0) {
        return {3, 0xA0, 0xBF};
    }
    // Must be tested before the E1 to EF range, which includes ED and would let surrogates
    // through.
    if (byte == 0xED) {
        return {3, 0x80, 0x9F};  // no encoded surrogates
    }
    if (byte >= 0xE1 && byte <= 0xEF) {
        return {3};
    }
    if (byte == 0xF0) {
        return {4, 0x90, 0xBF};
    }
    if (byte >= 0xF1 && byte <= 0xF3) {
        return {4};
    }
    if (byte == 0xF4) {
        return {4, 0x80, 0x8F};  // nothing above U+10FFFF
    }
    return {};
}

}  // namespace

// U+20AC, for example, becomes E2 82 AC. Callers must pass a valid code point, as the value is
// encoded without a check.
void append_utf8(std::string& out, char32_t code_point) {
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        out += static_cast<char>(0xE0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code_point >> 18));
        out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

std::string decode_utf8_lenient(std::string& pending, std::string_view bytes, bool final) {
    std::string data = pending + std::string(bytes);
    pending.clear();
    std::string out;
    out.reserve(data.size());
    std::size_t i = 0;
    while (i < data.size()) {
        const auto byte = static_cast<unsigned char>(data[i]);
        if (byte < 0x80) {
            out += static_cast<char>(byte);
            ++i;
            continue;
        }
        const LeadInfo info = lead_info(byte);
        if (info.length == 0) {
            append_utf8(out, REPLACEMENT);
            ++i;
            continue;
        }
        // Count how many bytes of the sequence are well formed; a broken sequence is replaced as a
        // whole up to the first byte that does not fit (the "maximal subpart" rule).
        int valid = 1;
        bool cut_off = false;
        for (int k = 1; k < info.length; ++k) {
            if (i + k >= data.size()) {
                cut_off = true;
                break;
            }
            const auto next = static_cast<unsigned char>(data[i + k]);
            const unsigned char low = k == 1 ? info.second_low : 0x80;
            const unsigned char high = k == 1 ? info.second_high : 0xBF;
            if (next < low || next > high) {
                break;
            }
            ++valid;
        }
        // The bytes so far fit, so they wait for the next piece: E2 82 is held back, and a
        // following AC completes it. At most three bytes are ever held.
        if (cut_off && !final) {
            pending = data.substr(i);
            break;
        }
        if (valid == info.length) {
            out.append(data, i, static_cast<std::size_t>(valid));
        } else {
            append_utf8(out, REPLACEMENT);
        }
        // Skips only the bytes that fit, so the one that broke the sequence is read afresh: E2 82
        // 41 gives one U+FFFD and then "A".
        i += static_cast<std::size_t>(valid);
    }
    return out;
}

// Expects bare line feeds; a '\r' is copied like any other character.
std::string to_platform_line_ends(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (const char c : text) {
        if (c == '\n') {
            out += PLATFORM_LINE_END;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace tarvenix::platform
