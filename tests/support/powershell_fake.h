#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/fake_tools.h"
#include "support/hex.h"

namespace tarvenix::test {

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
