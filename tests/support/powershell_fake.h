#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/fake_tools.h"

namespace tarvenix::test {

inline std::string to_hex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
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

// The scripts the fake "powershell" decoded from its -EncodedCommand, in the order it ran.
inline std::vector<std::string> recorded_scripts(const std::filesystem::path& log) {
    std::vector<std::string> scripts;
    for (const auto& line : read_lines(log)) {
        if (line.rfind("script-hex ", 0) == 0) {
            scripts.push_back(from_hex(line.substr(11)));
        }
    }
    return scripts;
}

// How many times the fake "powershell" was started.
inline std::size_t powershell_runs(const std::filesystem::path& log) {
    std::size_t runs = 0;
    for (const auto& line : read_lines(log)) {
        runs += line == "run powershell";
    }
    return runs;
}

}  // namespace tarvenix::test
