/*
 * Builds export texts: two plain summaries by concatenation, and a settings copy by parsing the
 * JSON, removing the key members and dumping the rest. The functions share no state and leave
 * writing the files to the caller.
 */
#include "security/security_exports.h"

#include <map>

#include <nlohmann/json.hpp>

namespace tarvenix::security {

std::string security_summary_text(const SecuritySummaryInputs& inputs) {
    long long repairable = 0;
    std::map<std::string, long long> per_kind;  // kinds in character order
    for (const FileIssue& issue : inputs.issues) {
        repairable += issue.repairable ? 1 : 0;
        ++per_kind[to_text(issue.kind)];
    }
    std::string text = "Tarvenix Security Summary\n" + std::string(32, '=') + "\n\nMode: " + inputs.mode +
                       "\nTarget Folder: " + inputs.target_folder + "\nReport File: " + inputs.report_file +
                       "\nBackup Folder: " + inputs.backup_folder +
                       "\nTotal Issues: " + std::to_string(inputs.issues.size()) +
                       "\nRepairable Issues: " + std::to_string(repairable) +
                       "\nQuarantine Items: " + std::to_string(inputs.quarantine_items) +
                       "\n\nIssue Breakdown:";
    if (per_kind.empty()) {
        text += "\n - No issues recorded";
    }
    // Each entry starts with its own line feed, so none follows the last; issues of kinds A, B and
    // A give "A: 2" and "B: 1".
    for (const auto& [kind, count] : per_kind) {
        text += "\n - " + kind + ": " + std::to_string(count);
    }
    return text;
}

std::string audit_summary_text(std::string_view results_summary) {
    return "Tarvenix Audit Bundle\n" + std::string(28, '=') + "\n\n" + std::string(results_summary);
}

std::optional<std::string> settings_without_key(std::string_view saved) {
    // The false turns parse exceptions off: malformed text comes back as a discarded value, which
    // the next check catches.
    nlohmann::ordered_json settings = nlohmann::ordered_json::parse(saved, nullptr, false);
    if (settings.is_discarded() || !settings.is_object()) {
        return std::nullopt;
    }
    settings.erase("vt_api_key_protected");
    settings.erase("vt_api_key");
    // The replace handler puts replacement characters where a string is not valid UTF-8, instead
    // of letting dump throw.
    return settings.dump(2, ' ', true, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace tarvenix::security
