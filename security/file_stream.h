#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "platform/file_reader.h"

namespace tarvenix::security {

// A file read from start to end, or from any offset, with failures raised as std::system_error whose
// message names the path. The digest and the upload both stream files through it.
class FileStream {
public:
    explicit FileStream(const std::filesystem::path& path);  // throws std::system_error

    // Reads up to `size` bytes from the current offset; returns 0 only at the end of the file.
    std::size_t read(void* buffer, std::size_t size);
    void seek(std::uint64_t offset) { offset_ = offset; }
    std::uint64_t size() const;
    const std::filesystem::path& path() const { return path_; }

private:
    platform::FileReader reader_;
    std::filesystem::path path_;
    std::uint64_t offset_ = 0;
};

}  // namespace tarvenix::security
