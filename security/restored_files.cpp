/*
 * Keeps a mutex-guarded list with at most one record per path, where platform::same_path decides
 * which paths are equal. Each method holds the lock for its whole body, so a lookup never meets
 * the gap between add's removal and its insertion.
 */
#include "security/restored_files.h"

#include <algorithm>

#include "platform/path_compare.h"

namespace tarvenix::security {

void RestoredFiles::add(const std::filesystem::path& path, const std::string& sha256) {
    std::lock_guard lock(mutex_);
    // The latest restore at a path is the one that counts.
    restored_.erase(
        std::remove_if(restored_.begin(), restored_.end(),
                       [&](const Restored& restored) { return platform::same_path(restored.path, path); }),
        restored_.end());
    restored_.push_back({path, sha256});
}

bool RestoredFiles::holds_path(const std::filesystem::path& path) const {
    std::lock_guard lock(mutex_);
    return std::any_of(restored_.begin(), restored_.end(),
                       [&](const Restored& restored) { return platform::same_path(restored.path, path); });
}

bool RestoredFiles::holds(const std::filesystem::path& path, const std::string& sha256) const {
    std::lock_guard lock(mutex_);
    // The digest is compared first, so the path comparison runs only for records with equal
    // content.
    return std::any_of(restored_.begin(), restored_.end(), [&](const Restored& restored) {
        return restored.sha256 == sha256 && platform::same_path(restored.path, path);
    });
}

}  // namespace tarvenix::security
