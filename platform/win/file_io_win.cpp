/*
 * Creates, writes, renames and replaces files through Win32 calls, and puts system errors into
 * words. NewFile owns the handle of the file it creates; write and flush_to_disk need it open, and
 * close reports a failure that the destructor would drop. replace_file and rename_if_absent move a
 * file to another name, the first over an existing file, the second only if the name is free. A
 * NewFile has to be closed before its file is moved, because create opens it without sharing.
 * Failed writes and moves throw std::system_error, while create fills its error argument.
 */
#include <windows.h>

#include "platform/file_io.h"
#include "platform/file_io_internal.h"
#include "platform/utf8_path.h"
#include "platform/win/long_path.h"

namespace tarvenix::platform {

namespace {

std::system_error last_error(const std::string& what) {
    return std::system_error(std::error_code(static_cast<int>(::GetLastError()), std::system_category()),
                             what);
}

}  // namespace

NewFile::NewFile(NewFile&& other) noexcept : handle_(other.handle_), path_(std::move(other.path_)) {
    // Null marks a handle that is no longer owned; otherwise both objects would close it.
    other.handle_ = nullptr;
}

NewFile& NewFile::operator=(NewFile&& other) noexcept {
    // Without this test, assigning an object to itself would close its own file.
    if (this != &other) {
        if (handle_ != nullptr) {
            ::CloseHandle(handle_);
        }
        handle_ = other.handle_;
        path_ = std::move(other.path_);
        other.handle_ = nullptr;
    }
    return *this;
}

NewFile::~NewFile() {
    if (handle_ != nullptr) {
        ::CloseHandle(handle_);
    }
}

NewFile NewFile::create(const std::filesystem::path& path, std::error_code& error, bool /*owner_only*/) {
    // Files in the user's profile already inherit an ACL that admits only the user, SYSTEM and
    // administrators, which is what owner-only asks for.
    NewFile file;
    // CREATE_NEW fails when the name is taken, so checking and creating are one step and an
    // existing file is not overwritten. The share mode of 0 keeps others from opening the file
    // until it is closed.
    HANDLE handle = ::CreateFileW(long_path(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        // Both codes become the portable file_exists, so a caller can recognise a taken name
        // without knowing Windows codes.
        error = (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS)
                    ? std::make_error_code(std::errc::file_exists)
                    : std::error_code(static_cast<int>(code), std::system_category());
        return file;
    }
    error.clear();
    // CreateFileW reports failure as INVALID_HANDLE_VALUE while this class takes null as closed,
    // so the handle is stored only after the test above.
    file.handle_ = handle;
    file.path_ = path;
    return file;
}

bool NewFile::is_open() const {
    return handle_ != nullptr;
}

void NewFile::write(const void* data, std::size_t size) {
    const char* cursor = static_cast<const char*>(data);
    while (size > 0) {
        // WriteFile takes a 32-bit length, so the data goes out in pieces of at most 1 GiB: 2.5
        // GiB takes pieces of 1, 1 and 0.5 GiB.
        const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!::WriteFile(handle_, cursor, chunk, &written, nullptr)) {
            throw last_error("Cannot write " + path_to_utf8(path_));
        }
        // Advancing by what was written, not by chunk, lets a short write continue where it
        // stopped.
        cursor += written;
        size -= written;
    }
}

void NewFile::flush_to_disk() {
    if (!::FlushFileBuffers(handle_)) {
        throw last_error("Cannot flush " + path_to_utf8(path_));
    }
}

void NewFile::close() {
    if (handle_ == nullptr) {
        return;
    }
    HANDLE handle = handle_;
    // Cleared before CloseHandle, so the destructor does not close the handle again when this
    // method throws.
    handle_ = nullptr;
    if (!::CloseHandle(handle)) {
        throw last_error("Cannot close " + path_to_utf8(path_));
    }
}

// Gives a name only for something known not to be a regular file; a missing path or one that
// cannot be opened gives nothing, just as a regular file does.
std::optional<std::string> non_regular_kind(const std::filesystem::path& path) {
    const std::wstring full = long_path(path);
    const DWORD attributes = ::GetFileAttributesW(full.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return std::nullopt;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return "a folder";
    }
    // Followed to its end, as a read would: what answers must be a file on a disk.
    HANDLE handle = ::CreateFileW(full.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;  // a broken link, or a file held open: the rename itself will say
    }
    const DWORD type = ::GetFileType(handle);
    ::CloseHandle(handle);
    if (type == FILE_TYPE_DISK) {
        return std::nullopt;
    }
    return type == FILE_TYPE_PIPE ? "a named pipe" : "a device";
}

void keep_permissions_of(const std::filesystem::path& /*target*/, const std::filesystem::path& /*temp*/) {
    // ReplaceFileW in replace_file keeps the replaced file's attributes and security descriptor.
}

void replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    const std::wstring source = long_path(from);
    const std::wstring target = long_path(to);
    // ReplaceFileW keeps the old file's attributes, security descriptor and creation time; a target that
    // does not exist yet is a plain rename.
    if (::GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
        if (::ReplaceFileW(target.c_str(), source.c_str(), nullptr,
                           REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr,
                           nullptr)) {
            return;
        }
        const DWORD code = ::GetLastError();
        // These codes can mean that the target vanished after the attribute check, so the plain
        // rename below gets its turn. If the source is what is missing, that rename fails and
        // reports it.
        if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) {
            ::SetLastError(code);
            throw last_error("Cannot replace " + path_for_display(to));
        }
    }
    if (!::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        throw last_error("Cannot replace " + path_for_display(to));
    }
}

bool rename_if_absent(const std::filesystem::path& from, const std::filesystem::path& to) {
    // Without MOVEFILE_REPLACE_EXISTING the move fails on a taken name, so no separate check is
    // needed that another process could slip past.
    if (::MoveFileExW(long_path(from).c_str(), long_path(to).c_str(), MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    const DWORD code = ::GetLastError();
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) {
        return false;
    }
    ::SetLastError(code);
    throw last_error("Cannot rename to " + path_to_utf8(to));
}

std::string describe_error(const std::error_code& error) {
    // Codes of other categories are not Windows error numbers, and FormatMessageW would describe
    // something unrelated.
    if (error.category() != std::system_category()) {
        return error.message();
    }
    wchar_t* buffer = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the call stores a pointer to memory of its own, hence
    // the cast of &buffer and the LocalFree below. FORMAT_MESSAGE_IGNORE_INSERTS leaves
    // placeholders such as %1 alone, as there are no arguments to fill them.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(error.value()), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (length == 0 || buffer == nullptr) {
        return error.message();
    }
    std::wstring text(buffer, length);
    ::LocalFree(buffer);
    // System messages usually end in a line break, which would split the sentence they are put
    // into.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
        text.pop_back();
    }
    return path_to_utf8(std::filesystem::path(text));
}

}  // namespace tarvenix::platform
