#pragma once

#include <QString>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/shell/prompts.h"
#include "compact/desktop_opener.h"
#include "compact/operations.h"
#include "compact/results_model.h"
#include "engine/records.h"
#include "engine/task_context.h"
#include "platform/system_facilities.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QTabWidget;
class QTimer;

namespace tarvenix::shell {
class Worker;
}

namespace tarvenix::compact {

// The pieces of the outside world the window talks to. Any left null is the real one; tests hand in
// their own (the shell's scripted prompts) so no modal dialog, file chooser, desktop handler or
// administrator check is real.
struct CompactServices {
    shell::Prompts* prompts = nullptr;
    DesktopOpener* opener = nullptr;
    const platform::SystemFacilities* system = nullptr;
};

// The repair engine's own small window: the six operations, the findings table with its kind filter and
// search, the console, the report and backup shortcuts and the CSV export. One operation runs at a time
// on the shell's Worker; its log lines reach the console on a timer every 90 ms.
class CompactRepairApp : public QWidget {
    Q_OBJECT

public:
    static constexpr int LOG_DRAIN_MS = 90;
    // The window height from which the stat cards are shown (the default 920 shows them).
    static constexpr int CHROME_FULL_HEIGHT = 900;

    explicit CompactRepairApp(CompactServices services = {}, QWidget* parent = nullptr);
    ~CompactRepairApp() override;

    // Shows the window and processes events until it is closed.
    void run();

    // Actions, as the buttons start them.
    void system_file_scan();
    void system_file_repair();
    void chkdsk_scan();
    void chkdsk_repair();
    void scan_folder();
    void repair_folder();
    void stop_current_task();
    void open_report();
    void export_csv();
    void open_backup();
    void clear();
    void browse_target();
    void browse_report();
    void browse_backup();
    void open_selected();
    void apply_filter();

    // Window state.
    bool busy() const { return busy_; }
    const QString& current_task() const { return current_task_; }
    bool cancel_requested() const { return stop_requested_; }
    const std::vector<FileIssue>& results() const;
    // The findings the table shows, in its order (a copy).
    std::vector<FileIssue> visible_results() const;
    long long files_scanned() const { return files_scanned_; }
    int repaired_files() const { return repaired_files_; }
    int progress() const { return progress_; }
    QString status_text() const;
    QString detail_text() const;
    QString mode_text() const;
    // The finding of the first selected table row (the first visible one with its path text).
    std::optional<FileIssue> selected_issue() const;
    // Takes the waiting log lines into the console now instead of at the next tick.
    void drain_log_queue();
    // The window-thread half of a folder operation's hand-over: stores the findings and counts and
    // refreshes the cards, the insight counts and the table.
    void handle_results(std::vector<FileIssue> issues, long long files_scanned, int repaired);

signals:
    // The operation started by run_async has finished (the window is idle again).
    void task_finished();
    // The window was closed (by the operator or from outside).
    void closed();

protected:
    // Below CHROME_FULL_HEIGHT the stat cards give their height to the findings table.
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build_ui();
    QWidget* build_header();
    QWidget* build_left_panel();
    QWidget* build_main_panel();
    QWidget* build_cards();
    void fit_chrome_to_height();
    QWidget* build_configuration();
    QWidget* build_activity();
    QWidget* build_tabs();
    void connect_actions();

    void run_async(const QString& task_name, TaskFunction body);
    void task_completed(bool succeeded, bool cancelled);
    void finish_task(bool succeeded, bool cancelled);
    // Moves the running operation's waiting lines behind the window's own pending ones.
    void take_worker_lines();
    FolderJob folder_job() const;

    void log(const QString& line);
    void set_status(const QString& status, const std::optional<QString>& detail = std::nullopt);
    void set_progress(int value);
    void set_task_state(const QString& state);
    void show_progress(int percent, const QString& detail);
    void reset_results();
    void report_action_failure(const QString& what, const std::exception& error);
    std::filesystem::path expanded(const QLineEdit* edit) const;

    // Services; the owned ones back the services left null.
    std::unique_ptr<shell::Prompts> own_prompts_;
    std::unique_ptr<DesktopOpener> own_opener_;
    shell::Prompts* prompts_;
    DesktopOpener* opener_;
    const platform::SystemFacilities* system_;

    // The running operation's thread; null when idle. It has no parent: a window closed while an
    // operation runs lets go of it instead of waiting for it (see the destructor).
    shell::Worker* worker_ = nullptr;
    // Console lines not yet shown, in the order they were written (the operation's and the window's).
    QStringList pending_lines_;
    // The failure of the running operation, shown in a box once the window is idle again.
    std::optional<QString> failure_;
    bool stop_requested_ = false;
    bool busy_ = false;
    QString current_task_;
    ResultsModel* results_model_ = nullptr;
    long long files_scanned_ = 0;
    int repaired_files_ = 0;
    int progress_ = 0;
    QTimer* log_timer_ = nullptr;

    QLabel* mode_label_ = nullptr;
    QPushButton* btn_system_scan_ = nullptr;
    QPushButton* btn_system_repair_ = nullptr;
    QPushButton* btn_chkdsk_scan_ = nullptr;
    QPushButton* btn_chkdsk_repair_ = nullptr;
    QPushButton* btn_stop_ = nullptr;
    QLabel* insight_status_label_ = nullptr;
    QLabel* insight_detail_label_ = nullptr;
    QLabel* zip_count_label_ = nullptr;
    QLabel* read_count_label_ = nullptr;
    QWidget* cards_row_ = nullptr;
    QLabel* files_scanned_label_ = nullptr;
    QLabel* issues_found_label_ = nullptr;
    QLabel* recovered_label_ = nullptr;
    QLabel* task_state_label_ = nullptr;
    QLineEdit* target_edit_ = nullptr;
    QLineEdit* report_edit_ = nullptr;
    QLineEdit* backup_edit_ = nullptr;
    QLineEdit* drive_edit_ = nullptr;
    QPushButton* btn_browse_target_ = nullptr;
    QPushButton* btn_browse_report_ = nullptr;
    QPushButton* btn_browse_backup_ = nullptr;
    QPushButton* btn_scan_folder_ = nullptr;
    QPushButton* btn_repair_folder_ = nullptr;
    QPushButton* btn_open_report_ = nullptr;
    QPushButton* btn_export_csv_ = nullptr;
    QPushButton* btn_open_backup_ = nullptr;
    QPushButton* btn_clear_ = nullptr;
    QLabel* status_label_ = nullptr;
    QProgressBar* progress_bar_ = nullptr;
    QLabel* detail_label_ = nullptr;
    QComboBox* filter_combo_ = nullptr;
    QLineEdit* search_edit_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QTableView* results_table_ = nullptr;
    QPlainTextEdit* console_edit_ = nullptr;
};

}  // namespace tarvenix::compact
