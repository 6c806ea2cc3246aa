#pragma once

// Bytes as lower-case hexadecimal and back: how the tests hand exact bytes to the fake tools through
// the environment, and how the fakes log what they read.

#include <string>
#include <string_view>

namespace tarvenix::test {

inline std::string to_hex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

inline std::string from_hex(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        out += static_cast<char>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16));
    }
    return out;
}

}  // namespace tarvenix::test
