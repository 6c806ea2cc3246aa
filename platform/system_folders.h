#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tarvenix::platform {

// The system's own folders, as the privacy cleanup needs them.
struct SystemFolders {
    // The Windows folder (GetWindowsDirectoryW); empty elsewhere.
    std::filesystem::path windows;
    // Folders no cleanup may enter or empty: System32, the Program Files folders; empty elsewhere.
    std::vector<std::filesystem::path> protected_folders;
    // The system's shared temporary folders: the Windows folder's "Temp"; elsewhere /tmp and /var/tmp.
    std::vector<std::filesystem::path> shared_temp;
    // In the shared temporary folders only the user's own entries go (POSIX: by owner; Windows keeps
    // others' files out of reach itself).
    bool shared_temp_own_entries_only = false;
    // Whether other programs keep live files in the shared temporary folders while they run (POSIX /tmp
    // and /var/tmp: lock files, sockets, private folders of services), so only what has been untouched
    // for a while may go there.
    bool shared_temp_holds_live_entries = false;
    // Environment variables naming the user's temporary folders, in order.
    std::vector<std::string> temp_variables;
    // Whether browser profiles live in a Windows user profile (LOCALAPPDATA, APPDATA) or in the
    // desktop's configuration folders (XDG_CONFIG_HOME, ~/.mozilla).
    bool windows_profile = false;
};

SystemFolders system_folders();

// Whether a browser's lock link ("SingletonLock" of a Chromium user-data folder, "lock" of a Firefox
// profile) names a process of this computer that still runs. Windows locks the files themselves, so
// there the answer is always false.
bool browser_lock_held(const std::filesystem::path& lock_link);

}  // namespace tarvenix::platform
