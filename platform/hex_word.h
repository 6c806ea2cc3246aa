#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvenix::platform {

// The value of one hexadecimal digit, either case; -1 for any other character.
inline int hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// One to eight hexadecimal digits, either case, as the kernel's /proc tables write addresses, ports,
// states and route flags; nothing for any other text.
inline std::optional<std::uint32_t> parse_hex_word(std::string_view text) {
    if (text.empty() || text.size() > 8) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (const char c : text) {
        const int digit = hex_digit(c);
        if (digit < 0) {
            return std::nullopt;
        }
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    return value;
}

}  // namespace tarvenix::platform
