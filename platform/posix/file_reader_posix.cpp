/*
 * Reads regular files through a descriptor. Both ways of opening, by path and by name inside an
 * open folder, use the same flags, retry after a signal and hand the descriptor to adopt, which
 * keeps it only if fstat calls it a regular file. Opening closes whatever was held before, so one
 * reader can serve many files in turn. read moves the descriptor's own position, while read_at
 * names its offset and leaves that position alone.
 */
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
    return open(path.c_str(), error);
}

namespace {

// O_NONBLOCK: opening a named pipe must not wait for a writer. Whatever turns out not to be a regular
// file is closed again before a single byte is read.
constexpr int READ_FLAGS = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// On failure the cause is left in errno, so the caller must read it before making another system
// call.
int open_retrying(int at, const char* name) {
    int fd;
    do {
        fd = ::openat(at, name, READ_FLAGS);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// A socket cannot be opened at all (ENXIO); say what it is rather than "No such device or address".
std::error_code open_error(int at, const char* name) {
    // Saved first, because fstatat below may overwrite errno.
    const int code = errno;
    struct stat info {};
    // Flags 0 make fstatat follow links just as the open did, so a link to a socket is also
    // reported as a socket.
    if (code == ENXIO && ::fstatat(at, name, &info, 0) == 0 && S_ISSOCK(info.st_mode)) {
        return make_error_code(SpecialFile::socket);
    }
    return std::error_code(code, std::generic_category());
}

}  // namespace

// Takes ownership of fd: each failure closes it here and the reader stays closed. The test runs on
// the open descriptor rather than on the path, so the file judged is the file read later, even if
// the name is replaced meanwhile.
bool FileReader::adopt(int fd, std::error_code& error) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = std::error_code(errno, std::generic_category());
        ::close(fd);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        if (S_ISDIR(info.st_mode)) {
            error = std::make_error_code(std::errc::is_a_directory);
        } else if (S_ISFIFO(info.st_mode)) {
            error = make_error_code(SpecialFile::fifo);
        } else if (S_ISSOCK(info.st_mode)) {
            error = make_error_code(SpecialFile::socket);
        } else if (S_ISCHR(info.st_mode)) {
            error = make_error_code(SpecialFile::character_device);
        } else if (S_ISBLK(info.st_mode)) {
            error = make_error_code(SpecialFile::block_device);
        } else {
            error = make_error_code(SpecialFile::other);
        }
        ::close(fd);
        return false;
    }
    // O_NONBLOCK stays set: it has no effect on reads of a regular file, and clearing it would cost two
    // more system calls for every file a scan opens.
    error.clear();
    fd_ = fd;
    size_at_open_ = static_cast<std::uint64_t>(info.st_size);
    return true;
}

bool FileReader::open(const std::filesystem::path::value_type* native_path, std::error_code& error) {
    close();
    const int fd = open_retrying(AT_FDCWD, native_path);
    if (fd < 0) {
        error = open_error(AT_FDCWD, native_path);
        return false;
    }
    return adopt(fd, error);
}

bool FileReader::open_in(const FolderHandle& folder, const std::filesystem::path::value_type* name,
                         std::error_code& error) {
    close();
    const int fd = open_retrying(folder.descriptor(), name);
    if (fd < 0) {
        error = open_error(folder.descriptor(), name);
        return false;
    }
    return adopt(fd, error);
}

void FileReader::advise_sequential() {
    if (fd_ >= 0) {
        ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);  // only a hint: a refusal changes nothing
    }
}

bool FileReader::is_open() const {
    return fd_ >= 0;
}

// Makes one successful read call, which may deliver less than size. A result of 0 with a clear
// error is the end of the file; 0 with an error set is a failure.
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

// Goes on until size bytes are in or the file ends, since pread may deliver less. Wanting 100
// bytes at offset 50 and getting 60, it next asks for 40 at offset 110 and puts them at buffer +
// 60. A short total with a clear error means the file ended; on a failure the total still counts
// what had arrived.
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

// Asks the system anew, so growth since the open shows here but not in size_at_open_.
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
        size_at_open_ = 0;
    }
}

std::string describe_file_error(const std::error_code& error, const std::filesystem::path& path) {
    return describe_error(error) + ": " + path_for_display(path);
}

}  // namespace tarvenix::platform
