#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/records.h"

namespace tarvenix::security {

// What the security summary reports: the workspace fields as typed and the counts of the moment.
struct SecuritySummaryInputs {
    std::string mode;  // the sidebar's mode chip: "Administrator mode" or "Standard mode"
    std::string target_folder;
    std::string report_file;
    std::string backup_folder;
    std::vector<FileIssue> issues;  // every result, whatever the view's filter
    long long quarantine_items = 0;
};

// "tarvex_security_summary.txt": lines joined by line feeds, none after the last.
std::string security_summary_text(const SecuritySummaryInputs& inputs);

// The audit bundle's "security_summary.txt" around the results summary text.
std::string audit_summary_text(std::string_view results_summary);

// The audit bundle's copy of a saved workspace settings file: every member but the VirusTotal key
// ("vt_api_key_protected", "vt_api_key") in the file's order, indented by two spaces with non-ASCII
// characters escaped and no final line break. None when the text is not a JSON object: it may hold the key
// in any form, so it is not copied.
std::optional<std::string> settings_without_key(std::string_view saved);

// File names of the audit bundle.
inline constexpr const char* AUDIT_BUNDLE_FOLDER = "tarvex_audit_bundle";
inline constexpr const char* AUDIT_SUMMARY_FILE = "security_summary.txt";
inline constexpr const char* AUDIT_CONSOLE_FILE = "console_log.txt";
inline constexpr const char* AUDIT_RESULTS_FILE = "results.csv";
inline constexpr const char* AUDIT_SETTINGS_FILE = "workspace_settings.json";

}  // namespace tarvenix::security
