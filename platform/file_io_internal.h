#pragma once

#include <filesystem>
#include <optional>
#include <string>

// Per-platform pieces of file_io.cpp.
namespace tarvenix::platform {

// What `path` is ("a device", "a named pipe", "a folder", ...) when it exists and is not a regular file,
// following a link to its end; nothing when it is a regular file, a broken link or absent.
std::optional<std::string> non_regular_kind(const std::filesystem::path& path);

// Gives `temp` the permission bits (and, when run as root, the owner) of `target` when that is a regular
// file; nothing on Windows, where the replacing call keeps the old file's attributes and security.
void keep_permissions_of(const std::filesystem::path& target, const std::filesystem::path& temp);

}  // namespace tarvenix::platform
