#pragma once

#include <array>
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
    std::array<char, IMAGE_HEADER_BYTES> header_bytes{};
    std::size_t header_size = 0;

    // Up to the first IMAGE_HEADER_BYTES bytes of the file.
    std::string_view header() const { return {header_bytes.data(), header_size}; }
};

// Reads the whole file in READ_BLOCK_SIZE blocks with one buffer per thread. Each block goes to `block`
// (when given) until it returns false; the file is still read to its end, so that a read failure further
// on is reported whatever the consumer decided.
using BlockConsumer = std::function<bool(const unsigned char* data, std::size_t size)>;
FileReadOutcome read_whole_file(const std::filesystem::path& path, const BlockConsumer& block);
// The same for a native path string, as a folder walk holds it; no path object is built unless the read
// fails and the message must name the file.
FileReadOutcome read_whole_file(const std::filesystem::path::value_type* native_path,
                                const BlockConsumer& block);

std::optional<std::string> detect_image_format_bytes(std::string_view header);

}  // namespace tarvenix
