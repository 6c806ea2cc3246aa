#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QList>
#include <QObject>
#include <QString>

#include "app/shell/shell.h"
#include "engine/records.h"
#include "maintenance/disk_repair_state.h"
#include "maintenance/maintenance_news.h"
#include "maintenance/results_list.h"
#include "maintenance/results_model.h"
#include "security/security_news.h"

class QAction;

namespace tarvenix::shell {
class Page;
}

namespace tarvenix::maintenance {

class ResultsTableModel;

// The news the Results tab follows and sends: the scan results it takes and the repaired total it tells,
// the quarantine's and live protection's news it follows and the threat alert and quarantine change it
// sends; and the disk repair's restart flag, which clearing the results clears. The application hands
// them; they outlive the tab.
struct ResultsNews {
    MaintenanceNews& maintenance;
    security::SecurityNews& security;
    DiskRepairState& disk_repair;
};

// The Results tab without its widgets: the visible list of the shared results model (filter, sort,
// search), the selected row, the actions on the selection and on the whole list, the sidebar's "Live
// Insights" and the summary. Built with the window; the view (ResultsView) follows its signals once the
// tab is first shown and hands it the operator's filter, search and row choices. GUI thread.
class ResultsController : public QObject {
    Q_OBJECT

public:
    // `page` is the page whose widgets a published action builds before it runs.
    ResultsController(shell::Shell& shell, ResultsModel& results, ResultsNews news, shell::Page& page);
    ~ResultsController() override;

    // "export_csv", "open_report", "open_backup", "copy_summary", "rescan_selected_issue", "clear_results".
    const QList<QAction*>& published_actions() const { return published_actions_; }
    shell::Shell& shell() const { return shell_; }
    // Row N of this table model shows item N of the visible list.
    ResultsTableModel& table_model() { return *table_; }

    // The operator's choices in the view: the filter and sort items by index, the search text as typed.
    void set_filter(int index);
    void set_sort(int index);
    void set_search(const QString& text);
    // The table's current row (-1: none).
    void set_current_row(int row);
    int current_row() const { return current_row_; }
    std::size_t visible_count() const;

    // The task frame's results: they replace the list (moved into it) and every view of it follows.
    void handle_results(std::vector<FileIssue> issues, long long scanned, long long repaired);
    // Re-selects the visible list and makes its first row the current one.
    void apply_filters();
    std::optional<FileIssue> get_selected_issue() const;
    void update_threat_panel();
    QString build_summary_text() const;
    // The folder scan's checks applied to one file now; a missing file (IssueKind::MissingFile) when it is
    // no longer a regular file.
    static std::optional<FileIssue> inspect_issue_path(const std::filesystem::path& path);

    void rescan_selected_issue();
    void open_selected();
    void copy_selected_path();
    void copy_summary();
    void quarantine_selected();
    void delete_selected_file();
    void clear_results();
    void export_csv();
    void open_report();
    void open_backup();
    // The VirusTotal check of the selected item, which the antivirus scan publishes.
    void virustotal_selected();

signals:
    // The visible list was selected again (its count and current row changed with it).
    void rows_changed();
    // The selected finding changed, or should be read again ("Exists" is read anew each time).
    void selection_changed();
    // The summary text was written again.
    void summary_changed();

private:
    void publish_actions(shell::Page& page);
    std::vector<FileIssue> selected_issues() const;
    QString proposed_csv_path() const;

    shell::Shell& shell_;
    ResultsModel& results_;
    ResultsTableModel* table_ = nullptr;
    std::size_t subscription_ = 0;
    ResultFilter filter_ = ResultFilter::All;
    ResultSort sort_ = ResultSort::Path;
    std::string lower_search_;
    int current_row_ = -1;
    std::size_t quarantine_count_ = 0;  // entries of the quarantine list as last loaded
    long long live_scanned_ = 0;        // live protection's counts, as it last told them
    long long live_blocked_ = 0;
    ResultsNews news_;
    // After the state their followers touch, so the subscriptions end first.
    struct {
        News<const ScanResults&>::Subscription scan_results;
        News<std::size_t>::Subscription quarantine_listed;
        News<const security::LiveCounts&>::Subscription live_counts;
    } followed_;
    QList<QAction*> published_actions_;
};

}  // namespace tarvenix::maintenance
