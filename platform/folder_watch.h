#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <system_error>
#include <vector>

namespace tarvenix::platform {

// What the system told about the watched trees since the last wait.
struct FolderNews {
    // Files and folders whose entry was created, written, renamed to or from, or removed, each once, in the
    // order the system told; full paths below a watched root. A folder named here may hold files that were
    // never told one by one (a folder moved in): the reader lists it.
    std::vector<std::filesystem::path> paths;
    // The system dropped news (its queue overflowed): only a full listing of every root is sure now.
    bool overflow = false;
    // Roots that vanished, were moved or stopped being watched; their watch has ended.
    std::vector<std::filesystem::path> lost_roots;

    bool empty() const { return paths.empty() && !overflow && lost_roots.empty(); }
};

// The system's file-change notifications for whole folder trees (inotify with a watch per folder on
// Linux, new folders added as they appear; ReadDirectoryChangesW over each root's subtree on Windows).
// Links are never entered: a link to a folder is told as an entry of its own folder, never watched
// through. One thread uses a watch at a time.
class FolderWatch {
public:
    virtual ~FolderWatch() = default;

    // Starts telling about `root` and every folder below it. False, with `error`, when the system gives
    // no notifications for it (the caller then lists it on a timer).
    virtual bool add_root(const std::filesystem::path& root, std::error_code& error) = 0;
    // Waits up to `timeout` for the first news and returns what has arrived by then (empty after the
    // time-out).
    virtual FolderNews wait(std::chrono::milliseconds timeout) = 0;
};

// The running system's notifications.
std::unique_ptr<FolderWatch> make_folder_watch();

// How the code that watches makes its watch; tests hand in one that fails or records.
using FolderWatchFactory = std::function<std::unique_ptr<FolderWatch>()>;

}  // namespace tarvenix::platform
