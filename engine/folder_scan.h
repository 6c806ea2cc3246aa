#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/records.h"
#include "platform/folder_handle.h"

namespace tarvenix {

// "The folder does not exist: {root}"
class FolderNotFoundError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "Path-ul nu este folder: {root}"
class NotAFolderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file reached by the walk, as views into the walker's own buffers, valid until its next call.
struct WalkedFile {
    std::basic_string_view<std::filesystem::path::value_type> path;  // native form, NUL-terminated
    std::basic_string_view<std::filesystem::path::value_type> name;  // the last component of `path`
    // The open folder that holds it: open `name` there, since `path` may be longer than the system
    // accepts.
    const platform::FolderHandle* folder = nullptr;
    // Set when `path` is a folder that could not be entered or listed (the walk goes on without it).
    std::error_code folder_error;
};

// Lazy depth-first walk: a folder's files in listing order, then its subfolders in listing order.
// Below the root, folders whose names begin with '$' are skipped and links to folders are neither
// entered nor yielded. Folders are entered through open folder handles, so depth is not limited by the
// system's path length; a folder that cannot be entered or listed is yielded with `folder_error`.
class FileWalker {
public:
    explicit FileWalker(std::filesystem::path root);
    ~FileWalker();
    FileWalker(FileWalker&&) noexcept;
    FileWalker& operator=(FileWalker&&) noexcept;

    // Stores the next file's path in `out`; false when the walk is over.
    bool next(std::filesystem::path& out);
    // The same without building a path object: what the scan and the count use, since most files need
    // nothing but their native name to be opened and judged.
    bool next(WalkedFile& out);

private:
    struct State;
    std::unique_ptr<State> state_;
};

FileWalker iter_files(const std::filesystem::path& root);
std::int64_t count_files(const std::filesystem::path& root);

// Throws FolderNotFoundError, NotAFolderError, or ScanCancelledError("The scan was stopped by the user.").
std::vector<FileIssue> scan_folder(const std::filesystem::path& root, const LogCallback& logger = {},
                                   const ProgressCallback& progress_callback = {},
                                   const CancelCallback& cancel_callback = {});

// The checks of one file in scan order (read test, then by extension); nothing for a healthy file.
// Used by the scan and by the window's re-inspection of a single result.
std::optional<FileIssue> inspect_file(const std::filesystem::path& path);

}  // namespace tarvenix
