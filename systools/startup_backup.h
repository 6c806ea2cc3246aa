#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "systools/startup_items.h"

namespace tarvenix::systools {

// The file, in the workspace data folder, that keeps a copy of every startup value the manager removed.
inline constexpr const char* STARTUP_REMOVED_FILE = "startup_removed.json";

// A removed startup value as it was before the removal, enough to write it back as it stood.
struct RemovedStartupEntry {
    RegistryValue value;   // name, kind and data, read without expanding environment names
    std::string location;  // the startup location as listed ("HKCU\Software\...\Run")
    std::string key;       // the key's full name ("HKEY_CURRENT_USER\Software\...\Run")
    std::string command;   // the command as the listing showed it
    std::string user;
    std::string removed;  // local time of the removal, "%Y-%m-%d %H:%M:%S"

    bool operator==(const RemovedStartupEntry& other) const;
};

// The saved copies, oldest first. A missing file holds none; a file that cannot be read or is not the
// list this system writes throws std::runtime_error naming it (and is never written over).
std::vector<RemovedStartupEntry> load_removed_entries(const std::filesystem::path& file);
// The file's text: {"entries": [...]} with two-space indentation and non-ASCII characters escaped.
std::string removed_entries_text(const std::vector<RemovedStartupEntry>& entries);
// Adds an entry and replaces the file atomically (written beside, flushed, renamed); throws
// std::runtime_error or std::system_error when the file cannot be read or written.
void save_removed_entry(const std::filesystem::path& file, const RemovedStartupEntry& entry);
// Takes the first saved entry equal to `entry` out of the file (replaced atomically); false when there
// is none. Throws like save_removed_entry.
bool drop_removed_entry(const std::filesystem::path& file, const RemovedStartupEntry& entry);

// The local time now as "%Y-%m-%d %H:%M:%S".
std::string removal_time_now();

}  // namespace tarvenix::systools
