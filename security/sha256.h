#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace tarvenix::security {

// Size of the blocks in which files are read for hashing; memory use stays flat whatever the file size.
inline constexpr std::size_t SHA256_BLOCK_BYTES = 1024 * 1024;

// The file's SHA-256 digest as 64 lower-case hexadecimal digits. Open and read failures are raised as
// std::system_error naming the path.
// `cancelled`, when set, is asked before each block; true stops the reading with ScanCancelledError.
std::string sha256_file(const std::filesystem::path& path, const std::function<bool()>& cancelled = {});

// The digest of bytes already in memory, in the same form.
std::string sha256_bytes(std::string_view bytes);

}  // namespace tarvenix::security
