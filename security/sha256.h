#pragma once

#include <filesystem>
#include <string>

namespace tarvenix::security {

// Size of the blocks in which files are read for hashing; memory use stays flat whatever the file size.
inline constexpr std::size_t SHA256_BLOCK_BYTES = 1024 * 1024;

// The file's SHA-256 digest as 64 lower-case hexadecimal digits. Open and read failures are raised as
// std::system_error naming the path.
std::string sha256_file(const std::filesystem::path& path);

}  // namespace tarvenix::security
