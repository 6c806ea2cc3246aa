#include "systools/privacy_cleanup.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <system_error>

#include "platform/ascii_text.h"
#include "platform/path_compare.h"
#include "platform/system_folders.h"
#include "platform/utf8_path.h"
#include "systools/cookie_store.h"

namespace tarvenix::systools {

namespace fs = std::filesystem;

namespace {

// A relative path written with backslashes, as the tables write them, made of components.
fs::path relative_path(const std::string& text) {
    fs::path path;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find_first_of("\\/", start), text.size());
        if (end > start) {
            path /= platform::path_from_utf8(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return path;
}

fs::path resolved(const fs::path& path) {
    std::error_code error;
    fs::path result = fs::weakly_canonical(path, error);
    return error ? path.lexically_normal() : result;
}

bool is_file_or_link(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    return !error && fs::exists(status);
}

// An absolute folder from a variable, or empty with a note.
fs::path absolute_variable(const CleanupEnvironment& environment, const std::string& name,
                           std::string& note) {
    const std::optional<std::string> value = environment.variable ? environment.variable(name) : std::nullopt;
    if (!value || value->empty()) {
        note = name + " is not set: its browser folders were skipped.";
        return {};
    }
    const fs::path path = platform::path_from_utf8(*value);
    if (!path.is_absolute()) {
        note = name + " is not an absolute folder (" + *value + "): its browser folders were skipped.";
        return {};
    }
    return path;
}

}  // namespace

CleanupEnvironment system_cleanup_environment(const fs::path& home, std::vector<fs::path> own_folders) {
    CleanupEnvironment environment;
    environment.variable = [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        if (value == nullptr) {
            return std::nullopt;
        }
        return std::string(value);
    };
    environment.home = home;
    environment.own_folders = std::move(own_folders);
    const platform::SystemFolders folders = platform::system_folders();
    environment.windows_folder = folders.windows;
    environment.protected_folders = folders.protected_folders;
    environment.shared_temp = folders.shared_temp;
    environment.shared_temp_own_entries_only = folders.shared_temp_own_entries_only;
    environment.shared_temp_holds_live_entries = folders.shared_temp_holds_live_entries;
    environment.temp_variables = folders.temp_variables;
    environment.windows_profile = folders.windows_profile;
    return environment;
}

std::string format_bytes_size(std::int64_t size) {
    if (size < 1024) {
        return std::to_string(std::max<std::int64_t>(size, 0)) + " B";
    }
    static const char* const units[] = {"KB", "MB", "GB", "TB"};
    double value = static_cast<double>(size);
    std::size_t unit = 0;
    value /= 1024.0;
    while (value >= 1024.0 && unit + 1 < std::size(units)) {
        value /= 1024.0;
        ++unit;
    }
    char text[64];
    std::snprintf(text, sizeof(text), "%.1f %s", value, units[unit]);
    return text;
}

std::string left_item_text(const platform::LeftEntry& entry) {
    return platform::path_for_display(entry.path) + ": " + entry.error.message();
}

RemovalCounts remove_path_safely(const fs::path& path) {
    const platform::TreeRemovalResult result =
        platform::remove_planned_tree(platform::plan_tree_removal(path));
    return {result.removed.files, result.removed.folders, result.removed.bytes, result.left};
}

// ---- Temporary folders ----

std::string temp_root_refusal(const fs::path& named, const fs::path& root,
                              const CleanupEnvironment& environment) {
    if (!named.is_absolute() || !root.is_absolute()) {
        return "refused: not an absolute path";
    }
    if (root == root.root_path() || !root.has_relative_path()) {
        return "refused: the root of a drive or of the file system";
    }
    if (!environment.home.empty() && platform::path_is_within(resolved(environment.home), root)) {
        return "refused: the home folder or a folder above it";
    }
    if (!environment.windows_folder.empty() &&
        platform::path_is_within(resolved(environment.windows_folder), root)) {
        return "refused: the Windows folder or a folder above it";
    }
    for (const fs::path& folder : environment.protected_folders) {
        const fs::path protected_folder = resolved(folder);
        if (platform::path_is_within(protected_folder, root) ||
            platform::path_is_within(root, protected_folder)) {
            return "refused: a protected system folder";
        }
    }
    for (const fs::path& folder : environment.own_folders) {
        const fs::path own = resolved(folder);
        if (platform::path_is_within(own, root) || platform::path_is_within(root, own)) {
            return "refused: it holds Tarvenix's own data (settings, backups or quarantine)";
        }
    }
    return {};
}

TempCleanupPlan plan_temp_cleanup(const CleanupEnvironment& environment) {
    struct Candidate {
        fs::path named;
        bool windows_temp;
    };
    std::vector<Candidate> candidates;
    for (const std::string& name : environment.temp_variables) {
        std::optional<std::string> value = environment.variable ? environment.variable(name) : std::nullopt;
        if (!value) {
            continue;
        }
        const std::string text = platform::trimmed(*value, " \t\r\n");
        if (text.empty()) {
            continue;
        }
        if (text[0] == '~' && (text.size() == 1 || text[1] == '/' || text[1] == '\\') &&
            !environment.home.empty()) {
            candidates.push_back({environment.home / platform::path_from_utf8(
                                                         text.substr(std::min<std::size_t>(2, text.size()))),
                                  false});
        } else {
            candidates.push_back({platform::path_from_utf8(text), false});
        }
    }
    for (const fs::path& folder : environment.shared_temp) {
        candidates.push_back({folder, true});
    }

    TempCleanupPlan plan;
    const platform::OpenFiles open_files =
        environment.open_files ? environment.open_files() : platform::OpenFiles();
    // Nanoseconds since 1970, as the file system keeps times.
    const std::int64_t untouched_before =
        environment.shared_temp_holds_live_entries
            ? std::chrono::duration_cast<std::chrono::nanoseconds>(
                  ((environment.now ? environment.now() : std::chrono::system_clock::now()) -
                   SHARED_TEMP_UNTOUCHED_FOR)
                      .time_since_epoch())
                  .count()
            : 0;
    std::vector<fs::path> seen;
    for (const Candidate& candidate : candidates) {
        TempTarget target;
        target.windows_temp = candidate.windows_temp;
        std::error_code error;
        target.root = candidate.named.is_absolute() ? fs::canonical(candidate.named, error) : candidate.named;
        if (error) {
            continue;  // a root that does not exist is not scanned
        }
        if (std::any_of(seen.begin(), seen.end(),
                        [&](const fs::path& p) { return platform::same_path(p, target.root); })) {
            continue;
        }
        seen.push_back(target.root);
        if (candidate.named.is_absolute() && !fs::is_directory(target.root, error)) {
            continue;
        }
        target.refusal = temp_root_refusal(candidate.named, target.root, environment);
        if (target.refusal.empty()) {
            target.options.keep_top = true;
            target.options.own_entries_only =
                candidate.windows_temp && environment.shared_temp_own_entries_only;
            // Sockets and pipes are running programs' endpoints (Tarvenix's own single-instance socket
            // among them): never removable, so never a warning either.
            target.options.spare_endpoints = true;
            if (candidate.windows_temp) {
                target.options.untouched_before = untouched_before;
            }
            target.plan = platform::plan_tree_removal(target.root, [&] {
                platform::TreeRemovalOptions options = target.options;
                options.open_files = &open_files;
                return options;
            }());
        }
        plan.targets.push_back(std::move(target));
    }
    return plan;
}

namespace {

void record_failure(TempCleanupResult& result, const platform::LeftEntry& entry) {
    switch (platform::classify_failure(entry.error)) {
        case platform::FailureClass::in_use:
            result.locked_items.push_back(left_item_text(entry));
            break;
        case platform::FailureClass::needs_admin:
            result.admin_required_items.push_back(left_item_text(entry));
            break;
        case platform::FailureClass::other:
            result.other_failed_items.push_back(left_item_text(entry));
            break;
    }
}

}  // namespace

TempCleanupResult run_temp_cleanup_plan(const TempCleanupPlan& plan, bool include_windows_temp,
                                        const CleanupEnvironment& environment) {
    TempCleanupResult result;
    const platform::OpenFiles open_files =
        environment.open_files ? environment.open_files() : platform::OpenFiles();
    for (const TempTarget& target : plan.targets) {
        if (target.windows_temp && !include_windows_temp) {
            continue;
        }
        if (!target.refusal.empty()) {
            result.other_failed_items.push_back(platform::path_for_display(target.root) + ": " +
                                                target.refusal);
            continue;
        }
        ++result.targets_scanned;
        platform::TreeRemovalOptions options = target.options;
        options.open_files = &open_files;
        const platform::TreeRemovalResult removed = platform::remove_planned_tree(target.plan, options);
        result.files_removed += removed.removed.files;
        result.folders_removed += removed.removed.folders;
        result.bytes_freed += removed.removed.bytes;
        for (const platform::LeftEntry& entry : removed.left) {
            record_failure(result, entry);
        }
    }
    return result;
}

TempCleanupResult clean_temp_locations(const CleanupEnvironment& environment, bool include_windows_temp) {
    return run_temp_cleanup_plan(plan_temp_cleanup(environment), include_windows_temp, environment);
}

// ---- Browser data ----

namespace {

bool is_profile_name(const fs::path& name) {
    const std::string text = platform::path_to_utf8(name);
    return text == "Default" || text.rfind("Profile", 0) == 0;
}

std::vector<fs::path> sorted_subfolders(const fs::path& folder, bool profiles_only) {
    std::vector<fs::path> folders;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::error_code status_error;
        // A link in a profile's place is not followed.
        if (!it->is_directory(status_error) || it->is_symlink(status_error)) {
            continue;
        }
        if (profiles_only && !is_profile_name(it->path().filename())) {
            continue;
        }
        folders.push_back(it->path());
    }
    std::sort(folders.begin(), folders.end());
    return folders;
}

std::vector<fs::path> existing(const std::vector<fs::path>& folders, const std::vector<std::string>& names) {
    std::vector<fs::path> found;
    for (const fs::path& folder : folders) {
        for (const std::string& name : names) {
            fs::path path = folder / relative_path(name);
            if (is_file_or_link(path)) {
                found.push_back(std::move(path));
            }
        }
    }
    return found;
}

const std::vector<std::string> CHROMIUM_COOKIE_NAMES = {"Network\\Cookies", "Network\\Cookies-journal",
                                                        "Cookies", "Cookies-journal"};
const std::vector<std::string> CHROMIUM_HISTORY_NAMES = {"History", "History-journal", "Visited Links"};
const std::vector<std::string> FIREFOX_COOKIE_NAMES = {"cookies.sqlite", "cookies.sqlite-wal",
                                                       "cookies.sqlite-shm"};
const std::vector<std::string> FIREFOX_HISTORY_NAMES = {"places.sqlite", "places.sqlite-wal",
                                                        "places.sqlite-shm"};
const std::vector<std::string> INTERNET_EXPLORER_NAMES = {"History",           "INetCache",
                                                          "INetCookies",       "WebCache\\WebCacheV01.dat",
                                                          "WebCache\\V01.log", "WebCache\\V01.jrs"};

}  // namespace

std::vector<fs::path> chromium_cookie_targets(const fs::path& root) {
    return existing(sorted_subfolders(root, true), CHROMIUM_COOKIE_NAMES);
}

std::vector<fs::path> chromium_history_targets(const fs::path& root) {
    return existing(sorted_subfolders(root, true), CHROMIUM_HISTORY_NAMES);
}

std::vector<fs::path> firefox_cookie_targets(const fs::path& profiles) {
    return profiles.empty() ? std::vector<fs::path>{}
                            : existing(sorted_subfolders(profiles, false), FIREFOX_COOKIE_NAMES);
}

std::vector<fs::path> firefox_history_targets(const fs::path& profiles) {
    return profiles.empty() ? std::vector<fs::path>{}
                            : existing(sorted_subfolders(profiles, false), FIREFOX_HISTORY_NAMES);
}

std::vector<fs::path> internet_explorer_history_targets(const fs::path& windows_folder) {
    return windows_folder.empty() ? std::vector<fs::path>{}
                                  : existing({windows_folder}, INTERNET_EXPLORER_NAMES);
}

std::filesystem::path firefox_profiles_folder(const CleanupEnvironment& environment, std::string& note) {
    if (!environment.windows_profile) {
        return environment.home.empty() ? fs::path() : environment.home / ".mozilla" / "firefox";
    }
    const fs::path app_data = absolute_variable(environment, "APPDATA", note);
    return app_data.empty() ? fs::path() : app_data / "Mozilla" / "Firefox" / "Profiles";
}

std::filesystem::path internet_explorer_folder(const CleanupEnvironment& environment, std::string& note) {
    if (!environment.windows_profile) {
        return {};
    }
    const fs::path local = absolute_variable(environment, "LOCALAPPDATA", note);
    return local.empty() ? fs::path() : local / "Microsoft" / "Windows";
}

std::vector<std::pair<std::string, fs::path>> chromium_user_data_folders(
    const CleanupEnvironment& environment, std::string& note) {
    std::vector<std::pair<std::string, fs::path>> folders;
    fs::path base;
    if (environment.windows_profile) {
        base = absolute_variable(environment, "LOCALAPPDATA", note);
    } else {
        const std::optional<std::string> config =
            environment.variable ? environment.variable("XDG_CONFIG_HOME") : std::nullopt;
        if (config && !config->empty() && platform::path_from_utf8(*config).is_absolute()) {
            base = platform::path_from_utf8(*config);
        } else if (!environment.home.empty()) {
            base = environment.home / ".config";
        }
    }
    if (base.empty()) {
        return folders;
    }
    const auto& table = environment.windows_profile ? BROWSER_COOKIE_LOCATIONS : BROWSER_CONFIG_LOCATIONS;
    for (const auto& [browser, names] : table) {
        for (const std::string& name : names) {
            folders.emplace_back(browser, base / relative_path(name));
        }
    }
    return folders;
}

BrowserCleanupPlan plan_browser_cleanup(const CleanupEnvironment& environment, bool include_cookies,
                                        bool include_history) {
    BrowserCleanupPlan plan;
    if (!include_cookies && !include_history) {
        return plan;
    }
    const auto add = [&](const std::string& browser, bool cookies, const std::vector<fs::path>& paths,
                         bool running) {
        for (const fs::path& path : paths) {
            BrowserTarget target;
            target.browser = browser;
            target.cookies = cookies;
            target.path = path;
            target.browser_running = running;
            const std::string name = platform::path_to_utf8(path.filename());
            target.firefox = browser == FIREFOX_NAME;
            target.cookie_database = cookies && (name == "Cookies" || name == "cookies.sqlite");
            target.cookie_journal = cookies && !target.cookie_database;
            if (!running) {
                target.plan = platform::plan_tree_removal(path);
            }
            plan.targets.push_back(std::move(target));
        }
    };
    std::string local_note;
    for (const auto& [browser, folder] : chromium_user_data_folders(environment, local_note)) {
        const bool running =
            environment.browser_running && environment.browser_running(folder / "SingletonLock");
        if (include_cookies) {
            add(browser, true, chromium_cookie_targets(folder), running);
        }
        if (include_history) {
            add(browser, false, chromium_history_targets(folder), running);
        }
    }
    std::string roaming_note;
    const fs::path profiles = firefox_profiles_folder(environment, roaming_note);
    // Each Firefox profile is judged by its own lock.
    const auto firefox = [&](bool cookies, const std::vector<fs::path>& paths) {
        for (const fs::path& path : paths) {
            const bool running =
                environment.browser_running && environment.browser_running(path.parent_path() / "lock");
            add(FIREFOX_NAME, cookies, {path}, running);
        }
    };
    if (include_cookies) {
        firefox(true, firefox_cookie_targets(profiles));
    }
    if (include_history) {
        firefox(false, firefox_history_targets(profiles));
        add(INTERNET_EXPLORER_NAME, false,
            internet_explorer_history_targets(internet_explorer_folder(environment, local_note)), false);
    }
    for (const std::string& note : {local_note, roaming_note}) {
        if (!note.empty()) {
            plan.notes.push_back(note);
        }
    }
    return plan;
}

BrowserCleanupResult run_browser_cleanup_plan(const BrowserCleanupPlan& plan, bool include_cookies,
                                              bool include_history, const CookieKeepList& keep_sites) {
    BrowserCleanupResult result;
    result.cookies_filtered = include_cookies && !keep_sites.empty();
    std::set<std::string> detected, touched, locked;
    for (const BrowserTarget& target : plan.targets) {
        if ((target.cookies && !include_cookies) || (!target.cookies && !include_history)) {
            continue;
        }
        detected.insert(target.browser);
        if (!keep_sites.empty() && target.cookie_journal) {
            continue;  // stays with its database
        }
        if (target.browser_running) {
            locked.insert(target.browser);
            result.locked_items.push_back(
                platform::path_for_display(target.path) + ": " +
                platform::make_error_code(platform::RemovalError::in_use).message() +
                " (the browser is running)");
            continue;
        }
        if (!keep_sites.empty() && target.cookie_database) {
            const CookieStoreOutcome edited = remove_cookies_outside(
                target.path, target.firefox ? CookieStoreKind::firefox : CookieStoreKind::chromium,
                keep_sites);
            if (edited.ok) {
                touched.insert(target.browser);
                result.cookies_removed += edited.removed;
                result.cookies_kept += edited.kept;
            } else {
                locked.insert(target.browser);
                result.locked_items.push_back(platform::path_for_display(target.path) + ": " +
                                              (edited.busy ? "in use by the browser" : edited.error));
            }
            continue;
        }
        const platform::TreeRemovalResult removed = platform::remove_planned_tree(target.plan);
        result.files_removed += removed.removed.files;
        result.folders_removed += removed.removed.folders;
        result.bytes_freed += removed.removed.bytes;
        if (removed.left.empty()) {
            touched.insert(target.browser);
        } else {
            locked.insert(target.browser);
            for (const platform::LeftEntry& entry : removed.left) {
                result.locked_items.push_back(left_item_text(entry));
            }
        }
    }
    result.notes = plan.notes;
    result.browsers_detected.assign(detected.begin(), detected.end());
    result.browsers_touched.assign(touched.begin(), touched.end());
    result.browsers_locked.assign(locked.begin(), locked.end());
    return result;
}

BrowserCleanupResult clean_browser_cookie_files(const CleanupEnvironment& environment, bool include_cookies,
                                                bool include_history) {
    return run_browser_cleanup_plan(plan_browser_cleanup(environment, include_cookies, include_history),
                                    include_cookies, include_history, environment.cookie_keep_sites);
}

}  // namespace tarvenix::systools
