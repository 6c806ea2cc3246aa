#pragma once

#include <string>
#include <utility>
#include <vector>

#include "systools/privacy_cleanup.h"

namespace tarvenix::systools {

// What a cleanup run reports: the console line, the status line, and the result dialog's title,
// subtitle, metric cards (value, caption) and detail lines.
struct CleanupReport {
    std::string console_line;
    std::string status;
    std::string status_detail;
    std::string title;
    std::string subtitle;
    std::vector<std::pair<std::string, std::string>> metrics;
    std::vector<std::string> details;
};

inline constexpr std::size_t REGISTRY_DETAIL_ITEMS = 20;
inline constexpr std::size_t CLEANUP_DETAIL_ITEMS = 25;

CleanupReport registry_cleanup_report(const RegistryCleanupResult& result);
CleanupReport temp_cleanup_report(const TempCleanupResult& result, bool include_windows_temp);
CleanupReport browser_cleanup_report(const BrowserCleanupResult& result, bool include_cookies,
                                     bool include_history);

// The preview's lines: every target with what the run removes from it, refused roots with the reason,
// history keys with their value and subkey counts.
std::vector<std::string> temp_preview_lines(const TempCleanupPlan& plan, bool include_windows_temp);
std::vector<std::string> browser_preview_lines(const BrowserCleanupPlan& plan, bool include_cookies,
                                               bool include_history, const CookieKeepList& keep_sites = {});
std::vector<std::string> registry_preview_lines(const std::vector<RegistryKeyPreview>& keys);

}  // namespace tarvenix::systools
