/*
 * Wraps the result list with repaired counts, antivirus tallies and subscriptions. Each change
 * updates the data first and notifies last, so a listener reads the finished state. Selection and
 * summary requests go to the hooks of the attached view.
 */
#include "maintenance/results_model.h"

#include <algorithm>

namespace tarvenix::maintenance {

void ResultsModel::assign(std::vector<FileIssue> issues, long long repaired, const AntivirusStats& stats) {
    list_.assign(std::move(issues));
    pending_antivirus_stats_ = stats;
    last_repaired_count_ = repaired;
    // Accumulates until clear: runs repairing 3 and then 2 files leave a last count of 2 and a
    // total of 5.
    total_repaired_files_ += repaired;
    notify();
}

void ResultsModel::replace_path(const std::filesystem::path& path, const FileIssue& fresh) {
    list_.replace_path(path, fresh);
    notify();
}

void ResultsModel::remove_paths(const std::vector<std::filesystem::path>& paths) {
    for (const std::filesystem::path& path : paths) {
        list_.remove_path(path);
    }
    notify();
}

void ResultsModel::clear() {
    list_.clear();
    last_repaired_count_ = 0;
    total_repaired_files_ = 0;
    notify();
}

std::optional<FileIssue> ResultsModel::get_selected_issue() const {
    // Without an attached view there is no selection to report.
    return view_.selected_issue ? view_.selected_issue() : std::nullopt;
}

std::string ResultsModel::build_summary_text() const {
    return view_.summary_text ? view_.summary_text() : std::string();
}

void ResultsModel::remove_issues_for_path(const std::filesystem::path& path) {
    list_.remove_path(path);
    notify();
}

void ResultsModel::append_issue(const FileIssue& issue) {
    list_.append(issue);
    notify();
}

std::size_t ResultsModel::subscribe(Listener listener) {
    // Ids only count up, so an ended subscription's id cannot match a newer listener during
    // notify.
    const std::size_t subscription = next_subscription_++;
    listeners_.emplace_back(subscription, std::move(listener));
    return subscription;
}

void ResultsModel::unsubscribe(std::size_t subscription) {
    std::erase_if(listeners_, [subscription](const auto& each) { return each.first == subscription; });
}

void ResultsModel::notify() {
    // A listener may end its own or another's subscription while it is told: each is looked up again.
    std::vector<std::size_t> order;
    order.reserve(listeners_.size());
    for (const auto& each : listeners_) {
        // Listeners added during the round are not in this copy and wait for the next change.
        order.push_back(each.first);
    }
    for (const std::size_t subscription : order) {
        const auto found =
            std::find_if(listeners_.begin(), listeners_.end(),
                         [subscription](const auto& each) { return each.first == subscription; });
        if (found != listeners_.end()) {
            // Called through a copy, since the listener may erase its own entry or make the vector
            // reallocate while it runs.
            const Listener listener = found->second;
            listener();
        }
    }
}

}  // namespace tarvenix::maintenance
