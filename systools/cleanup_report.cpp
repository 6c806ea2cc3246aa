/*
 * Turns the results of the registry, temporary file and browser cleanups into the texts shown to
 * the operator, and their plans into preview lines. The report functions run after a cleanup and
 * fill one CleanupReport: console line, status, details, title, subtitle and metric cards, all
 * from the same result. The preview functions run on a plan and give one line per target that the
 * chosen options cover. The functions share no state, and nothing here removes anything; the one
 * preview step that goes beyond the plan is the cookie count made for a keep-list.
 */
#include "systools/cleanup_report.h"

#include "platform/utf8_path.h"
#include "systools/cookie_store.h"

namespace tarvenix::systools {

namespace {

// The text for an empty list is the caller's choice, because the console line wants a short word
// where the details want a sentence.
std::string joined(const std::vector<std::string>& names, const std::string& none) {
    if (names.empty()) {
        return none;
    }
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
}

// Items beyond the limit are left out without a note. The counts in the reports come from the full
// lists, so a count can be higher than the number of lines below it.
void add_items(std::vector<std::string>& lines, const std::vector<std::string>& items, std::size_t limit) {
    for (std::size_t i = 0; i < items.size() && i < limit; ++i) {
        lines.push_back("- " + items[i]);
    }
}

std::string size_text(std::uint64_t bytes) {
    return format_bytes_size(static_cast<std::int64_t>(bytes));
}

std::string plan_line(const std::filesystem::path& path, const platform::TreePlan& plan) {
    std::string line = platform::path_for_display(path) + " - " + std::to_string(plan.tally.files) +
                       " file(s), " + std::to_string(plan.tally.folders) + " folder(s), " +
                       size_text(plan.tally.bytes);
    // The two endings cover different things and appear just when they are not zero: items in
    // plan.left are said to stay, while plan.spared counts recent or live ones. With 12 files, 3
    // folders, two items left and one spared, the line reads "12 file(s), 3 folder(s)", the size,
    // "2 item(s) stay" and "1 recent or live item(s) left alone".
    if (!plan.left.empty()) {
        line += ", " + std::to_string(plan.left.size()) + " item(s) stay";
    }
    if (plan.spared != 0) {
        line += ", " + std::to_string(plan.spared) + " recent or live item(s) left alone";
    }
    return line;
}

}  // namespace

CleanupReport registry_cleanup_report(const RegistryCleanupResult& result) {
    CleanupReport report;
    // The numbers are turned into text once and reused in the console line, the details and the
    // cards, so these places cannot disagree.
    const std::string k = std::to_string(result.keys_reset);
    const std::string v = std::to_string(result.values_removed);
    const std::string f = std::to_string(result.failed_items.size());
    report.console_line =
        "[i] Registry cleanup completed: keys reset=" + k + ", values removed=" + v + ", failures=" + f;
    report.status = "Registry cleanup completed";
    report.status_detail = "Reset " + k + " registry area(s) and cleared " + v + " value entries";
    report.details = {"Tarvenix completed a registry history cleanup for the current Windows user profile.",
                      "", "Registry areas reset: " + k, "Estimated values cleared: " + v};
    // Failures change the details, the failure count in the console line and the Warnings card;
    // status, title and subtitle stay the same either way. The empty string at the start of each
    // inserted block is the blank line that separates it from the block above.
    if (!result.failed_items.empty()) {
        report.details.insert(report.details.end(), {"", "Items not cleaned:"});
        add_items(report.details, result.failed_items, REGISTRY_DETAIL_ITEMS);
    } else {
        report.details.insert(report.details.end(), {"", "No registry cleanup errors were reported."});
    }
    report.title = "Registry Cleanup Complete";
    report.subtitle = "Non-essential Explorer and dialog history entries were refreshed.";
    report.metrics = {{k, "Registry Areas"}, {v, "Values Cleared"}, {f, "Warnings"}};
    return report;
}

// The flag affects just the "Windows Temp included" line here. The numbers come from the result as
// they are, so the caller has to pass the same choice that the cleanup ran with.
CleanupReport temp_cleanup_report(const TempCleanupResult& result, bool include_windows_temp) {
    CleanupReport report;
    const std::string size = size_text(result.bytes_freed);
    const std::string files = std::to_string(result.files_removed);
    const std::string folders = std::to_string(result.folders_removed);
    const std::string l = std::to_string(result.locked_items.size());
    const std::string a = std::to_string(result.admin_required_items.size());
    const std::string o = std::to_string(result.other_failed_items.size());
    report.console_line = "[i] Temporary files cleanup completed: files removed=" + files +
                          ", folders removed=" + folders + ", space recovered=" + size + ", locked=" + l +
                          ", admin_required=" + a + ", other_warnings=" + o;
    report.status = "Temporary files cleanup completed";
    report.status_detail = "Recovered " + size + " from temporary locations";
    report.details = {"Tarvenix finished reviewing the configured temporary folders.",
                      "",
                      "Targets scanned: " + std::to_string(result.targets_scanned),
                      std::string("Windows Temp included: ") + (include_windows_temp ? "Yes" : "No"),
                      "Files removed: " + files,
                      "Folders removed: " + folders,
                      "Estimated space recovered: " + size,
                      "Locked items skipped: " + l,
                      "Administrator-required items skipped: " + a};
    // Failures come in three lists because each needs different advice: close the programs in use,
    // run as Administrator, or just read the warning. Each block appears when its own list has
    // entries, so one report can hold all three.
    if (!result.locked_items.empty()) {
        report.details.insert(report.details.end(), {"", "Files currently in use were skipped safely.",
                                                     "Close the applications using those temporary files and "
                                                     "run the cleanup again for a deeper result.",
                                                     "", "Locked temporary items:"});
        add_items(report.details, result.locked_items, CLEANUP_DETAIL_ITEMS);
    }
    if (!result.admin_required_items.empty()) {
        report.details.insert(
            report.details.end(),
            {"", "Some locations require Administrator rights.",
             "Run Tarvenix as Administrator if you want to clean protected system temp areas "
             "such as C:\\Windows\\Temp.",
             "", "Administrator-required locations:"});
        add_items(report.details, result.admin_required_items, CLEANUP_DETAIL_ITEMS);
    }
    if (!result.other_failed_items.empty()) {
        report.details.insert(report.details.end(), {"", "Other temporary cleanup warnings:"});
        add_items(report.details, result.other_failed_items, CLEANUP_DETAIL_ITEMS);
    }
    // Covers the three lists together, so the closing "no warnings" line and the subtitle agree
    // with the blocks above. A single entry in other_failed_items is enough to leave that line
    // out, although that list has no card of its own.
    const bool any_failure = !result.locked_items.empty() || !result.admin_required_items.empty() ||
                             !result.other_failed_items.empty();
    if (!any_failure) {
        report.details.insert(report.details.end(),
                              {"", "No temporary cleanup warnings were reported during this run."});
    }
    report.title = "Temporary Cleanup Complete";
    report.subtitle = any_failure
                          ? "Temporary folders were cleaned. Active files and protected system locations "
                            "were skipped safely."
                          : "Temporary folders were cleaned without any access warnings.";
    report.metrics = {{files, "Files Removed"},
                      {folders, "Folders Removed"},
                      {l, "Locked Skipped"},
                      {a, "Admin Required"},
                      {size, "Space Recovered"}};
    return report;
}

CleanupReport browser_cleanup_report(const BrowserCleanupResult& result, bool include_cookies,
                                     bool include_history) {
    CleanupReport report;
    // The wording follows the options chosen, not what was found. With neither option set it falls
    // back to "browser data", so the sentences built from it still read well.
    const std::string scope = include_cookies && include_history ? "cookies and history"
                              : include_cookies                  ? "cookies"
                              : include_history                  ? "history"
                                                                 : "browser data";
    const std::string size = size_text(result.bytes_freed);
    const std::string files = std::to_string(result.files_removed);
    const std::string folders = std::to_string(result.folders_removed);
    report.console_line = "[i] Browser data cleanup completed: files removed=" + files +
                          ", folders removed=" + folders + ", space recovered=" + size +
                          ", detected=" + joined(result.browsers_detected, "none") +
                          ", cleaned=" + joined(result.browsers_touched, "none") +
                          ", warnings=" + std::to_string(result.locked_items.size());
    const std::string cookies_removed = std::to_string(result.cookies_removed);
    const std::string cookies_kept = std::to_string(result.cookies_kept);
    // Cookie counts are added just for a filtered run, in which single cookies are removed and
    // others kept. Without the filter these two numbers do not appear in the report.
    if (result.cookies_filtered) {
        report.console_line += ", cookies removed=" + cookies_removed + ", cookies kept=" + cookies_kept;
    }
    // These two flags choose among three outcomes for both the status detail and the subtitle:
    // something was cleaned, data was found but nothing could be cleaned, or nothing was found.
    // touched has to be tested first, because detected can be true along with it and would
    // otherwise report a successful run as locked.
    const bool touched = !result.browsers_touched.empty();
    const bool detected = !result.browsers_detected.empty();
    report.status = "Browser cleanup completed";
    if (touched) {
        report.status_detail = "Removed " + scope + " across " +
                               std::to_string(result.browsers_touched.size()) + " browser family(s)";
    } else if (detected) {
        report.status_detail =
            "No browser files could be cleaned because the detected data is currently locked";
    } else {
        report.status_detail = "No supported browser data was found to clean";
    }
    report.details = {
        "Tarvenix completed the browser cleanup routine for: " + scope + ".",
        "",
        "Browsers detected: " + joined(result.browsers_detected, "No supported browser profiles detected"),
        "Browsers cleaned: " + joined(result.browsers_touched, "No browser profile could be cleaned"),
        "Browsers with locked files: " + joined(result.browsers_locked, "None"),
        "Files removed: " + files,
        "Folders removed: " + folders,
        "Estimated space recovered: " + size};
    // Has to come before the notes and the locked items, since the blocks are appended in order;
    // here the cookie counts directly follow the other totals.
    if (result.cookies_filtered) {
        report.details.insert(
            report.details.end(),
            {"Cookies removed: " + cookies_removed, "Cookies kept for the keep-list sites: " + cookies_kept});
    }
    // Notes get their own block and are not part of the warnings count, which is the size of
    // locked_items.
    if (!result.notes.empty()) {
        report.details.insert(report.details.end(), {"", "Not searched:"});
        add_items(report.details, result.notes, CLEANUP_DETAIL_ITEMS);
    }
    if (!result.locked_items.empty()) {
        report.details.insert(
            report.details.end(),
            {"", "Some browser files are still in use by active browser or Windows web cache processes.",
             "Close Chrome, Edge, Firefox, and any background browser processes, then run the "
             "cleanup again.",
             "", "Browser history or cookie items that could not be removed:"});
        add_items(report.details, result.locked_items, CLEANUP_DETAIL_ITEMS);
    } else {
        report.details.insert(report.details.end(),
                              {"", "No browser history or cookie files were locked during cleanup."});
    }
    report.title = "Browser Cleanup Complete";
    // The filtered case is tested before the plain one because the plain subtitle says that whole
    // cookie stores were removed, which does not hold when a keep-list spared some cookies.
    if (touched && result.cookies_filtered) {
        report.subtitle = include_history ? "Cookies of sites not on the keep-list and the detected history "
                                            "stores were removed where the browsers allowed access."
                                          : "Cookies of sites not on the keep-list were removed where the "
                                            "browsers allowed access.";
    } else if (touched) {
        report.subtitle =
            "Detected browser history and cookie stores were removed where Windows allowed access.";
    } else if (detected) {
        report.subtitle =
            "Supported browser data was detected, but Windows reported the files as locked by active "
            "processes.";
    } else {
        report.subtitle = "No supported browser history or cookie stores were found on this profile.";
    }
    const std::string browsers_detected = std::to_string(result.browsers_detected.size());
    const std::string browsers_cleaned = std::to_string(result.browsers_touched.size());
    if (result.cookies_filtered && !include_history) {
        // Cookie rows went, no file did: the cards count cookies.
        report.metrics = {{cookies_removed, "Cookies Removed"},
                          {cookies_kept, "Cookies Kept"},
                          {browsers_detected, "Browsers Detected"},
                          {browsers_cleaned, "Browsers Cleaned"}};
        return report;
    }
    // A filtered run that also covers history removes both cookies and files, so the cards mix the
    // two. The cookie counts take the places of the folder and detected-browser cards, which keeps
    // the number of cards at five.
    if (result.cookies_filtered) {
        report.metrics = {{cookies_removed, "Cookies Removed"},
                          {cookies_kept, "Cookies Kept"},
                          {files, "Files Removed"},
                          {browsers_cleaned, "Browsers Cleaned"},
                          {size, "Space Recovered"}};
        return report;
    }
    report.metrics = {{files, "Files Removed"},
                      {folders, "Folders Removed"},
                      {browsers_detected, "Browsers Detected"},
                      {browsers_cleaned, "Browsers Cleaned"},
                      {size, "Space Recovered"}};
    return report;
}

std::vector<std::string> temp_preview_lines(const TempCleanupPlan& plan, bool include_windows_temp) {
    std::vector<std::string> lines;
    // A target that was refused shows its reason in place of its numbers. Windows Temp is left out
    // entirely when it is not included, so a plan holding just that target ends with the "No
    // temporary folder" line.
    for (const TempTarget& target : plan.targets) {
        if (target.windows_temp && !include_windows_temp) {
            continue;
        }
        if (!target.refusal.empty()) {
            lines.push_back(platform::path_for_display(target.root) + " - " + target.refusal);
        } else {
            lines.push_back(plan_line(target.root, target.plan));
        }
    }
    if (lines.empty()) {
        lines.push_back("No temporary folder was found.");
    }
    return lines;
}

std::vector<std::string> browser_preview_lines(const BrowserCleanupPlan& plan, bool include_cookies,
                                               bool include_history, const CookieKeepList& keep_sites) {
    std::vector<std::string> lines;
    for (const BrowserTarget& target : plan.targets) {
        // A target counts as either cookies or history, depending on target.cookies, and is shown
        // when the option for its kind is on.
        if ((target.cookies && !include_cookies) || (!target.cookies && !include_history)) {
            continue;
        }
        // With a keep-list the cookie database is described by single cookies, so its journal gets
        // no line of its own. Without one, the journal is listed like any other target.
        if (!keep_sites.empty() && target.cookie_journal) {
            continue;
        }
        // Comes before the cookie count, so the database of a running browser is not opened for
        // counting and its line just says that it stays.
        if (target.browser_running) {
            lines.push_back(target.browser + ": " + platform::path_for_display(target.path) +
                            " - in use by the running browser; stays");
        } else if (!keep_sites.empty() && target.cookie_database) {
            // The count is made while the preview is built, so the numbers are those of that
            // moment. In this preview removed means cookies that would go: with 40 cookies, 3 of
            // them from kept sites, the line says 37 of other sites and 3 that stay. A database
            // that cannot be read gives its error instead and does not stop the other targets.
            const CookieStoreOutcome counted = count_cookies_outside(
                target.path, target.firefox ? CookieStoreKind::firefox : CookieStoreKind::chromium,
                keep_sites);
            lines.push_back(target.browser + ": " + platform::path_for_display(target.path) + " - " +
                            (counted.ok ? std::to_string(counted.removed) + " cookie(s) of other sites, " +
                                              std::to_string(counted.kept) + " of kept sites stay"
                                        : "cannot be read: " + counted.error));
        } else {
            // Firefox keeps its bookmarks in its history database.
            const bool bookmarks = target.firefox && target.path.filename() == "places.sqlite";
            lines.push_back(target.browser + ": " + plan_line(target.path, target.plan) +
                            (bookmarks ? " (its bookmarks go with it)" : ""));
        }
    }
    // Checked before the notes are added; otherwise a plan with notes but no matching target would
    // not say that nothing was found.
    if (lines.empty()) {
        lines.push_back("No supported browser data was found.");
    }
    for (const std::string& note : plan.notes) {
        lines.push_back(note);
    }
    return lines;
}

// Gives one line per key in the order received. Unlike the other two previews it has no fallback
// text, so an empty list gives an empty result.
std::vector<std::string> registry_preview_lines(const std::vector<RegistryKeyPreview>& keys) {
    std::vector<std::string> lines;
    for (const RegistryKeyPreview& key : keys) {
        // key.key is the path below the hive, without a leading backslash, since the separator is
        // added here.
        std::string line = "HKEY_CURRENT_USER\\" + key.key + " - ";
        // The error is tested first, because the other fields are not used for a key that could
        // not be read; then a missing key is told apart from an existing one with zero values and
        // subkeys.
        if (!key.error.empty()) {
            line += key.error;
        } else if (!key.exists) {
            line += "not present (created empty)";
        } else {
            line += std::to_string(key.values) + " value(s), " + std::to_string(key.subkeys) + " subkey(s)";
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace tarvenix::systools
