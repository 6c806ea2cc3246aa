#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include <QWidget>

#include "app/shell/page.h"
#include "app/shell/shell.h"
#include "engine/records.h"
#include "maintenance/results_list.h"

class QAction;
class QComboBox;
class QLabel;
class QPushButton;
class QLineEdit;
class QScrollArea;
class QSplitter;
class QTableView;
class QTextEdit;

namespace tarvenix::maintenance {

class ResultsTableModel;

using shell::AntivirusStats;

// The widgets of the Results tab.
struct ResultsWidgets {
    QPushButton* btn_open_selected = nullptr;
    QPushButton* btn_copy_path = nullptr;
    QPushButton* btn_rescan_selected = nullptr;
    QPushButton* btn_vt_selected = nullptr;
    QPushButton* btn_quarantine_selected = nullptr;
    QPushButton* btn_delete_selected = nullptr;
    QPushButton* btn_clear_results = nullptr;
    QPushButton* btn_copy_summary = nullptr;
    QSplitter* splitter = nullptr;  // table above, details below
    QTableView* results = nullptr;
    QComboBox* filter_combo = nullptr;
    QComboBox* sort_combo = nullptr;
    QLineEdit* search_edit = nullptr;
    QLabel* issue_counter = nullptr;
    QTextEdit* detail_notes = nullptr;
    QTextEdit* summary_box = nullptr;
    shell::Card detail_path_value;
    shell::Card detail_type_value;
    shell::Card detail_repair_value;
    shell::Card detail_exists_value;
};

// The "Results" tab: the findings of the latest folder scan, folder repair or antivirus scan in a
// filterable, searchable, sortable table with a detail panel, and the actions on the selected finding.
// It owns the window's result list and its counts; everything runs on the GUI thread. It publishes
// "export_csv", "open_report" and "open_backup", which the Scan Setup tab shows as buttons.
class ResultsPage : public QWidget, public shell::Page, public shell::ResultsAccess {
    Q_OBJECT

public:
    explicit ResultsPage(shell::Shell& shell, QWidget* parent = nullptr);

    // Page
    QString id() const override { return QStringLiteral("results"); }
    QString title() const override { return QStringLiteral("Results"); }
    // Builds the tab's widgets on the first call. Until then the result list, its counts, the visible
    // list (the default filter and sort) and its first row as the selection are kept without them.
    QWidget* widget() override;
    QList<QAction*> actions() override { return published_actions_; }
    ~ResultsPage() override;

    // At least this many rows are in view at the window's default size, before the operator moves the
    // splitter handle.
    static constexpr int RESULTS_ROWS_SHOWN = 10;
    // How small the details panel may be made (it scrolls below its natural height).
    static constexpr int DETAILS_MIN_HEIGHT = 16;

    // The tab's widgets, once widget() built them (null before).
    const ResultsWidgets& widgets() const { return w_; }

    // The task frame's results signal: replaces the result list and refreshes every view of it.
    void handle_results(const std::vector<FileIssue>& issues, long long scanned, long long repaired);

    void apply_filters();
    std::vector<std::size_t> sort_issues(std::vector<std::size_t> rows) const;
    std::optional<FileIssue> get_selected_issue() const override;
    // The selected finding as a selection of none or one, for the actions on the selection.
    std::vector<FileIssue> selected_issues() const;
    void update_selection_state();
    void update_threat_panel();
    QString build_summary_text() const override;
    // The folder scan's checks applied to one file now; "missing-file" when it is no longer a regular file.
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

    // Removes every finding with this path, re-applies the filters and tells the views of the findings.
    void remove_issues_for_path(const std::filesystem::path& path) override;
    // Adds a live detection at the end, re-applies the filters and tells the detection views.
    void append_issue(const FileIssue& issue) override;

    // The result list (`issue_rows`, the list itself) and the visible list (`filtered_rows`, a copy).
    const std::vector<FileIssue>& issue_rows() const override { return list_.issues(); }
    std::vector<FileIssue> filtered_rows() const;
    std::size_t issue_count() const { return list_.size(); }
    std::size_t visible_count() const;
    long long last_repaired_count() const { return last_repaired_count_; }
    long long total_repaired_files() const { return total_repaired_files_; }
    const AntivirusStats& pending_antivirus_stats() const override { return pending_antivirus_stats_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    // Gives the table room for RESULTS_ROWS_SHOWN rows (or its 5 : 2 share when that is more), the details
    // panel the rest.
    void split_for_table();
    QWidget* build_action_bar();
    QWidget* build_filter_bar();
    QWidget* build_details_panel();
    void connect_signals();
    void publish_actions();
    void guarded(const char* where, const std::function<void()>& body);
    void refresh_detections();
    std::size_t quarantine_items() const;
    QString proposed_csv_path() const;

    shell::Shell& shell_;
    ResultsWidgets w_;
    std::size_t quarantine_count_ = 0;  // entries of the quarantine list as last loaded
    ResultList list_;
    ResultsTableModel* model_ = nullptr;
    QScrollArea* details_panel_ = nullptr;
    bool operator_split_ = false;
    long long last_repaired_count_ = 0;
    long long total_repaired_files_ = 0;
    AntivirusStats pending_antivirus_stats_;
    long long live_scanned_ = 0;  // live protection's counts, as it last told them
    long long live_blocked_ = 0;
    QList<QAction*> published_actions_;
    bool built_ = false;
};

}  // namespace tarvenix::maintenance
