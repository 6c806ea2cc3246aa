/*
 * Recovers readable error text from PowerShell output that may be wrapped in CLIXML.
 * plain_error_text searches for the marker and then for string elements with plain text searches,
 * not an XML parser, and decodes the ones named "Error". Each passes through two layers in a fixed
 * order: XML entities first, then the serializer's escapes, whose UTF-16 units are joined into
 * characters. Line ends are made uniform last, because the escapes themselves produce CR and LF.
 */
#include "systools/clixml.h"

#include <cstdint>
#include <optional>

#include "platform/console_text.h"

namespace tarvenix::systools {

namespace {

constexpr std::string_view CLIXML_MARKER = "#< CLIXML";

std::optional<std::uint32_t> parse_hex(std::string_view digits) {
    // Six digits are at most 24 bits, so the shifts below cannot overflow. Longer input is
    // refused, even with leading zeros.
    if (digits.empty() || digits.size() > 6) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (const char c : digits) {
        value <<= 4;
        if (c >= '0' && c <= '9') {
            value |= static_cast<std::uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            value |= static_cast<std::uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            value |= static_cast<std::uint32_t>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
    }
    return value;
}

// A code point from UTF-16 units, pairing surrogates; a lone surrogate becomes U+FFFD.
class Utf16Joiner {
public:
    // Keeps a reference to the output, which must outlive the joiner. A caller has to end with
    // flush(), or a high surrogate still waiting is lost.
    explicit Utf16Joiner(std::string& out) : out_(out) {}
    void unit(std::uint32_t value) {
        if (value >= 0xD800 && value <= 0xDBFF) {
            // Two high surrogates in a row: the first has no partner and is written as U+FFFD
            // before the second takes its place.
            flush();
            high_ = value;
            return;
        }
        if (value >= 0xDC00 && value <= 0xDFFF) {
            if (high_ != 0) {
                // Each half carries ten bits. D83D and DE00 give 0x10000 + 0xF400 + 0x200, which
                // is U+1F600.
                platform::append_utf8(out_, 0x10000 + ((high_ - 0xD800) << 10) + (value - 0xDC00));
                high_ = 0;
            } else {
                platform::append_utf8(out_, 0xFFFD);
            }
            return;
        }
        flush();
        platform::append_utf8(out_, value);
    }
    // Takes single bytes as they are, so UTF-8 in the input passes through. Any plain byte also
    // ends the wait for a low surrogate.
    void text(char c) {
        flush();
        out_ += c;
    }
    void flush() {
        if (high_ != 0) {
            platform::append_utf8(out_, 0xFFFD);
            high_ = 0;
        }
    }

private:
    std::string& out_;
    std::uint32_t high_ = 0;  // a high surrogate waiting for its pair
};

std::string decode_xml_entities(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        const std::size_t end = text.find(';', i);
        // The longest reference needed, "&#x10FFFF;", has its semicolon 9 places after the
        // ampersand. A semicolon farther off belongs to other text, and the ampersand is kept as
        // written.
        if (end == std::string_view::npos || end - i > 10) {
            out += text[i];
            continue;
        }
        const std::string_view name = text.substr(i + 1, end - i - 1);
        std::optional<std::uint32_t> code;
        if (name == "amp") {
            code = '&';
        } else if (name == "lt") {
            code = '<';
        } else if (name == "gt") {
            code = '>';
        } else if (name == "quot") {
            code = '"';
        } else if (name == "apos") {
            code = '\'';
        } else if (name.size() > 2 && (name[1] == 'x' || name[1] == 'X') && name[0] == '#') {
            code = parse_hex(name.substr(2));
        } else if (name.size() > 1 && name[0] == '#') {
            std::uint32_t value = 0;
            bool digits = true;
            for (const char c : name.substr(1)) {
                digits = digits && c >= '0' && c <= '9';
                // A character that is no digit makes this value meaningless, but digits is false
                // from then on and the value is dropped.
                value = value * 10 + static_cast<std::uint32_t>(c - '0');
            }
            // Eight characters are "#" and seven digits, just enough for 1114111, the decimal form
            // of U+10FFFF.
            if (digits && name.size() <= 8) {
                code = value;
            }
        }
        // An unknown or out-of-range reference keeps its ampersand, and the loop copies the rest
        // as ordinary text, so "&foo;" comes out unchanged.
        if (!code || *code > 0x10FFFF) {
            out += text[i];
            continue;
        }
        platform::append_utf8(out, *code);
        // Going on after the semicolon means decoded text is not read again: "&amp;lt;" gives
        // "&lt;", not "<".
        i = end;
    }
    return out;
}

// The serializer's escapes: "_xHHHH_" is one UTF-16 unit (a literal "_x" is itself written "_x005F_x").
std::string decode_serializer_escapes(std::string_view text) {
    std::string out;
    Utf16Joiner joiner(out);
    for (std::size_t i = 0; i < text.size();) {
        // All seven characters must be present before they are indexed. In "_x005F_x000A_" the
        // first escape gives "_" and the scan goes on at "x000A_", so the result is the literal
        // "_x000A_".
        if (text[i] == '_' && i + 7 <= text.size() && text[i + 1] == 'x' && text[i + 6] == '_') {
            if (const auto unit = parse_hex(text.substr(i + 2, 4))) {
                joiner.unit(*unit);
                i += 7;
                continue;
            }
        }
        joiner.text(text[i]);
        ++i;
    }
    joiner.flush();
    return out;
}

}  // namespace

std::string plain_error_text(std::string_view text) {
    const std::size_t marker = text.find(CLIXML_MARKER);
    if (marker == std::string_view::npos) {
        return unix_line_ends(text);
    }
    std::string plain(text.substr(0, marker));
    const std::string_view xml = text.substr(marker + CLIXML_MARKER.size());
    constexpr std::string_view OPEN = "<S S=\"";
    constexpr std::string_view CLOSE = "</S>";
    std::size_t at = 0;
    while ((at = xml.find(OPEN, at)) != std::string_view::npos) {
        const std::size_t name_start = at + OPEN.size();
        const std::size_t name_end = xml.find('"', name_start);
        // Here and below, an element that is cut off ends the scan; the errors decoded so far are
        // still returned.
        if (name_end == std::string_view::npos) {
            break;
        }
        const std::size_t content_start = xml.find('>', name_end);
        if (content_start == std::string_view::npos) {
            break;
        }
        at = content_start + 1;
        if (xml[content_start - 1] == '/') {
            continue;  // <S S="..." />: an empty string
        }
        const std::size_t content_end = xml.find(CLOSE, at);
        if (content_end == std::string_view::npos) {
            break;
        }
        if (xml.substr(name_start, name_end - name_start) == "Error") {
            plain += decode_serializer_escapes(decode_xml_entities(xml.substr(at, content_end - at)));
        }
        // Elements with another name are skipped whole, so their content is not searched for an
        // opening tag.
        at = content_end + CLOSE.size();
    }
    return unix_line_ends(plain);
}

std::string unix_line_ends(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            // The LF of a pair is swallowed, so CR LF gives one line end, while CR CR LF gives
            // two.
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace tarvenix::systools
