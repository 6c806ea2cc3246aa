#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include <QString>

#include "engine/records.h"

namespace tarvenix::shell {

// Dangerous, suspicious and quarantined counts of the last completed scan, for the threat alert.
struct AntivirusStats {
    long long dangerous = 0;
    long long suspicious = 0;
    long long quarantined = 0;
};

// What other pages may read of the window's current results. The page that holds the results provides
// it; the others reach it through Shell::results(), never through that page itself.
class ResultsAccess {
public:
    virtual ~ResultsAccess() = default;

    // The result list, in result order: the page's own list, valid until the results next change (views
    // read it in place rather than copy every finding on each change).
    virtual const std::vector<FileIssue>& issue_rows() const = 0;
    // The finding selected in the results view, or none.
    virtual std::optional<FileIssue> get_selected_issue() const = 0;
    virtual const AntivirusStats& pending_antivirus_stats() const = 0;
    // The text summary of the results, as the results view shows it.
    virtual QString build_summary_text() const = 0;
    // Removes every finding with this path and re-applies the results view's filters.
    virtual void remove_issues_for_path(const std::filesystem::path& path) = 0;
    // Adds one finding at the end of the results (a live detection) and refreshes every view of them.
    virtual void append_issue(const FileIssue& issue) = 0;
};

}  // namespace tarvenix::shell
