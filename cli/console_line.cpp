/*
 * Walks the text byte by byte and builds a copy in which characters that would break or disturb a
 * console line become printable escapes. Multi-byte characters are recognised by looking ahead,
 * without decoding the rest of the UTF-8.
 */
#include "cli/console_line.h"

#include <cstdio>

namespace tarvenix::cli {

namespace {

std::string hex_escape(unsigned value, const char* format) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

}  // namespace

std::string console_line(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Past the end these are 0, which matches no continuation byte, so a cut-off sequence
        // falls through and is copied unchanged.
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0U;
        const auto third = i + 2 < text.size() ? static_cast<unsigned char>(text[i + 2]) : 0U;
        if (byte == '\n') {
            line += "\\n";
        } else if (byte == '\r') {
            line += "\\r";
        } else if (byte == '\t') {
            line += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            line += hex_escape(byte, "\\x%02X");
        } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
            // U+0080..U+009F in UTF-8.
            line += hex_escape(next, "\\u%04X");
            ++i;
        } else if (byte == 0xE2 && next == 0x80 && (third == 0xA8 || third == 0xA9)) {
            // U+2028 LINE SEPARATOR, U+2029 PARAGRAPH SEPARATOR.
            line += hex_escape(0x2000U + (third - 0x80U), "\\u%04X");
            i += 2;
        } else {
            line += static_cast<char>(byte);
        }
    }
    return line;
}

}  // namespace tarvenix::cli
