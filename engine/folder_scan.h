#pragma once

#include <chrono>
#include <cstddef>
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
// system's path length; a folder that cannot be entered or listed is yielded with `folder_error`. Nor is
// depth limited by the number of files a process may open: besides the root, only the WALK_FOLDERS_HELD
// deepest folders with subfolders still to enter are held open, and one let go is opened again by name
// from the folder above it when its turn comes back, only if it is still the folder that was listed (a
// link or another folder put in its place since is yielded with `folder_error` for each subfolder left).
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
    // The open folder of the file `next` yielded last, shared, so that it may be used after the walk has
    // moved on (a scan's workers open files there).
    std::shared_ptr<platform::FolderHandle> current_folder() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

inline constexpr std::size_t WALK_FOLDERS_HELD = 16;

FileWalker iter_files(const std::filesystem::path& root);
std::int64_t count_files(const std::filesystem::path& root);

// How many threads check files: `workers` when set, else the number in the environment variable
// TARVENIX_SCAN_WORKERS, else one per processor core, at most DEFAULT_SCAN_WORKERS_CAP. One worker checks
// every file on the caller's thread.
struct ScanOptions {
    unsigned workers = 0;
};
inline constexpr const char* SCAN_WORKERS_VARIABLE = "TARVENIX_SCAN_WORKERS";
inline constexpr unsigned DEFAULT_SCAN_WORKERS_CAP = 8;
inline constexpr unsigned MAX_SCAN_WORKERS = 64;
// Files a worker may have in flight (walked and not yet reported): enough that the other workers keep
// busy while one decodes a large archive, since files are reported in the walk's order. Each holds its
// path and, shared with the other files of its folder, the folder's open handle; at most
// SCAN_FOLDERS_IN_FLIGHT folders are held this way. Then the bytes of file data all of a scan's workers
// hold at once (their read blocks and the archives read whole).
inline constexpr std::size_t SCAN_WINDOW_PER_WORKER = 256;
inline constexpr std::size_t SCAN_FOLDERS_IN_FLIGHT = 64;
inline constexpr std::size_t FILE_DATA_IN_FLIGHT = 32u << 20;
// How often the cancel callback is asked while the scan waits for a worker.
inline constexpr std::chrono::milliseconds CANCEL_POLL_INTERVAL{5};

// How a scan with this many workers shares FILE_DATA_IN_FLIGHT: the block each worker reads in, and the
// bytes left for archives read whole. All of a scan's blocks and archives read whole together stay within
// FILE_DATA_IN_FLIGHT for any number of workers up to MAX_SCAN_WORKERS: past the count whose full-size
// blocks fill the bound, the blocks are made smaller and no archive is read whole.
struct ScanDataShares {
    std::size_t read_block = 0;
    std::size_t whole_reads = 0;
};
ScanDataShares scan_data_shares(unsigned workers);

// The number of workers ScanOptions{requested} gives.
unsigned scan_workers(unsigned requested);
// The most files a scan with this many workers has walked but not yet reported.
std::size_t scan_window(unsigned workers);

// Throws FolderNotFoundError, NotAFolderError, or ScanCancelledError("The scan was stopped by the user.").
// Whatever the number of workers, the callbacks run on the caller's thread and see exactly what a scan with
// one worker shows them, in the same order: the files as the walk reaches them, each one's progress call
// after the lines of the one before.
std::vector<FileIssue> scan_folder(const std::filesystem::path& root, const LogCallback& logger = {},
                                   const ProgressCallback& progress_callback = {},
                                   const CancelCallback& cancel_callback = {},
                                   const ScanOptions& options = {});

// The checks of one file in scan order (read test, then by extension); nothing for a healthy file.
// Used by the scan and by the window's re-inspection of a single result.
std::optional<FileIssue> inspect_file(const std::filesystem::path& path);

}  // namespace tarvenix
