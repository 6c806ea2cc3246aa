#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/records.h"
#include "platform/folder_handle.h"
#include "platform/page_buffer.h"

namespace tarvenix {

inline constexpr std::size_t READ_BLOCK_SIZE = 1 << 20;
// The smallest block a thread may be given to read in.
inline constexpr std::size_t MIN_READ_BLOCK_SIZE = 64u << 10;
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

// The size of the blocks the calling thread reads files in, READ_BLOCK_SIZE until it is set (kept between
// MIN_READ_BLOCK_SIZE and READ_BLOCK_SIZE): a scan with many workers gives each a smaller one, so that
// their blocks together stay within the scan's bound on file data.
void set_read_block_size(std::size_t bytes);
std::size_t read_block_size();

// Reads the whole file in blocks of read_block_size() with one buffer per thread. Each block goes to `block`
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

// Archives up to this size are read once, into memory, for both the read test and the ZIP check.
inline constexpr std::size_t WHOLE_READ_LIMIT = 16u << 20;

// Bytes of file data that files read whole may hold at once, shared by every thread of a scan.
class ReadBudget {
public:
    explicit ReadBudget(std::size_t bytes) : left_(bytes) {}
    bool try_take(std::size_t bytes);
    void give_back(std::size_t bytes) { left_.fetch_add(bytes, std::memory_order_relaxed); }

private:
    std::atomic<std::size_t> left_;
};

// A file's bytes kept by read_whole_file_holding; what it took from its budget goes back when it is
// released or destroyed.
class HeldFile {
public:
    HeldFile() = default;
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    ~HeldFile() { release(); }

    bool held() const { return data_.data() != nullptr; }
    const unsigned char* data() const { return data_.data(); }
    std::size_t size() const { return size_; }
    void release();

private:
    friend FileReadOutcome read_whole_file_holding(const platform::FolderHandle&,
                                                   const std::filesystem::path::value_type*,
                                                   const std::filesystem::path::value_type*,
                                                   const CancelCallback&, ReadBudget*, HeldFile&);
    platform::PageBuffer data_;
    std::size_t size_ = 0;  // of the file; the buffer may be larger
    ReadBudget* budget_ = nullptr;
};

// The read test of read_whole_file_in, keeping the bytes in `held` when the file is at most
// WHOLE_READ_LIMIT bytes and `budget` (when given) grants its size; otherwise the file is streamed as by
// read_whole_file_in and `held` stays empty. A file that grows while it is read is streamed to its end and
// not kept.
FileReadOutcome read_whole_file_holding(const platform::FolderHandle& folder,
                                        const std::filesystem::path::value_type* name,
                                        const std::filesystem::path::value_type* shown_path,
                                        const CancelCallback& cancel, ReadBudget* budget, HeldFile& held);

std::optional<std::string> detect_image_format_bytes(std::string_view header);

}  // namespace tarvenix
