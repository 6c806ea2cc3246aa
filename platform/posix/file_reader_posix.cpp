#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_io.h"
#include "platform/file_reader.h"
#include "platform/utf8_path.h"

namespace tarvenix::platform {

FileReader::~FileReader() {
    close();
}

bool FileReader::open(const std::filesystem::path& path, std::error_code& error) {
    close();
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = std::error_code(errno, std::generic_category());
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        error = std::make_error_code(std::errc::is_a_directory);
        return false;
    }
    error.clear();
    fd_ = fd;
    return true;
}

bool FileReader::is_open() const {
    return fd_ >= 0;
}

std::size_t FileReader::read(void* buffer, std::size_t size, std::error_code& error) {
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, size);
        if (got >= 0) {
            error.clear();
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            error = std::error_code(errno, std::generic_category());
            return 0;
        }
    }
}

std::size_t FileReader::read_at(std::uint64_t offset, void* buffer, std::size_t size,
                                std::error_code& error) {
    std::size_t total = 0;
    char* cursor = static_cast<char*>(buffer);
    while (total < size) {
        const ssize_t got = ::pread(fd_, cursor + total, size - total, static_cast<off_t>(offset + total));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = std::error_code(errno, std::generic_category());
            return total;
        }
        if (got == 0) {
            break;
        }
        total += static_cast<std::size_t>(got);
    }
    error.clear();
    return total;
}

std::uint64_t FileReader::size(std::error_code& error) const {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        error = std::error_code(errno, std::generic_category());
        return 0;
    }
    error.clear();
    return static_cast<std::uint64_t>(info.st_size);
}

void FileReader::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

std::string describe_file_error(const std::error_code& error, const std::filesystem::path& path) {
    return describe_error(error) + ": " + path_to_utf8(path);
}

}  // namespace tarvenix::platform
