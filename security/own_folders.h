#pragma once

#include <filesystem>
#include <vector>

namespace tarvenix::security {

// Tarvenix's own folders (its data folder, the backup and quarantine folders, the protection key's
// folder). Nothing in them is ever sent to an outside service: they hold the operator's backups, the
// quarantined malware and secrets.
class OwnFolders {
public:
    OwnFolders() = default;
    // Empty entries are dropped; each folder is made absolute with its links resolved.
    explicit OwnFolders(const std::vector<std::filesystem::path>& folders);

    // Whether the file lies in one of the folders, by its path as given or by the path its links lead to
    // (a link elsewhere that points into the quarantine folder counts as inside it).
    bool holds(const std::filesystem::path& file) const;
    // The same for a path already free of links (a file reached by a walk from a resolved root that
    // enters no link), without asking the file system.
    bool holds_resolved(const std::filesystem::path& file) const { return lies_within(file); }
    const std::vector<std::filesystem::path>& folders() const { return folders_; }

private:
    bool lies_within(const std::filesystem::path& path) const;

    std::vector<std::filesystem::path> folders_;
};

// The path with every link resolved that can be (the part that does not exist is kept as written), or the
// absolute path when that fails.
std::filesystem::path resolved_path(const std::filesystem::path& path);

}  // namespace tarvenix::security
