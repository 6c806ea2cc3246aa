#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/current_results.h"
#include "engine/records.h"
#include "maintenance/results_list.h"

namespace tarvenix::maintenance {

// The window's current results, free of any widget: the result list (`issue_rows`) with what filtering
// and sorting need, the repaired counts, the last scan's antivirus tallies, and a notification after every
// change of the list. The application makes one and hands it to every view of the results (the Results
// page, the Security Center's threat views, the dashboard). The Results page attaches what belongs to its
// view: the selected finding and the summary text. GUI thread only.
class ResultsModel final : public CurrentResults {
public:
    // What the results view adds to the model while it exists.
    struct ViewHooks {
        std::function<std::optional<FileIssue>()> selected_issue;
        std::function<std::string()> summary_text;
    };

    // A scan's findings replace the list; `repaired` becomes the last repaired count and is added to the
    // total; `stats` are the scan's antivirus tallies.
    void assign(std::vector<FileIssue> issues, long long repaired, const AntivirusStats& stats);
    // The first finding with this path takes `fresh`'s place and the others with that path go.
    void replace_path(const std::filesystem::path& path, const FileIssue& fresh);
    // Removes every finding of each path, with one notification.
    void remove_paths(const std::vector<std::filesystem::path>& paths);
    // Empties the list and sets both repaired counts to 0 (the antivirus tallies stay, as the alert's).
    void clear();

    const ResultList& list() const { return list_; }
    std::size_t size() const { return list_.size(); }
    bool empty() const { return list_.empty(); }
    long long last_repaired_count() const { return last_repaired_count_; }
    long long total_repaired_files() const { return total_repaired_files_; }

    void attach_view(ViewHooks hooks) { view_ = std::move(hooks); }
    void detach_view() { view_ = {}; }

    // CurrentResults
    const std::vector<FileIssue>& issue_rows() const override { return list_.issues(); }
    const AntivirusStats& pending_antivirus_stats() const override { return pending_antivirus_stats_; }
    std::optional<FileIssue> get_selected_issue() const override;
    std::string build_summary_text() const override;
    void remove_issues_for_path(const std::filesystem::path& path) override;
    void append_issue(const FileIssue& issue) override;
    std::size_t subscribe(Listener listener) override;
    void unsubscribe(std::size_t subscription) override;

private:
    void notify();

    ResultList list_;
    long long last_repaired_count_ = 0;
    long long total_repaired_files_ = 0;
    AntivirusStats pending_antivirus_stats_;
    ViewHooks view_;
    std::vector<std::pair<std::size_t, Listener>> listeners_;
    std::size_t next_subscription_ = 1;
};

}  // namespace tarvenix::maintenance
