/*
 * Creates new files, writes them out and moves them into place under their final name. NewFile
 * owns one descriptor from create until close or destruction; the free functions work on paths and
 * cover the last steps: checking what stands at the target, copying its permissions to the
 * temporary file, then renaming. Failures throw a system_error with the path in its text, except
 * in create, which fills an error code, and where a taken name is an ordinary answer.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/file_io.h"
#include "platform/file_io_internal.h"
#include "platform/utf8_path.h"

namespace tarvenix::platform {

namespace {

std::system_error errno_error(const std::string& what) {
    return std::system_error(std::error_code(errno, std::generic_category()), what);
}

void sync_parent_folder(const std::filesystem::path& path) {
    // A bare name such as "notes.txt" has an empty parent, which open would refuse, so the current
    // folder stands in.
    const auto parent = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    // A rename survives a power cut only once the folder holding the name is flushed too. This is
    // best effort: the rename has already happened, so a failure is not reported.
    const int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

NewFile::NewFile(NewFile&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) {
    // The source gives up the descriptor, or both destructors would close the same number.
    other.fd_ = -1;
}

NewFile& NewFile::operator=(NewFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        other.fd_ = -1;
    }
    return *this;
}

NewFile::~NewFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

NewFile NewFile::create(const std::filesystem::path& path, std::error_code& error, bool owner_only) {
    NewFile file;
    // O_EXCL fails with EEXIST when the name is taken, even by a dangling link, so an existing
    // file is never truncated. The mode is further cut by the umask: 0666 under 022 becomes 0644.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, owner_only ? 0600 : 0666);
    if (fd < 0) {
        error = std::error_code(errno, std::generic_category());
        return file;
    }
    error.clear();
    file.fd_ = fd;
    file.path_ = path;
    return file;
}

bool NewFile::is_open() const {
    return fd_ >= 0;
}

void NewFile::write(const void* data, std::size_t size) {
    const char* cursor = static_cast<const char*>(data);
    // write may take only part of the data: if 4 of 10 bytes go out, the cursor moves by 4 and 6
    // remain. A size of 0 makes no call.
    while (size > 0) {
        const ssize_t written = ::write(fd_, cursor, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw errno_error("Cannot write " + path_to_utf8(path_));
        }
        cursor += written;
        size -= static_cast<std::size_t>(written);
    }
}

void NewFile::flush_to_disk() {
    if (::fsync(fd_) != 0) {
        throw errno_error("Cannot flush " + path_to_utf8(path_));
    }
}

void NewFile::close() {
    if (fd_ < 0) {
        return;
    }
    const int fd = fd_;
    // Cleared before closing, so that the destructor does not close the number again if this
    // throws; by then it may belong to another file.
    fd_ = -1;
    if (::close(fd) != 0) {
        throw errno_error("Cannot close " + path_to_utf8(path_));
    }
}

// Follows links, so a link to a device counts as a device. No value means a regular file or
// nothing that could be examined.
std::optional<std::string> non_regular_kind(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::nullopt;  // absent, or a broken link that the rename replaces as a name
    }
    if (S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    if (S_ISDIR(info.st_mode)) {
        return "a folder";
    }
    if (S_ISFIFO(info.st_mode)) {
        return "a named pipe";
    }
    if (S_ISSOCK(info.st_mode)) {
        return "a socket";
    }
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) {
        return "a device";
    }
    return "a special file";
}

void keep_permissions_of(const std::filesystem::path& target, const std::filesystem::path& temp) {
    struct stat info {};
    // Does not follow links: when the target is a link or absent, the temporary file keeps the
    // mode it was created with.
    if (::lstat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return;
    }
    // Owner first: changing it clears set-id bits, which the mode then puts back.
    if (::geteuid() == 0) {
        if (::lchown(temp.c_str(), info.st_uid, info.st_gid) != 0) {
            throw errno_error("Cannot give " + path_for_display(temp) + " the owner of the file it replaces");
        }
    }
    // The mask drops the file type and keeps permissions, set-id and sticky bits: 0100644 becomes
    // 0644.
    if (::chmod(temp.c_str(), info.st_mode & 07777) != 0) {
        throw errno_error("Cannot give " + path_for_display(temp) +
                          " the permissions of the file it replaces");
    }
}

void replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        throw errno_error("Cannot replace " + path_to_utf8(to));
    }
    sync_parent_folder(to);
}

bool rename_if_absent(const std::filesystem::path& from, const std::filesystem::path& to) {
    // renameat2 with RENAME_NOREPLACE is one step; file systems without it get link + unlink, which
    // also never replaces an existing name.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        sync_parent_folder(to);
        return true;
    }
    if (errno == EEXIST) {
        return false;
    }
    // These codes mean that the call or its flag is not supported here, so the second way is
    // tried; other errors are final.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        throw errno_error("Cannot rename to " + path_to_utf8(to));
    }
    // link fails with EEXIST on a taken name, which keeps the promise not to replace. Until the
    // unlink, the file has both names.
    if (::link(from.c_str(), to.c_str()) != 0) {
        if (errno == EEXIST) {
            return false;
        }
        throw errno_error("Cannot rename to " + path_to_utf8(to));
    }
    ::unlink(from.c_str());
    sync_parent_folder(to);
    return true;
}

std::string describe_error(const std::error_code& error) {
    return error.message();
}

}  // namespace tarvenix::platform
