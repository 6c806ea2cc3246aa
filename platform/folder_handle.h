#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

namespace tarvenix::platform {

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
