#pragma once

#include <string>
#include <string_view>
#include <vector>

// The small text helpers every layer shares. They work on ASCII only, whatever the locale: bytes of
// UTF-8 sequences pass through unchanged.
namespace tarvenix::platform {

// Space, tab, line feed, carriage return, form feed and vertical tab.
inline constexpr std::string_view ASCII_SPACE = " \t\r\n\f\v";

inline std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

inline std::string upper_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

// `text` without the leading and trailing characters of `space`.
inline std::string_view trim_view(std::string_view text, std::string_view space = ASCII_SPACE) {
    const std::size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

inline std::string trimmed(std::string_view text, std::string_view space = ASCII_SPACE) {
    return std::string(trim_view(text, space));
}

inline std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            out += separator;
        }
        out += parts[i];
    }
    return out;
}

}  // namespace tarvenix::platform
