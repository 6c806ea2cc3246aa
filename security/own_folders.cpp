#include "security/own_folders.h"

#include <algorithm>
#include <system_error>

#include "platform/path_compare.h"

namespace tarvenix::security {

std::filesystem::path resolved_path(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    if (error) {
        resolved = std::filesystem::absolute(path, error);
        if (error) {
            resolved = path;
        }
    }
    return resolved.lexically_normal();
}

OwnFolders::OwnFolders(const std::vector<std::filesystem::path>& folders) {
    for (const auto& folder : folders) {
        if (!folder.empty()) {
            folders_.push_back(resolved_path(folder));
        }
    }
}

bool OwnFolders::lies_within(const std::filesystem::path& path) const {
    return std::any_of(folders_.begin(), folders_.end(), [&](const std::filesystem::path& folder) {
        return platform::path_is_within(path, folder);
    });
}

bool OwnFolders::holds(const std::filesystem::path& file) const {
    if (folders_.empty()) {
        return false;
    }
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(file, error).lexically_normal();
    if (!error && lies_within(absolute)) {
        return true;
    }
    return lies_within(resolved_path(file));
}

}  // namespace tarvenix::security
