#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/records.h"

namespace tarvenix {

// Dangerous, suspicious and quarantined counts of the last completed scan, for the threat alert.
struct AntivirusStats {
    long long dangerous = 0;
    long long suspicious = 0;
    long long quarantined = 0;
};

// What the views of the window's current results may read of them and do to them: the result list, the
// last scan's antivirus tallies, the finding the results view has selected and its summary text. The
// maintenance results model provides it; the application hands it to each view that reads results, so
// no view reaches another page for them. Plain C++, for the GUI thread.
class CurrentResults {
public:
    using Listener = std::function<void()>;

    virtual ~CurrentResults() = default;

    // The result list, in result order, valid until the results next change (views read it in place
    // rather than copy every finding on each change).
    virtual const std::vector<FileIssue>& issue_rows() const = 0;
    virtual const AntivirusStats& pending_antivirus_stats() const = 0;
    // The finding selected in the results view, or none (also none while no results view is attached).
    virtual std::optional<FileIssue> get_selected_issue() const = 0;
    // The text summary of the results as the results view shows it; empty while no view is attached.
    virtual std::string build_summary_text() const = 0;

    // Removes every finding with this path; the listeners hear of it.
    virtual void remove_issues_for_path(const std::filesystem::path& path) = 0;
    // Adds one finding at the end (a live detection); the listeners hear of it.
    virtual void append_issue(const FileIssue& issue) = 0;

    // `listener` is called after every change of the result list, in the order the listeners subscribed.
    // The number it returns ends the subscription through unsubscribe.
    virtual std::size_t subscribe(Listener listener) = 0;
    virtual void unsubscribe(std::size_t subscription) = 0;
};

}  // namespace tarvenix
