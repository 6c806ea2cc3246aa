#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/system_folders.h"
#include "platform/tree_removal.h"
#include "platform/user_registry.h"
#include "systools/cookie_keep_list.h"

namespace tarvenix::systools {

// Explorer history lists under the current user's hive, in the order they are cleaned.
inline const std::vector<std::string> REGISTRY_HISTORY_TARGETS = {
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\RunMRU",
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\TypedPaths",
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\RecentDocs",
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ComDlg32\\LastVisitedPidlMRU",
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ComDlg32\\OpenSavePidlMRU",
};

// Chromium browsers and their user-data folders below LOCALAPPDATA (Windows), in order.
inline const std::vector<std::pair<std::string, std::vector<std::string>>> BROWSER_COOKIE_LOCATIONS = {
    {"Google Chrome", {"Google\\Chrome\\User Data"}},
    {"Microsoft Edge", {"Microsoft\\Edge\\User Data"}},
    {"Brave", {"BraveSoftware\\Brave-Browser\\User Data"}},
};
// The same browsers' folders below the desktop's configuration folder (XDG_CONFIG_HOME).
inline const std::vector<std::pair<std::string, std::vector<std::string>>> BROWSER_CONFIG_LOCATIONS = {
    {"Google Chrome", {"google-chrome"}},
    {"Microsoft Edge", {"microsoft-edge"}},
    {"Brave", {"BraveSoftware/Brave-Browser"}},
};

inline const std::string FIREFOX_NAME = "Mozilla Firefox";
inline const std::string INTERNET_EXPLORER_NAME = "Internet Explorer";

// How long an entry of a shared temporary folder that holds live entries (POSIX /tmp, /var/tmp) must be
// untouched before the cleanup removes it: a program that still runs has touched its files within a day.
inline constexpr std::chrono::hours SHARED_TEMP_UNTOUCHED_FOR{24};

// What the cleaners ask of the system, so tests set every folder themselves.
struct CleanupEnvironment {
    // Environment variables; nullopt when unset.
    std::function<std::optional<std::string>(const std::string&)> variable;
    std::filesystem::path home;
    // Tarvenix's own folders (data folder with settings, backups, quarantine): never entered.
    std::vector<std::filesystem::path> own_folders;
    std::filesystem::path windows_folder;
    std::vector<std::filesystem::path> protected_folders;
    std::vector<std::filesystem::path> shared_temp;
    bool shared_temp_own_entries_only = false;
    // In the shared temporary folders only regular files and folders untouched for
    // SHARED_TEMP_UNTOUCHED_FOR go (see platform::TreeRemovalOptions::untouched_before).
    bool shared_temp_holds_live_entries = false;
    std::function<std::chrono::system_clock::time_point()> now = std::chrono::system_clock::now;
    std::vector<std::string> temp_variables = {"TEMP", "TMP"};
    bool windows_profile = true;
    platform::UserRegistry registry;
    // Whether a browser's lock link shows it running.
    std::function<bool(const std::filesystem::path&)> browser_running = platform::browser_lock_held;
    // Files held open by some process (empty: asked of the system).
    std::function<platform::OpenFiles()> open_files = platform::OpenFiles::of_all_processes;
    // Sites whose cookies stay (see cookie_keep_list.h); empty: cookie databases are deleted whole.
    CookieKeepList cookie_keep_sites;
};

// The real system: its environment, home folder and system folders, and Tarvenix's own folders.
CleanupEnvironment system_cleanup_environment(const std::filesystem::path& home,
                                              std::vector<std::filesystem::path> own_folders);

// "{n} B" below 1024, else one decimal in KB, MB, GB or TB.
std::string format_bytes_size(std::int64_t size);

struct RemovalCounts {
    std::uint64_t files = 0;
    std::uint64_t folders = 0;
    std::uint64_t bytes = 0;
    std::vector<platform::LeftEntry> left;  // every entry that stayed, with the reason
};

// Removes a path and everything below it, never following a link and never leaving its file system.
// Counts exactly what went; what stays is listed in `left`.
RemovalCounts remove_path_safely(const std::filesystem::path& path);

struct TempCleanupResult {
    std::uint64_t files_removed = 0;
    std::uint64_t folders_removed = 0;
    std::uint64_t bytes_freed = 0;
    std::uint64_t targets_scanned = 0;
    std::vector<std::string> locked_items;
    std::vector<std::string> admin_required_items;
    std::vector<std::string> other_failed_items;
};

struct RegistryCleanupResult {
    std::uint64_t keys_reset = 0;
    std::uint64_t values_removed = 0;
    std::vector<std::string> failed_items;
};

struct BrowserCleanupResult {
    std::uint64_t files_removed = 0;
    std::uint64_t folders_removed = 0;
    std::uint64_t bytes_freed = 0;
    std::vector<std::string> browsers_touched;
    std::vector<std::string> browsers_detected;
    std::vector<std::string> browsers_locked;
    std::vector<std::string> locked_items;
    // With a keep-list the cookie databases are edited instead of deleted: the rows that went and the
    // rows of the kept sites that stayed, over every database edited.
    bool cookies_filtered = false;
    std::uint64_t cookies_removed = 0;
    std::uint64_t cookies_kept = 0;
    // Profile folders that could not be formed (a variable missing or relative), so were not searched.
    std::vector<std::string> notes;
};

// One temporary root as the preview shows it and the run removes it.
struct TempTarget {
    std::filesystem::path root;  // as named, links resolved
    bool windows_temp = false;   // the shared system folder
    std::string refusal;         // why it is never entered; empty when it is planned
    platform::TreePlan plan;
    platform::TreeRemovalOptions options;
};

struct TempCleanupPlan {
    std::vector<TempTarget> targets;
};

// The roots in order (TEMP, TMP, ... then the shared folders), each refused or planned.
TempCleanupPlan plan_temp_cleanup(const CleanupEnvironment& environment);
// Removes the planned entries of the chosen roots; the refused roots become failure items.
TempCleanupResult run_temp_cleanup_plan(const TempCleanupPlan& plan, bool include_windows_temp,
                                        const CleanupEnvironment& environment);
TempCleanupResult clean_temp_locations(const CleanupEnvironment& environment,
                                       bool include_windows_temp = true);

// Why a temporary root may not be entered, or an empty text.
std::string temp_root_refusal(const std::filesystem::path& named, const std::filesystem::path& resolved,
                              const CleanupEnvironment& environment);

// One browser target: a file or folder of a profile.
struct BrowserTarget {
    std::string browser;
    bool cookies = false;  // a cookie store (else history)
    std::filesystem::path path;
    bool browser_running = false;  // its profile is locked by the running browser
    platform::TreePlan plan;
    // A cookie database itself ("Cookies", "cookies.sqlite"), whose rows a keep-list edits, or one of its
    // journal files, which then stay with it.
    bool cookie_database = false;
    bool cookie_journal = false;
    bool firefox = false;
};

struct BrowserCleanupPlan {
    std::vector<BrowserTarget> targets;  // in the order they are cleaned
    std::vector<std::string> notes;      // folders that could not be formed (a missing variable)
};

BrowserCleanupPlan plan_browser_cleanup(const CleanupEnvironment& environment, bool include_cookies = true,
                                        bool include_history = true);
// With `keep_sites`, cookie databases are not deleted: the rows of other sites go, in one transaction,
// while the browser is closed, and their journal files stay.
BrowserCleanupResult run_browser_cleanup_plan(const BrowserCleanupPlan& plan, bool include_cookies,
                                              bool include_history, const CookieKeepList& keep_sites = {});
BrowserCleanupResult clean_browser_cookie_files(const CleanupEnvironment& environment,
                                                bool include_cookies = true, bool include_history = true);

// Existing targets of a Chromium user-data folder's "Default" and "Profile..." folders.
std::vector<std::filesystem::path> chromium_cookie_targets(const std::filesystem::path& root);
std::vector<std::filesystem::path> chromium_history_targets(const std::filesystem::path& root);
// Existing targets of each Firefox profile directly under `profiles`.
std::vector<std::filesystem::path> firefox_cookie_targets(const std::filesystem::path& profiles);
std::vector<std::filesystem::path> firefox_history_targets(const std::filesystem::path& profiles);
// Existing targets under LOCALAPPDATA's "Microsoft\Windows" folder.
std::vector<std::filesystem::path> internet_explorer_history_targets(
    const std::filesystem::path& windows_folder);

// The folders the finders are given, from the environment; empty when a variable is missing or relative
// (the plan's notes say so).
std::filesystem::path firefox_profiles_folder(const CleanupEnvironment& environment, std::string& note);
std::filesystem::path internet_explorer_folder(const CleanupEnvironment& environment, std::string& note);
std::vector<std::pair<std::string, std::filesystem::path>> chromium_user_data_folders(
    const CleanupEnvironment& environment, std::string& note);

// One history key as the preview shows it.
struct RegistryKeyPreview {
    std::string key;
    bool exists = false;
    std::uint64_t values = 0;   // stored directly in it
    std::uint64_t subkeys = 0;  // all keys below it
    std::string error;
};

std::vector<RegistryKeyPreview> preview_registry_history(const platform::UserRegistry& registry);
// Deletes `subkey` below the registry's base with all its subkeys, depth first; the number of keys
// deleted (0 when it does not exist). Errors other than a missing key are thrown as std::system_error.
std::uint64_t _delete_registry_tree(const platform::UserRegistry& registry, const std::string& subkey);
RegistryCleanupResult clean_registry_history(const platform::UserRegistry& registry);

// "{path}: {reason}" as the result lists show it.
std::string left_item_text(const platform::LeftEntry& entry);

}  // namespace tarvenix::systools
