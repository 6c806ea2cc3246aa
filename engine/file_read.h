#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/records.h"
#include "platform/folder_handle.h"

namespace tarvenix {

inline constexpr std::size_t READ_BLOCK_SIZE = 1 << 20;
inline constexpr std::size_t IMAGE_HEADER_BYTES = 32;

// What one streaming pass over a file found.
struct FileReadOutcome {
    std::optional<std::string> error;  // the operating system's description, naming the path
    bool special = false;              // `error` says the file is not a regular file and was not read
    bool cancelled = false;            // the cancel callback stopped the read between two blocks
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

// The same for `name` inside an open folder, as a walk reaches it at any depth; `shown_path` names the
// file in messages. `cancel` (when given) is polled before every block, so a stop request ends even the
// read of a very large file.
FileReadOutcome read_whole_file_in(const platform::FolderHandle& folder,
                                   const std::filesystem::path::value_type* name,
                                   const std::filesystem::path::value_type* shown_path,
                                   const BlockConsumer& block, const CancelCallback& cancel);

std::optional<std::string> detect_image_format_bytes(std::string_view header);

}  // namespace tarvenix
