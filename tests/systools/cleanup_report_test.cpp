/*
 * Checks how cleanup results are turned into report text. Each test fills a plain result struct by
 * hand, passes it to the registry, temporary-file or browser report function, and compares the
 * console line, status detail, subtitle, metric cards and detail lines that come back. No cleanup
 * runs and no file is touched, so the paths and browser names are only sample text. Several tests
 * change one result step by step and build the report again, so their later checks depend on the
 * values left by earlier steps.
 */
#include "systools/cleanup_report.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tarvenix::systools {
namespace {

// Matches a whole detail line exactly; a line that merely contains the text does not count.
bool has_line(const CleanupReport& report, const std::string& line) {
    return std::find(report.details.begin(), report.details.end(), line) != report.details.end();
}

// Counts the bulleted lines. rfind with position 0 can match only at the start, so a dash further
// along a line is ignored.
std::size_t item_lines(const CleanupReport& report) {
    return static_cast<std::size_t>(
        std::count_if(report.details.begin(), report.details.end(),
                      [](const std::string& line) { return line.rfind("- ", 0) == 0; }));
}

// Makes distinct entries, numbered from 0: items(2) gives entries for /tmp/f0 and /tmp/f1, and
// items(0) an empty list, which the table test below uses for "no failure of this kind".
std::vector<std::string> items(int count) {
    std::vector<std::string> list;
    for (int i = 0; i < count; ++i) {
        list.push_back("/tmp/f" + std::to_string(i) + ": in use by another process");
    }
    return list;
}

TEST(CleanupReport, RegistryWithoutErrors) {
    RegistryCleanupResult result;
    result.keys_reset = 5;
    result.values_removed = 12;
    const CleanupReport report = registry_cleanup_report(result);
    EXPECT_EQ(report.console_line,
              "[i] Registry cleanup completed: keys reset=5, values removed=12, failures=0");
    EXPECT_EQ(report.status_detail, "Reset 5 registry area(s) and cleared 12 value entries");
    // A metric is a pair of value first, then label. The warnings card is expected last even when
    // its value is zero.
    EXPECT_EQ(report.metrics.back(), (std::pair<std::string, std::string>{"0", "Warnings"}));
    EXPECT_EQ(report.details.back(), "No registry cleanup errors were reported.");
}

TEST(CleanupReport, ListsStopAtTheirCapWhileCardsCountEveryItem) {
    RegistryCleanupResult registry;
    // Two more than the 20 lines the registry report may list, so the card must show the full 22
    // while the list stops short.
    registry.failed_items = items(22);
    CleanupReport report = registry_cleanup_report(registry);
    EXPECT_EQ(report.metrics.back().first, "22");
    // An exact count also proves that no other line of the report begins with "- ".
    EXPECT_EQ(item_lines(report), 20u);

    TempCleanupResult temp;
    // Temporary and browser reports allow 25 lines, five more than the registry one. Here 30
    // locked items give a card of 30 and 25 lines.
    temp.locked_items = items(30);
    report = temp_cleanup_report(temp, false);
    EXPECT_EQ(report.metrics[2], (std::pair<std::string, std::string>{"30", "Locked Skipped"}));
    EXPECT_EQ(item_lines(report), 25u);

    BrowserCleanupResult browser;
    // Only one item over the cap, so a limit that is off by one would show up.
    browser.locked_items = items(26);
    report = browser_cleanup_report(browser, true, true);
    EXPECT_EQ(item_lines(report), 25u);
}

TEST(CleanupReport, TempParagraphsFollowTheKindsOfFailure) {
    struct Case {
        int locked, admin, other;
        bool locked_paragraph, admin_paragraph, other_paragraph, clean_line;
    };
    // Each of the first three rows has a single kind of failure, and the last has none. A
    // paragraph that appears for the wrong kind therefore fails its row.
    const Case cases[] = {
        {2, 0, 0, true, false, false, false},
        {0, 1, 0, false, true, false, false},
        {0, 0, 3, false, false, true, false},
        {0, 0, 0, false, false, false, true},
    };
    for (const Case& c : cases) {
        TempCleanupResult result;
        result.locked_items = items(c.locked);
        result.admin_required_items = items(c.admin);
        result.other_failed_items = items(c.other);
        // 1536 / 1024 = 1.5, which the status detail below must show as "1.5 KB".
        result.bytes_freed = 1536;
        const CleanupReport report = temp_cleanup_report(result, true);
        // Comparing with the expected flag checks absence as well as presence.
        EXPECT_EQ(has_line(report, "Files currently in use were skipped safely."), c.locked_paragraph);
        EXPECT_EQ(has_line(report, "Some locations require Administrator rights."), c.admin_paragraph);
        EXPECT_EQ(has_line(report, "Other temporary cleanup warnings:"), c.other_paragraph);
        EXPECT_EQ(has_line(report, "No temporary cleanup warnings were reported during this run."),
                  c.clean_line);
        // The subtitle has just two wordings: any one kind of failure is enough to select the one
        // about skipped files.
        EXPECT_EQ(report.subtitle, c.clean_line
                                       ? "Temporary folders were cleaned without any access warnings."
                                       : "Temporary folders were cleaned. Active files and protected "
                                         "system locations were skipped safely.");
        EXPECT_TRUE(has_line(report, "Windows Temp included: Yes"));
        EXPECT_EQ(report.status_detail, "Recovered 1.5 KB from temporary locations");
    }
}

TEST(CleanupReport, BrowserScopeAndNames) {
    BrowserCleanupResult result;
    // Two browsers are detected but only one is cleaned, so the texts below show which of the two
    // lists each one uses.
    result.browsers_detected = {"Google Chrome", "Mozilla Firefox"};
    result.browsers_touched = {"Google Chrome"};
    result.browsers_locked = {"Mozilla Firefox"};
    result.locked_items = items(1);
    // The second argument selects cookies and the third history; with only cookies chosen, the
    // texts must not mention history.
    CleanupReport report = browser_cleanup_report(result, true, false);
    EXPECT_EQ(report.console_line,
              "[i] Browser data cleanup completed: files removed=0, folders removed=0, space recovered=0 B, "
              "detected=Google Chrome, Mozilla Firefox, cleaned=Google Chrome, warnings=1");
    // The count is of browsers cleaned, 1, not of the 2 detected.
    EXPECT_EQ(report.status_detail, "Removed cookies across 1 browser family(s)");
    EXPECT_EQ(report.details[0], "Tarvenix completed the browser cleanup routine for: cookies.");
    EXPECT_TRUE(has_line(report, "Browsers with locked files: Mozilla Firefox"));

    // Detected but all locked.
    result.browsers_touched.clear();
    // The detected list and the locked item are still set from above; emptying the cleaned list
    // alone must switch the wording.
    report = browser_cleanup_report(result, false, true);
    EXPECT_EQ(report.status_detail,
              "No browser files could be cleaned because the detected data is currently locked");
    EXPECT_TRUE(has_line(report, "Browsers cleaned: No browser profile could be cleaned"));

    // Folders that could not be formed are named.
    result.notes = {"APPDATA is not set: its browser folders were skipped."};
    // A note is listed as a bullet, just like a failed item.
    report = browser_cleanup_report(result, true, true);
    EXPECT_TRUE(has_line(report, "- APPDATA is not set: its browser folders were skipped."));

    // Nothing found at all has its own wording.
    report = browser_cleanup_report(BrowserCleanupResult{}, true, true);
    // This report comes from a default-constructed result, so the notes and locked items set above
    // cannot affect it.
    EXPECT_TRUE(has_line(report, "Browsers detected: No supported browser profiles detected"));
    EXPECT_EQ(report.status_detail, "No supported browser data was found to clean");
    EXPECT_TRUE(has_line(report, "No browser history or cookie files were locked during cleanup."));
}

TEST(CleanupReport, KeepListRunCountsCookiesNotFiles) {
    BrowserCleanupResult result;
    result.browsers_detected = {"Google Chrome"};
    result.browsers_touched = {"Google Chrome"};
    // This flag marks a run with a keep-list; the two cookie counts below are reported only while
    // it is set.
    result.cookies_filtered = true;
    result.cookies_removed = 7;
    result.cookies_kept = 2;
    using Metrics = std::vector<std::pair<std::string, std::string>>;

    CleanupReport report = browser_cleanup_report(result, true, false);
    // Comparing the whole vector fixes the order of the cards and shows that no file or space card
    // appears when only cookies were handled.
    EXPECT_EQ(report.metrics, (Metrics{{"7", "Cookies Removed"},
                                       {"2", "Cookies Kept"},
                                       {"1", "Browsers Detected"},
                                       {"1", "Browsers Cleaned"}}));
    EXPECT_TRUE(has_line(report, "Cookies removed: 7"));
    EXPECT_TRUE(has_line(report, "Cookies kept for the keep-list sites: 2"));
    EXPECT_EQ(report.console_line,
              "[i] Browser data cleanup completed: files removed=0, folders removed=0, space recovered=0 B, "
              "detected=Google Chrome, cleaned=Google Chrome, warnings=0, cookies removed=7, cookies kept=2");
    EXPECT_EQ(report.subtitle,
              "Cookies of sites not on the keep-list were removed where the browsers allowed access.");

    // History files went too: their count and size keep their cards.
    result.files_removed = 3;
    result.bytes_freed = 2048;
    report = browser_cleanup_report(result, true, true);
    // With history included, the file and space cards return and the "Browsers Detected" card
    // gives way; 2048 bytes are shown as "2.0 KB".
    EXPECT_EQ(report.metrics, (Metrics{{"7", "Cookies Removed"},
                                       {"2", "Cookies Kept"},
                                       {"3", "Files Removed"},
                                       {"1", "Browsers Cleaned"},
                                       {"2.0 KB", "Space Recovered"}}));

    // Without a keep-list nothing is said of cookie rows.
    result.cookies_filtered = false;
    // The cookie counts are still 7 and 2 here, so it is the flag and not a zero count that hides
    // them; the 3 removed files move to the first card.
    report = browser_cleanup_report(result, true, true);
    EXPECT_EQ(report.metrics.front(), (std::pair<std::string, std::string>{"3", "Files Removed"}));
    EXPECT_FALSE(has_line(report, "Cookies removed: 7"));
    EXPECT_EQ(report.console_line.find("cookies removed"), std::string::npos);
}

}  // namespace
}  // namespace tarvenix::systools
