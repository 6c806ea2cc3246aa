#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tarvenix::platform {

// Paths travel through messages, reports and JSON as UTF-8 text on every platform.
std::string path_to_utf8(const std::filesystem::path& path);
std::filesystem::path path_from_utf8(std::string_view text);

// Text for people: valid UTF-8 is kept, every byte that is not part of valid UTF-8 becomes "\xNN".
// File names on POSIX are bytes; this is how such a name appears in messages, reports and tables,
// while the path itself keeps its exact bytes.
std::string utf8_for_display(std::string_view bytes);
std::string path_for_display(const std::filesystem::path& path);

}  // namespace tarvenix::platform
