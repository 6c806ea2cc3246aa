#pragma once

#include <atomic>
#include <filesystem>
#include <optional>

#include <QString>
#include <QStringList>

#include "app/shell/prompts.h"
#include "app/shell/widgets.h"
#include "app/shell/worker.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTextEdit;
class QWidget;

namespace tarvenix {

// Tab indexes of the main window; pages switch to each other by these.
enum TabIndex : int {
    SCAN_SETUP_TAB = 0,
    RESULTS_TAB = 1,
    QUARANTINE_TAB = 2,
    CONSOLE_TAB = 3,
    SECURITY_CENTER_TAB = 4,
    MEMORY_OPTIMIZER_TAB = 5,
    NETWORK_RESET_TAB = 6,
    RESTORE_POINTS_TAB = 7,
    STARTUP_MANAGER_TAB = 8,
    LIVE_NETWORK_TAB = 9,
};

// The frame's own widgets that pages read or write. They belong to the GUI thread.
struct FrameWidgets {
    QLabel* mode_chip = nullptr;
    QLabel* identity_welcome_label = nullptr;
    QLabel* identity_pc_name_label = nullptr;
    QPushButton* btn_vt_scanner = nullptr;
    QPushButton* btn_stop = nullptr;
    QTextEdit* threat_card = nullptr;  // the sidebar's "Live Insights" text
    QTextEdit* ops_card = nullptr;     // the sidebar's "Operations Hub" text
    QFrame* internet_status_card = nullptr;
    QLabel* internet_status_dot = nullptr;
    QLabel* internet_status_label = nullptr;
    Card stat_scanned;   // "CPU Activity"
    Card stat_issues;    // "Memory Load"
    Card stat_repaired;  // "Corrupted Files Repaired"
    Card stat_state;     // "Task State"
    QProgressBar* progress = nullptr;
    QLabel* status_label = nullptr;
    QLabel* detail_label = nullptr;
    QTabWidget* tabs = nullptr;
    QTextEdit* console = nullptr;
    QWidget* event_log_host = nullptr;  // hidden; the event-log page lives here between its dialogs
};

// Widgets the frame creates and several pages place and drive. Until a page puts one into its layout it
// sits in a hidden holder owned by the window, so it is never shown half-placed.
struct SharedWidgets {
    QLineEdit* path_edit = nullptr;
    QLineEdit* report_edit = nullptr;
    QLineEdit* backup_edit = nullptr;
    QComboBox* drive_edit = nullptr;
    QLineEdit* vt_key_edit = nullptr;
    QLineEdit* vt_file_edit = nullptr;
    QPushButton* btn_browse_folder = nullptr;
    QPushButton* btn_browse_report = nullptr;
    QPushButton* btn_browse_backup = nullptr;
    QPushButton* btn_pick_vt_file = nullptr;
    QPushButton* btn_pick_vt_folder = nullptr;
    QPushButton* btn_run_vt_scan = nullptr;
    QPushButton* btn_stop_vt_scan = nullptr;
    QPushButton* btn_start_live_protection = nullptr;
    QPushButton* btn_stop_live_protection = nullptr;
    QPushButton* btn_add_live_folder = nullptr;
    QPushButton* btn_reset_live_folders = nullptr;
    QPushButton* btn_open_backup = nullptr;
    QPushButton* btn_save_settings = nullptr;
    QPushButton* btn_load_settings = nullptr;
    QCheckBox* save_vt_checkbox = nullptr;
    QPushButton* btn_open_selected = nullptr;
    QPushButton* btn_copy_path = nullptr;
    QPushButton* btn_rescan_selected = nullptr;
    QPushButton* btn_vt_selected = nullptr;
    QPushButton* btn_quarantine_selected = nullptr;
    QPushButton* btn_delete_selected = nullptr;
    QPushButton* btn_clear_results = nullptr;
    QPushButton* btn_copy_summary = nullptr;
    QPushButton* btn_scan_folder = nullptr;
    QPushButton* btn_repair_folder = nullptr;
    QPushButton* btn_export_csv = nullptr;
    QPushButton* btn_open_report = nullptr;
    QPushButton* btn_system_scan = nullptr;
    QPushButton* btn_system_repair = nullptr;
    QPushButton* btn_disk_scan = nullptr;
    QPushButton* btn_disk_repair = nullptr;
};

// Window state that more than one page reads. The maintenance page writes the two paths on the GUI thread
// when it starts a folder task; `restart_required_task` is written by a running task while the Operations
// Hub reads it, hence atomic.
struct SharedState {
    std::optional<std::filesystem::path> last_scan_root;
    std::optional<std::filesystem::path> last_report_path;
    std::atomic<bool> restart_required_task{false};
};

// What a page may ask of the main window. Pages reach the frame, the other pages and the task runner only
// through this interface and never include the window itself. Everything here is for the GUI thread.
class Shell {
public:
    virtual ~Shell() = default;

    virtual QWidget* window_widget() = 0;
    virtual FrameWidgets& frame() = 0;
    virtual SharedWidgets& shared() = 0;
    virtual SharedState& state() = 0;
    // The one object every message box, question, chooser and operator dialog goes through.
    virtual Prompts& prompts() = 0;

    // One console line; the console scrolls to keep the end in view.
    virtual void log(const QString& message) = 0;
    // The status line; an omitted detail clears the detail label. Also rewrites the Operations Hub.
    virtual void set_status(const QString& text, const QString& detail = QString()) = 0;
    // "quarantine" under the backup folder field (tilde expanded, absolute, links resolved), anew each call.
    virtual std::filesystem::path quarantine_dir() = 0;
    virtual void save_console_log() = 0;
    virtual void refresh_identity_profile() = 0;

    // Starts `fn` as the background task unless one is running (then the operator is told and false comes
    // back). Names containing "Folder" or "Antivirus" get a percentage bar, others a busy indicator.
    virtual bool start_worker(const QString& task_name, TaskFunction fn) = 0;
    // Asks the running task to stop at its next check; tells the operator when none runs.
    virtual void request_stop() = 0;
    virtual bool is_task_running() const = 0;

    virtual void show_operation_success_dialog(const QString& title, const QString& subtitle,
                                               const QStringList& details) = 0;
    virtual void show_workspace_dialog(const QString& title, const QString& subtitle,
                                       const QString& detail) = 0;

    // Calls between pages, routed by the window to the page that owns them.
    virtual void update_threat_panel() = 0;
    virtual void update_operations_hub() = 0;
    virtual void refresh_dashboard_metrics() = 0;
    virtual void refresh_quarantine_table() = 0;
    virtual void open_antivirus_setup() = 0;
};

}  // namespace tarvenix
