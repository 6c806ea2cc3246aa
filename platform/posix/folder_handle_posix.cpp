/*
 * Holds an open folder as a descriptor with a single owner: moving hands it over, and closing sets
 * it to -1. Children are opened relative to that descriptor, so a walk stays in the folder it
 * began with even if a path above is renamed. Opening reports failure through error and a handle
 * that is not open.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/folder_handle.h"

namespace tarvenix::platform {

FolderHandle::FolderHandle(FolderHandle&& other) noexcept : fd_(other.fd_) {
    other.fd_ = -1;
}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

FolderHandle::~FolderHandle() {
    close();
}

namespace {

int open_folder(int at, const char* name, int extra_flags, std::error_code& error) {
    int fd;
    do {
        // O_DIRECTORY refuses anything else before it could block (a FIFO put in a folder's place).
        fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY | extra_flags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = std::error_code(errno, std::generic_category());
    } else {
        error.clear();
    }
    return fd;
}

}  // namespace

FolderHandle FolderHandle::open(const std::filesystem::path& path, std::error_code& error) {
    FolderHandle handle;
    handle.fd_ = open_folder(AT_FDCWD, path.c_str(), 0, error);
    return handle;
}

FolderHandle FolderHandle::open_child(std::basic_string_view<char_type> name, std::error_code& error) const {
    FolderHandle handle;
    // A string_view need not end in a zero byte, which openat requires.
    const std::string terminated(name);
    // The first open follows a link given as the path; a child that is a link is refused, so a
    // walk cannot be led out of its tree.
    handle.fd_ = open_folder(fd_, terminated.c_str(), O_NOFOLLOW, error);
    return handle;
}

bool FolderHandle::identity(FolderIdentity& out, std::error_code& error) const {
    struct stat status {};
    if (::fstat(fd_, &status) != 0) {
        error = std::error_code(errno, std::generic_category());
        return false;
    }
    error.clear();
    // An inode number is unique only within its device, so both values are needed to compare two
    // folders.
    out.volume = static_cast<std::uint64_t>(status.st_dev);
    out.index = static_cast<std::uint64_t>(status.st_ino);
    return true;
}

bool FolderHandle::is_open() const {
    return fd_ >= 0;
}

void FolderHandle::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace tarvenix::platform
