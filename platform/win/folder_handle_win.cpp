/*
 * Stands for an open folder by its path alone: prefix_ holds the path ending in a backslash, and
 * an empty prefix_ means not open. Both ways of opening check the attributes first and store the
 * text only when the check passes, so a child's path is later made by plain concatenation. No
 * system handle is kept between calls, so each call goes by whatever bears that path at the time.
 */
#include <windows.h>

#include "platform/folder_handle.h"
#include "platform/win/long_path.h"

namespace tarvenix::platform {

FolderHandle::FolderHandle(FolderHandle&& other) noexcept : prefix_(std::move(other.prefix_)) {
    // A moved-from string may still hold text, and any text left here would make the source count
    // as open.
    other.prefix_.clear();
}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept {
    if (this != &other) {
        prefix_ = std::move(other.prefix_);
        other.prefix_.clear();
    }
    return *this;
}

FolderHandle::~FolderHandle() = default;

namespace {

// A folder, and not a link or junction in a folder's place (the root may be one; its children not).
bool check_folder(const std::wstring& path, bool allow_link, std::error_code& error) {
    // The attributes are those of the path's last step itself, so a link shows its reparse bit
    // here instead of its target's attributes.
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        error = std::error_code(static_cast<int>(::GetLastError()), std::system_category());
        return false;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        error = std::make_error_code(std::errc::not_a_directory);
        return false;
    }
    if (!allow_link && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
        return false;
    }
    error.clear();
    return true;
}

// Keeps the rule that a stored prefix ends in exactly one added separator at most: "\\?\C:\data"
// gains one, while "\\?\C:\" stays as it is.
void add_separator(std::wstring& prefix) {
    if (!prefix.empty() && prefix.back() != L'\\') {
        prefix.push_back(L'\\');
    }
}

}  // namespace

FolderHandle FolderHandle::open(const std::filesystem::path& path, std::error_code& error) {
    FolderHandle handle;
    std::wstring full = long_path(path);
    if (check_folder(full, true, error)) {
        add_separator(full);
        handle.prefix_ = std::move(full);
    }
    return handle;
}

FolderHandle FolderHandle::open_child(std::basic_string_view<char_type> name, std::error_code& error) const {
    FolderHandle handle;
    // The name is joined as it stands, so this handle must be open: with an empty prefix_ the bare
    // name would be looked up instead.
    std::wstring full = prefix_;
    full.append(name);
    if (check_folder(full, false, error)) {
        add_separator(full);
        handle.prefix_ = std::move(full);
    }
    return handle;
}

bool FolderHandle::identity(FolderIdentity& out, std::error_code& error) const {
    if (prefix_.empty()) {
        error = std::make_error_code(std::errc::bad_file_descriptor);
        return false;
    }
    // The folder itself, never what a reparse point in its place leads to.
    const HANDLE folder = ::CreateFileW(
        prefix_.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        error = std::error_code(static_cast<int>(::GetLastError()), std::system_category());
        return false;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    const bool got = ::GetFileInformationByHandle(folder, &information) != 0;
    // The code is saved before CloseHandle, which may overwrite it.
    const DWORD failure = got ? 0 : ::GetLastError();
    ::CloseHandle(folder);
    if (!got) {
        error = std::error_code(static_cast<int>(failure), std::system_category());
        return false;
    }
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        error = std::make_error_code(std::errc::not_a_directory);
        return false;
    }
    error.clear();
    out.volume = information.dwVolumeSerialNumber;
    // Widened before the shift, since a 32-bit value cannot be shifted by 32: high 1 and low 2
    // give 4294967298.
    out.index = (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return true;
}

bool FolderHandle::is_open() const {
    return !prefix_.empty();
}

void FolderHandle::close() {
    prefix_.clear();
}

}  // namespace tarvenix::platform
