/*
 * Turns a reader that takes explicit offsets and error codes into a sequential stream that throws.
 * The current offset lives in the stream, so seeking cannot fail by itself.
 */
#include "security/file_stream.h"

#include <system_error>

#include "platform/utf8_path.h"

namespace tarvenix::security {

namespace {

[[noreturn]] void raise(const std::error_code& error, const char* action, const std::filesystem::path& path) {
    throw std::system_error(error, std::string(action) + " " + platform::path_to_utf8(path));
}

}  // namespace

FileStream::FileStream(const std::filesystem::path& path) : path_(path) {
    std::error_code error;
    if (!reader_.open(path, error)) {
        raise(error, "Cannot open", path);
    }
}

std::size_t FileStream::read(void* buffer, std::size_t size) {
    std::error_code error;
    const std::size_t got = reader_.read_at(offset_, buffer, size, error);
    if (error) {
        raise(error, "Cannot read", path_);
    }
    // Advances by the bytes delivered, not those requested, so a short read leaves no gap. A
    // failed read throws earlier and keeps the offset.
    offset_ += got;
    return got;
}

std::uint64_t FileStream::size() const {
    std::error_code error;
    const std::uint64_t bytes = reader_.size(error);
    if (error) {
        raise(error, "Cannot read", path_);
    }
    return bytes;
}

}  // namespace tarvenix::security
