#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tarvenix {

inline constexpr std::size_t READ_BLOCK_SIZE = 1 << 20;
inline constexpr std::size_t IMAGE_HEADER_BYTES = 32;

// What one streaming pass over a file found.
struct FileReadOutcome {
    std::optional<std::string> error;  // the operating system's description, naming the path
    std::string header;                // up to the first IMAGE_HEADER_BYTES bytes
};

// Reads the whole file in READ_BLOCK_SIZE blocks with one buffer per thread. Each block goes to `block`
// (when given) until it returns false; the file is still read to its end, so that a read failure further
// on is reported whatever the consumer decided.
using BlockConsumer = std::function<bool(const unsigned char* data, std::size_t size)>;
FileReadOutcome read_whole_file(const std::filesystem::path& path, const BlockConsumer& block);

std::optional<std::string> detect_image_format_bytes(std::string_view header);

}  // namespace tarvenix
