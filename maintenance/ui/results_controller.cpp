// The Results tab's state without its widgets: receiving results, filtering and the selection.
#include "maintenance/ui/results_controller.h"

#include <QAction>

#include "app/shell/guard.h"
#include "app/shell/paths.h"
#include "app/shell/published_action.h"
#include "engine/issue_kind.h"
#include "maintenance/ui/results_summary.h"
#include "maintenance/ui/results_table_model.h"
#include "security/threat_classification.h"

namespace tarvenix::maintenance {

using namespace tarvenix::shell;
using namespace tarvenix::security;

ResultsController::ResultsController(Shell& shell, ResultsModel& results, ResultsNews feature_news,
                                     Page& page)
    : shell_(shell), results_(results), news_(feature_news) {
    // The model keeps reading the shared list it is given here. It is made before any subscription
    // because apply_filters and visible_count dereference it without a check, and as a child of
    // the controller it is deleted with it.
    table_ = new ResultsTableModel(results_.list(), this);
    publish_actions(page);
    // Whoever changed the list (this page, the threat views, live protection), the visible list follows
    // before the other views hear of it.
    subscription_ =
        results_.subscribe([this] { run_guarded(shell_, "Results filter", [this] { apply_filters(); }); });
    results_.attach_view(
        {[this] { return get_selected_issue(); }, [this] { return build_summary_text().toStdString(); }});
    ShellSignals& news = shell_.shell_signals();
    followed_.scan_results =
        news_.maintenance.scan_results_arrived.subscribe([this](const ScanResults& results) {
            run_guarded(shell_, "Task results",
                        [&] { handle_results(results.take_issues(), results.scanned, results.repaired); });
        });
    // The count is stored outside the guarded call, so it is kept for the next panel update even
    // if this one fails.
    followed_.quarantine_listed = news_.security.quarantine_listed.subscribe([this](std::size_t count) {
        quarantine_count_ = count;
        run_guarded(shell_, "Live Insights", [this] { update_threat_panel(); });
    });
    // One closure serves both signals below. Passing `this` as the context object makes Qt drop
    // the connections when the controller is destroyed.
    const auto refresh_insights = [this] {
        run_guarded(shell_, "Live Insights", [this] { update_threat_panel(); });
    };
    connect(&news, &ShellSignals::task_finished, this, refresh_insights);
    connect(&news, &ShellSignals::security_refresh_requested, this, refresh_insights);
    // The counts replace the stored ones and are not added to them; what arrives as quarantined is
    // shown as blocked.
    followed_.live_counts = news_.security.live_counts_changed.subscribe([this](const LiveCounts& counts) {
        live_scanned_ = counts.scanned;
        live_blocked_ = counts.quarantined;
        run_guarded(shell_, "Live Insights", [this] { update_threat_panel(); });
    });
}

// The model is only referenced here and holds callbacks that capture `this`, so both registrations
// must end before the members they read are destroyed.
ResultsController::~ResultsController() {
    results_.unsubscribe(subscription_);
    results_.detach_view();
}

void ResultsController::publish_actions(Page& page) {
    const struct {
        const char* name;
        const char* text;
        void (ResultsController::*operation)();
    } commands[] = {
        {"export_csv", "Export CSV", &ResultsController::export_csv},
        {"open_report", "Open Report", &ResultsController::open_report},
        {"open_backup", "Open Backup", &ResultsController::open_backup},
        {"copy_summary", "Copy Operational Summary", &ResultsController::copy_summary},
        {"rescan_selected_issue", "Rescan Selected", &ResultsController::rescan_selected_issue},
        {"clear_results", "Clear Results", &ResultsController::clear_results},
    };
    for (const auto& command : commands) {
        // Copied out of the local table because the closure runs long after that table is gone;
        // the closure must not capture `command` by reference.
        const auto operation = command.operation;
        published_actions_.append(make_page_command(
            page, this, command.name, command.text, [this, operation] { (this->*operation)(); },
            [this](const QString& message) { shell_.log(message); }));
    }
}

void ResultsController::set_filter(int index) {
    // The index is cast straight to the enum, so the view's items and ResultFilter must keep the
    // same order: 2 becomes AntivirusDetections. A combo box without a current item reports -1,
    // which is raised to 0, All.
    filter_ = static_cast<ResultFilter>(std::max(0, index));
    apply_filters();
}

void ResultsController::set_sort(int index) {
    // As for the filter, -1 falls back to the first item, here Path.
    sort_ = static_cast<ResultSort>(std::max(0, index));
    apply_filters();
}

void ResultsController::set_search(const QString& text) {
    // Normalised once per edit rather than once per finding: "  ZIP " is stored as "zip", and
    // blanks alone become an empty search.
    lower_search_ = lower_utf8(text.trimmed().toStdString());
    apply_filters();
}

void ResultsController::set_current_row(int row) {
    // The row is stored unchecked; get_selected_issue does the range check. The view also lands
    // here while it handles rows_changed, so this must not emit rows_changed or run the filter, or
    // the two would call each other without end.
    current_row_ = row;
    emit selection_changed();
}

std::size_t ResultsController::visible_count() const {
    return table_->visible().size();
}

void ResultsController::handle_results(std::vector<FileIssue> issues, long long /*scanned*/,
                                       long long repaired) {
    shell_.fill_progress();

    AntivirusStats stats;
    bool detections = false;
    // The counting has to come before assign, which takes the vector by move. Only antivirus
    // detections count: one Dangerous, one Warning and five read errors give dangerous 1 and
    // suspicious 1.
    for (const FileIssue& issue : issues) {
        if (issue.kind != IssueKind::AntivirusDetection) {
            continue;
        }
        detections = true;
        const Severity severity = issue_severity(issue);
        stats.dangerous += severity == Severity::Dangerous ? 1 : 0;
        stats.suspicious += severity == Severity::Warning ? 1 : 0;
    }
    stats.quarantined = repaired;
    // The visible list follows, then the other views of the results.
    results_.assign(std::move(issues), repaired, stats);

    news_.security.quarantine_changed.publish();
    update_threat_panel();
    news_.maintenance.repaired_total_changed.publish(results_.total_repaired_files());
    // Warnings alone raise no alert, though they still count as detections when the page to show
    // is chosen below.
    if (stats.dangerous > 0) {
        news_.security.threat_alert_requested.publish();
    }

    // Detections are shown in the Security Center's threat view; without that page, here.
    if (!detections || !shell_.show_page(QStringLiteral("security/threats"))) {
        shell_.show_page(QStringLiteral("results"));
    }
}

void ResultsController::apply_filters() {
    // These are indexes into the list, valid only until the list changes, which is why each change
    // of the list runs this again. If the filter keeps 1, 3 and 4 and the sort orders them 4, 1,
    // 3, table row 0 shows item 4.
    std::vector<std::size_t> visible = results_.list().select(filter_, lower_search_);
    results_.list().sort(visible, sort_);
    table_->set_visible(std::move(visible));
    // The first row is the selection after every new visible list, shown or not.
    current_row_ = table_->rowCount() > 0 ? 0 : -1;
    // The new rows and current row must be in place before this, since the view reads both in its
    // slot. The selection signal follows on its own because row 0 can stay current while it now
    // stands for another finding.
    emit rows_changed();
    emit selection_changed();
    update_threat_panel();
}

std::optional<FileIssue> ResultsController::get_selected_issue() const {
    // Goes from table row to visible index to finding: with visible {4, 1, 3}, row 1 gives item 1.
    // A row of -1 or past the end gives no value. The finding is returned by value, so a caller
    // can keep it while the list changes.
    const std::vector<std::size_t>& visible = table_->visible();
    if (current_row_ < 0 || static_cast<std::size_t>(current_row_) >= visible.size()) {
        return std::nullopt;
    }
    return results_.list().issue(visible[static_cast<std::size_t>(current_row_)]);
}

std::vector<FileIssue> ResultsController::selected_issues() const {
    std::vector<FileIssue> selected;
    if (std::optional<FileIssue> issue = get_selected_issue()) {
        selected.push_back(std::move(*issue));
    }
    return selected;
}

void ResultsController::update_threat_panel() {
    // Gathers what the list itself does not know: the mode, the filtered count and the numbers
    // last received from the news.
    InsightFacts facts;
    facts.mode =
        shell_.system().is_admin() ? QStringLiteral("Administrator mode") : QStringLiteral("Standard mode");
    facts.visible = visible_count();
    facts.last_repaired = results_.last_repaired_count();
    facts.quarantine_items = quarantine_count_;
    facts.live_scanned = live_scanned_;
    facts.live_blocked = live_blocked_;
    shell_.set_insights_text(live_insights_text(results_.list(), facts));
    // Sent on every panel update, because the summary shows the repaired and quarantine counts too
    // and would go stale without it.
    emit summary_changed();
}

QString ResultsController::build_summary_text() const {
    const Workspace& workspace = shell_.workspace();
    SummaryFacts facts;
    // The root of the last scan wins over the folder text, which may have been edited since that
    // scan.
    facts.scan_root = workspace.last_scan_root() ? path_to_qstring(*workspace.last_scan_root())
                                                 : expand_tilde(workspace.target_folder());
    facts.report_file = workspace.last_report_path() ? path_to_qstring(*workspace.last_report_path())
                                                     : expand_tilde(workspace.report_file());
    facts.last_repaired = results_.last_repaired_count();
    facts.quarantine_items = quarantine_count_;
    return results_summary_text(results_.list(), facts);
}

void ResultsController::virustotal_selected() {
    // The VirusTotal check of the selected item belongs to the antivirus scan; without it, nothing.
    if (QAction* check = shell_.page_action(QStringLiteral("virustotal_selected"))) {
        check->trigger();
    }
}

}  // namespace tarvenix::maintenance
