#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace tarvenix::platform {

// What tells one folder from another while both exist: the device and inode numbers on POSIX, the volume
// serial number and file index on Windows. A folder renamed away and replaced by another of its name
// gets a different one.
struct FolderIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;

    bool operator==(const FolderIdentity&) const = default;
};

// An open folder that names below it are resolved against, so a walk reaches any depth whatever the
// length of the full path: a descriptor (openat) on POSIX, the long "\\?\" form of the path on Windows.
// RAII; move-only.
class FolderHandle {
public:
    using char_type = std::filesystem::path::value_type;

    FolderHandle() = default;
    FolderHandle(FolderHandle&& other) noexcept;
    FolderHandle& operator=(FolderHandle&& other) noexcept;
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
    ~FolderHandle();

    // Opens `path` (a link given as the root itself is followed). A closed handle and `error` on failure.
    static FolderHandle open(const std::filesystem::path& path, std::error_code& error);
    // Opens the subfolder `name` without following a link in its place.
    FolderHandle open_child(std::basic_string_view<char_type> name, std::error_code& error) const;

    // The identity of the folder this handle opened (on Windows: of what its path names now, which must
    // be a folder and not a link or junction). False, with `error`, when it cannot be had.
    bool identity(FolderIdentity& out, std::error_code& error) const;

    bool is_open() const;
    void close();

#ifdef _WIN32
    // The folder in the long-path form, with a trailing separator.
    const std::wstring& prefix() const {
        return prefix_;
    }
#else
    int descriptor() const {
        return fd_;
    }
#endif

private:
#ifdef _WIN32
    std::wstring prefix_;
#else
    int fd_ = -1;
#endif
};

}  // namespace tarvenix::platform
