#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

namespace tarvenix::platform {

// A read-only file handle for streaming checks. RAII; errors are returned, never thrown.
class FileReader {
public:
    FileReader() = default;
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;
    ~FileReader();

    bool open(const std::filesystem::path& path, std::error_code& error);
    bool is_open() const;
    // Sequential read; returns the bytes read, 0 at the end of the file or on error (see `error`).
    std::size_t read(void* buffer, std::size_t size, std::error_code& error);
    // Positioned read, independent of the sequential position; may return fewer bytes at the end.
    std::size_t read_at(std::uint64_t offset, void* buffer, std::size_t size, std::error_code& error);
    std::uint64_t size(std::error_code& error) const;
    void close();

private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

// "{operating system's description}: {path}", the form every file check reports failures in.
std::string describe_file_error(const std::error_code& error, const std::filesystem::path& path);

}  // namespace tarvenix::platform
