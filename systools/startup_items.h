#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "systools/powershell_runner.h"

namespace tarvenix::systools {

inline constexpr int STARTUP_INVENTORY_TIMEOUT_S = 30;
inline constexpr int STARTUP_CHANGE_TIMEOUT_S = 25;

// One startup entry. Every member is outside text (any program can register an entry) and is shown as
// plain text only.
struct StartupItem {
    std::string name;
    std::string command;
    std::string location;  // a registry key ("HKLM\...", "HKCU\...", "HKU\<SID>\...") or a startup folder
    std::string user;
};

// Where the entries come from: the Windows registry's Run keys and startup folders through the scripting
// shell, or, where those do not exist, the XDG autostart folders (read only).
enum class StartupSource { windows_startup, xdg_autostart };
StartupSource native_startup_source();

// The listing script: every startup command Windows reports, sorted by name. A refused query stops the
// script with its error rather than reading as an empty list.
std::string startup_script();
std::vector<StartupItem> startup_items_from(const std::vector<PowerShellRecord>& records);
// Runs startup_script (30 s). Throws PowerShellError with the shell's message when the list cannot be
// read; nothing registered gives an empty list.
std::vector<StartupItem> startup_inventory();

// Registry-backed entries: the location holds "HKLM" or "HKCU" (exact letter case), or begins with
// "HKU\" (the user hives, which is how Windows reports a user's own Run entries). User-scope entries: a
// user that is not empty and not "<all users>" in any letter case.
bool is_registry_item(const StartupItem& item);
bool is_user_scope_item(const StartupItem& item);

// A registry key named by a startup location.
enum class RegistryHive { current_user, local_machine, users };
struct RegistryKeyPath {
    RegistryHive hive = RegistryHive::current_user;
    std::string subkey;  // below the hive, as written in the location
};
// "HKCU\", "HKLM\" and "HKU\" followed by a key path, the prefixes in exact letter case; nothing for any
// other location (a startup folder, "hkcu\...", a bare hive).
std::optional<RegistryKeyPath> registry_key_path(std::string_view location);
// The key's full name: "HKEY_CURRENT_USER\Software\...".
std::string registry_key_name(const RegistryKeyPath& key);
// The same key as the shell's registry provider names it: "Registry::HKEY_CURRENT_USER\...".
std::string registry_provider_path(const RegistryKeyPath& key);

// One registry value with its kind, exactly as stored (an expandable string keeps "%ProgramFiles%").
// Kinds: "String", "ExpandString", "MultiString" (`strings`), "DWord" and "QWord" (`data` in decimal,
// a DWord as the signed 32-bit number the registry API gives), "Binary" (`data` in Base64).
struct RegistryValue {
    std::string name;
    std::string kind;
    std::string data;
    std::vector<std::string> strings;
};
// Whether a value of this kind can be written back as it was.
bool is_restorable_kind(std::string_view kind);

// Reads the value `name` of the key through the registry API (64-bit view, no wildcard anywhere):
// prints it as one JSON record, or nothing when the key or the value does not exist.
std::string registry_value_read_script(const RegistryKeyPath& key, std::string_view name);
// The shell's record as a value; nothing for no record. Throws PowerShellError for a record it cannot
// read (a MultiString whose strings are not a JSON list).
std::optional<RegistryValue> registry_value_from(const std::vector<PowerShellRecord>& records);
// Runs registry_value_read_script (25 s). Throws PowerShellError when the shell fails.
std::optional<RegistryValue> read_registry_value(const RegistryKeyPath& key, std::string_view name);

// Deletes the value `name` of the key, named literally (the registry API reads no wildcards): fails with
// a message on standard error when the key or the value is gone; writes the value's data to the console
// before deleting it.
std::string registry_value_delete_script(const RegistryKeyPath& key, std::string_view name);
// Writes `value` into the key (created when missing) with its kind, replacing a value of that name.
// Throws PowerShellError for a kind that cannot be written back or data that does not fit it.
std::string registry_value_write_script(const RegistryKeyPath& key, const RegistryValue& value);

// The XDG stand-in: the ".desktop" entries of the user's autostart folder ($XDG_CONFIG_HOME/autostart,
// else ~/.config/autostart) and of each system folder ($XDG_CONFIG_DIRS, else /etc/xdg, each with
// "autostart"). A user file hides a system file of the same name; entries that are hidden or switched off
// are left out. Sorted by name, letter case ignored. The location is the folder; the user is `user_name`
// for the user's folder and "<All Users>" for the system folders.
struct AutostartFolders {
    std::filesystem::path user;
    std::vector<std::filesystem::path> system;
};
AutostartFolders autostart_folders(const std::filesystem::path& home);
std::vector<StartupItem> autostart_inventory(const AutostartFolders& folders, std::string_view user_name);
// One ".desktop" file's text as an entry; nothing for a file that is hidden, switched off or not an
// application entry. `fallback_name` names an entry without a Name key.
std::optional<StartupItem> autostart_entry(std::string_view text, std::string_view fallback_name);

}  // namespace tarvenix::systools
