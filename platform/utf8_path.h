#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tarvenix::platform {

// Paths travel through messages, reports and JSON as UTF-8 text on every platform.
std::string path_to_utf8(const std::filesystem::path& path);
std::filesystem::path path_from_utf8(std::string_view text);

}  // namespace tarvenix::platform
