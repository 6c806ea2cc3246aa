#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/folder_handle.h"

namespace tarvenix::platform {

// What a file that was refused for reading is, when it exists but is not a regular file. Such files
// (named pipes, sockets, devices, links to them) are never read: a read could block or never end.
enum class SpecialFile { fifo = 1, socket, character_device, block_device, other };
const std::error_category& special_file_category();
std::error_code make_error_code(SpecialFile kind);
// True when `error` says the file was refused because it is not a regular file.
bool is_special_file_error(const std::error_code& error);

// A read-only file handle for streaming checks. RAII; errors are returned, never thrown.
class FileReader {
public:
    FileReader() = default;
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;
    ~FileReader();

    bool open(const std::filesystem::path& path, std::error_code& error);
    // The same for a native path string (what a folder walk holds), without building a path object.
    bool open(const std::filesystem::path::value_type* native_path, std::error_code& error);
    // Opens `name` inside an open folder (a link there is followed to a regular file, never to anything
    // else). Any open refuses, without blocking, whatever is not a regular file (see SpecialFile).
    bool open_in(const FolderHandle& folder, const std::filesystem::path::value_type* name,
                 std::error_code& error);
    // Tells the system that the file will be read from start to end, so it may read further ahead.
    void advise_sequential();
    bool is_open() const;
    // Sequential read; returns the bytes read, 0 at the end of the file or on error (see `error`).
    std::size_t read(void* buffer, std::size_t size, std::error_code& error);
    // Positioned read, independent of the sequential position; may return fewer bytes at the end.
    std::size_t read_at(std::uint64_t offset, void* buffer, std::size_t size, std::error_code& error);
    std::uint64_t size(std::error_code& error) const;
    // The size the file had when it was opened, where opening it learned that without another call
    // (0 elsewhere, and for an empty file).
    std::uint64_t size_at_open() const { return size_at_open_; }
    void close();

private:
    std::uint64_t size_at_open_ = 0;
#ifdef _WIN32
    bool adopt(void* handle, std::error_code& error);
    void* handle_ = nullptr;
#else
    bool adopt(int fd, std::error_code& error);
    int fd_ = -1;
#endif
};

// "{operating system's description}: {path}", the form every file check reports failures in.
std::string describe_file_error(const std::error_code& error, const std::filesystem::path& path);

}  // namespace tarvenix::platform
