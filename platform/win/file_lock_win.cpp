#include <windows.h>

#include <utility>

#include "platform/file_io.h"
#include "platform/file_lock.h"
#include "platform/win/long_path.h"

namespace tarvenix::platform {

namespace {

std::string error_text(DWORD code) {
    return describe_error(std::error_code(static_cast<int>(code), std::system_category()));
}

}  // namespace

FileLock::FileLock(FileLock&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      outcome_(std::exchange(other.outcome_, Outcome::failed)),
      error_(std::move(other.error_)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        release();
        handle_ = std::exchange(other.handle_, nullptr);
        outcome_ = std::exchange(other.outcome_, Outcome::failed);
        error_ = std::move(other.error_);
    }
    return *this;
}

FileLock::~FileLock() {
    release();
}

void FileLock::release() {
    if (handle_ != nullptr) {
        // Closing the handle releases its locked range.
        ::CloseHandle(handle_);
        handle_ = nullptr;
    }
    if (outcome_ == Outcome::locked) {
        outcome_ = Outcome::failed;
        error_ = "released";
    }
}

FileLock FileLock::try_acquire(const std::filesystem::path& path) {
    FileLock lock;
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link or junction itself, so it is seen and refused below
    // instead of followed; FILE_FLAG_BACKUP_SEMANTICS lets a folder of that name open, to be refused too.
    // Others may read, write and delete: the lock is the byte range, not the sharing mode.
    HANDLE handle = ::CreateFileW(
        long_path(path).c_str(), GENERIC_READ | GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        lock.outcome_ = Outcome::failed;
        lock.error_ = error_text(::GetLastError());
        return lock;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool regular =
        ::GetFileType(handle) == FILE_TYPE_DISK && ::GetFileInformationByHandle(handle, &info) != 0 &&
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
    if (!regular) {
        lock.outcome_ = Outcome::not_a_regular_file;
        lock.error_ = "it is not a regular file";
        ::CloseHandle(handle);
        return lock;
    }
    // The first byte's range; it need not exist in the file.
    OVERLAPPED at_start{};
    if (::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at_start) == 0) {
        const DWORD code = ::GetLastError();
        lock.outcome_ = (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) ? Outcome::held_elsewhere
                                                                                   : Outcome::failed;
        lock.error_ = error_text(code);
        ::CloseHandle(handle);
        return lock;
    }
    lock.handle_ = handle;
    lock.outcome_ = Outcome::locked;
    return lock;
}

}  // namespace tarvenix::platform
