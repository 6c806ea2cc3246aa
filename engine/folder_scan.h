#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "engine/records.h"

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

// Lazy depth-first walk: a folder's files in listing order, then its subfolders in listing order.
// Below the root, folders whose names begin with '$' are skipped, links to folders are neither entered
// nor yielded, and folders that cannot be listed are skipped silently.
class FileWalker {
public:
    explicit FileWalker(std::filesystem::path root);
    ~FileWalker();
    FileWalker(FileWalker&&) noexcept;
    FileWalker& operator=(FileWalker&&) noexcept;

    // Stores the next file's path in `out`; false when the walk is over.
    bool next(std::filesystem::path& out);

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
