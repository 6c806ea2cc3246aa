#pragma once

#include <windows.h>

namespace tarvenix::platform {

// Owns one Win32 handle and closes it on every path out of its scope. Both of Win32's "no handle" values
// hold none: null (OpenProcess, CreateEventW) and INVALID_HANDLE_VALUE (CreateFileW).
class UniqueHandle {
public:
    explicit UniqueHandle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.handle_) {
        other.handle_ = INVALID_HANDLE_VALUE;
    }
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = other.handle_;
            other.handle_ = INVALID_HANDLE_VALUE;
        }
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { reset(); }

    HANDLE get() const { return handle_; }
    // Where a Win32 call writes a new handle (CreatePipe, DuplicateHandle); the one held is closed first.
    HANDLE* out() {
        reset();
        return &handle_;
    }
    bool ok() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    void reset() {
        if (ok()) {
            ::CloseHandle(handle_);
        }
        handle_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle_;
};

}  // namespace tarvenix::platform
