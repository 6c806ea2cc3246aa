#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>

namespace tarvenix {

// A file opened for binary reading that reports failures with the system's description and the path.
// Used by the digest and by the upload, which both stream the file instead of loading it.
class BinaryFileReader {
public:
    explicit BinaryFileReader(const std::filesystem::path& path);  // throws std::system_error
    BinaryFileReader(const BinaryFileReader&) = delete;
    BinaryFileReader& operator=(const BinaryFileReader&) = delete;
    ~BinaryFileReader();

    // Reads up to `size` bytes; returns 0 only at the end of the file. Throws std::system_error.
    std::size_t read(void* buffer, std::size_t size);
    // Moves to an absolute offset; false when the system refuses.
    bool seek(std::uint64_t offset);
    const std::filesystem::path& path() const { return path_; }

private:
    std::FILE* file_ = nullptr;
    std::filesystem::path path_;
};

}  // namespace tarvenix
