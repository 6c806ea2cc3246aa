/*
 * Lower-cases UTF-8 text without using the system locale. lower_utf8 walks the bytes, decodes
 * ASCII and valid two-byte sequences, maps each through lower_code_point and writes the result
 * with append_utf8. Bytes it does not decode, including malformed ones, pass through unchanged, so
 * the function does not fail on bad input.
 */
#include "maintenance/unicode_lower.h"

namespace tarvenix::maintenance {

namespace {

// The simple lower-case mapping of the scripts European Windows installations print.
char32_t lower_code_point(char32_t c) {
    if (c >= U'A' && c <= U'Z') {
        return c + 0x20;
    }
    if (c < 0xC0) {
        return c;
    }
    if (c <= 0xDE) {
        return c == 0xD7 ? c : c + 0x20;  // U+00D7 is the multiplication sign
    }
    if (c >= 0x100 && c <= 0x17F) {
        if (c == 0x130) {
            return U'i';
        }
        // The lower-case partner lies outside this block, at U+00FF, so the pairing rule below
        // cannot find it.
        if (c == 0x178) {
            return 0xFF;
        }
        // Capitals and small letters alternate here, but the capital is even in some ranges and
        // odd in others: U+0100 gives U+0101, U+0139 gives U+013A. U+0138, U+0149 and U+017F
        // belong to neither range and stay as they are.
        const bool pairs_from_even = (c <= 0x137) || (c >= 0x14A && c <= 0x177);
        const bool pairs_from_odd = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if ((pairs_from_even && c % 2 == 0) || (pairs_from_odd && c % 2 == 1)) {
            return c + 1;
        }
        return c;
    }
    if (c == 0x386) {
        return 0x3AC;
    }
    if (c >= 0x388 && c <= 0x38A) {
        return c + 0x25;
    }
    if (c == 0x38C) {
        return 0x3CC;
    }
    if (c == 0x38E || c == 0x38F) {
        return c + 0x3F;
    }
    // U+03A2 is an unassigned gap in the Greek capitals.
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) {
        return c + 0x20;
    }
    if (c >= 0x400 && c <= 0x40F) {
        return c + 0x50;
    }
    if (c >= 0x410 && c <= 0x42F) {
        return c + 0x20;
    }
    return c;
}

// Every code point lower_code_point returns for a capital below U+0800 lies below U+0800 too.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
        return;
    }
    // Writes two bytes, enough up to U+07FF: U+0436 becomes D0 B6.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
}

bool is_continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

}  // namespace

std::string lower_utf8(std::string_view text) {
    std::string out;
    // Enough for the whole result, since no mapping makes a character longer.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            out += static_cast<char>(lower_code_point(lead));
            ++i;
            continue;
        }
        // Only two-byte sequences hold capitals this mapping changes; anything else is copied unchanged.
        if ((lead & 0xE0) == 0xC0 && i + 1 < text.size() &&
            is_continuation(static_cast<unsigned char>(text[i + 1]))) {
            // Joins five bits of the lead with six of the next byte: D0 96 gives U+0416, which is
            // written back as U+0436.
            const char32_t c =
                (static_cast<char32_t>(lead & 0x1F) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F);
            // A smaller value means an overlong form (lead C0 or C1); its bytes are copied as they
            // are rather than turned into ASCII.
            if (c >= 0x80) {
                append_utf8(out, lower_code_point(c));
                i += 2;
                continue;
            }
        }
        // Longer sequences pass here byte by byte; their continuation bytes never look like a
        // two-byte lead, so they stay intact.
        out += text[i];
        ++i;
    }
    return out;
}

}  // namespace tarvenix::maintenance
