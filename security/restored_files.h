#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace tarvenix::security {

// The files the operator put back from the quarantine in this run, each with the digest of the content
// restored. Restoring is the operator's decision: live protection leaves such a file alone for as long as
// its content is unchanged. Thread-safe (the restore runs on the background task, the watcher on its own
// thread).
class RestoredFiles {
public:
    void add(const std::filesystem::path& path, const std::string& sha256);
    // Whether some content was restored at `path` (the caller then hashes the file to compare).
    bool holds_path(const std::filesystem::path& path) const;
    // Whether exactly this content was restored at `path`.
    bool holds(const std::filesystem::path& path, const std::string& sha256) const;

private:
    struct Restored {
        std::filesystem::path path;
        std::string sha256;
    };
    mutable std::mutex mutex_;
    std::vector<Restored> restored_;
};

}  // namespace tarvenix::security
