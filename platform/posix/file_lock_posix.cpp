#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/file_lock.h"

namespace tarvenix::platform {

FileLock::FileLock(FileLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      outcome_(std::exchange(other.outcome_, Outcome::failed)),
      error_(std::move(other.error_)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
        outcome_ = std::exchange(other.outcome_, Outcome::failed);
        error_ = std::move(other.error_);
    }
    return *this;
}

FileLock::~FileLock() {
    release();
}

void FileLock::release() {
    if (fd_ >= 0) {
        // Closing the descriptor releases the lock.
        ::close(fd_);
        fd_ = -1;
    }
    if (outcome_ == Outcome::locked) {
        outcome_ = Outcome::failed;
        error_ = "released";
    }
}

FileLock FileLock::try_acquire(const std::filesystem::path& path) {
    FileLock lock;
    // O_NONBLOCK: a FIFO of that name must not hold the start until a writer comes; O_NOFOLLOW: a link
    // (dangling or not) is refused rather than followed to wherever it points.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        // A FIFO without a reader answers ENXIO to a write open, a folder EISDIR, a link ELOOP.
        lock.outcome_ = (error == ELOOP || error == EISDIR || error == ENXIO || error == EMLINK)
                            ? Outcome::not_a_regular_file
                            : Outcome::failed;
        lock.error_ = std::strerror(error);
        if (error == ELOOP) {
            lock.error_ = "it is a symbolic link";
        }
        return lock;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        lock.outcome_ = Outcome::not_a_regular_file;
        lock.error_ = "it is not a regular file";
        ::close(fd);
        return lock;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        lock.outcome_ = error == EWOULDBLOCK ? Outcome::held_elsewhere : Outcome::failed;
        lock.error_ = std::strerror(error);
        ::close(fd);
        return lock;
    }
    lock.fd_ = fd;
    lock.outcome_ = Outcome::locked;
    return lock;
}

}  // namespace tarvenix::platform
