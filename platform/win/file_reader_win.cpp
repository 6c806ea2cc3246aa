#include <windows.h>

#include "platform/file_io.h"
#include "platform/file_reader.h"
#include "platform/utf8_path.h"
#include "platform/win/long_path.h"

namespace tarvenix::platform {

namespace {

std::error_code last_error() {
    return std::error_code(static_cast<int>(::GetLastError()), std::system_category());
}

std::size_t read_at_offset(HANDLE handle, std::uint64_t offset, void* buffer, std::size_t size,
                           std::error_code& error) {
    std::size_t total = 0;
    char* cursor = static_cast<char*>(buffer);
    while (total < size) {
        OVERLAPPED at{};
        const std::uint64_t where = offset + total;
        at.Offset = static_cast<DWORD>(where & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>(where >> 32);
        const std::size_t left = size - total;
        const DWORD wanted = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
        DWORD got = 0;
        if (!::ReadFile(handle, cursor + total, wanted, &got, &at)) {
            if (::GetLastError() == ERROR_HANDLE_EOF) {
                break;
            }
            error = last_error();
            return total;
        }
        if (got == 0) {
            break;
        }
        total += got;
    }
    error.clear();
    return total;
}

}  // namespace

FileReader::~FileReader() {
    close();
}

bool FileReader::open(const std::filesystem::path& path, std::error_code& error) {
    return open(path.c_str(), error);
}

namespace {

HANDLE open_for_reading(const std::wstring& path) {
    // Other processes may keep reading and writing; a file they hold without sharing fails here, as it
    // should. Named pipes are not reached by file paths in a folder, and "\\?\" paths never turn a
    // reserved name such as NUL or CON into its device.
    return ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

}  // namespace

bool FileReader::adopt(void* handle, std::error_code& error) {
    if (handle == INVALID_HANDLE_VALUE) {
        error = last_error();
        return false;
    }
    // Only files on a disk are read: a console, a printer port or a pipe could block or never end.
    const DWORD type = ::GetFileType(handle);
    if (type != FILE_TYPE_DISK) {
        ::CloseHandle(handle);
        error = make_error_code(type == FILE_TYPE_PIPE   ? SpecialFile::fifo
                                : type == FILE_TYPE_CHAR ? SpecialFile::character_device
                                                         : SpecialFile::other);
        return false;
    }
    error.clear();
    handle_ = handle;
    return true;
}

bool FileReader::open(const std::filesystem::path::value_type* native_path, std::error_code& error) {
    close();
    return adopt(open_for_reading(long_path(std::filesystem::path(native_path))), error);
}

bool FileReader::open_in(const FolderHandle& folder, const std::filesystem::path::value_type* name,
                         std::error_code& error) {
    close();
    return adopt(open_for_reading(folder.prefix() + name), error);
}

void FileReader::advise_sequential() {
    // Nothing to add: the handle was opened with FILE_FLAG_SEQUENTIAL_SCAN.
}

bool FileReader::is_open() const {
    return handle_ != nullptr;
}

std::size_t FileReader::read(void* buffer, std::size_t size, std::error_code& error) {
    DWORD got = 0;
    const DWORD wanted = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    if (!::ReadFile(handle_, buffer, wanted, &got, nullptr)) {
        error = last_error();
        return 0;
    }
    error.clear();
    return got;
}

std::size_t FileReader::read_at(std::uint64_t offset, void* buffer, std::size_t size,
                                std::error_code& error) {
    // ReadFile with an offset on a handle opened for synchronous use also moves the handle's file
    // pointer, so the sequential position is put back afterwards.
    LARGE_INTEGER sequential{};
    if (!::SetFilePointerEx(handle_, LARGE_INTEGER{}, &sequential, FILE_CURRENT)) {
        error = last_error();
        return 0;
    }
    const std::size_t total = read_at_offset(handle_, offset, buffer, size, error);
    if (!::SetFilePointerEx(handle_, sequential, nullptr, FILE_BEGIN) && !error) {
        error = last_error();
    }
    return total;
}

std::uint64_t FileReader::size(std::error_code& error) const {
    LARGE_INTEGER value{};
    if (!::GetFileSizeEx(handle_, &value)) {
        error = last_error();
        return 0;
    }
    error.clear();
    return static_cast<std::uint64_t>(value.QuadPart);
}

void FileReader::close() {
    if (handle_ != nullptr) {
        ::CloseHandle(handle_);
        handle_ = nullptr;
    }
}

std::string describe_file_error(const std::error_code& error, const std::filesystem::path& path) {
    return describe_error(error) + ": " + path_for_display(path);
}

}  // namespace tarvenix::platform
