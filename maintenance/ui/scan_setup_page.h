#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include "app/shell/page.h"
#include "app/shell/shell.h"
#include "engine/folder_task.h"
#include "maintenance/disk_repair_state.h"
#include "maintenance/maintenance_news.h"
#include "maintenance/maintenance_tasks.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace tarvenix::maintenance {

// The widgets of the Scan Setup tab.

// The "Scan Setup" tab: the workspace fields (target folder, report file, backup folder, drive,
// VirusTotal key), kept in step with the shell's workspace model, and the main action buttons. It starts
// the six maintenance tasks on the window's background task and reaches the window only through Shell.
//
// "Export", "Report" and "Open Backup" show the results view's actions, "Save" and "Reload" the workspace
// settings' actions; each is disabled while no page publishes its action.
class ScanSetupPage : public QWidget, public shell::Page {
    Q_OBJECT

public:
    // A folder task's findings go out as `news.scan_results_arrived`; the disk repair sets
    // `disk_repair`'s restart flag. Both outlive the page.
    ScanSetupPage(shell::Shell& shell, MaintenanceNews& news, DiskRepairState& disk_repair,
                  QWidget* parent = nullptr);

    // Page
    QString id() const override { return QStringLiteral("scan_setup"); }
    QString title() const override { return QStringLiteral("Scan Setup"); }
    QWidget* widget() override { return this; }
    // "run_folder_scan", "run_folder_repair", "run_system_scan", "run_system_repair", "run_disk_scan" and
    // "run_disk_repair": the six tasks as other pages start them (the fields checked here as for a press).
    QList<QAction*> actions() override { return published_actions_; }
    // Loading, missing or resetting the workspace settings refreshes the drive list (the drive text stays).
    void load_settings(const QJsonObject& /*settings*/) override { refresh_drive_options(); }
    void settings_missing() override { refresh_drive_options(); }
    void reset_settings() override { refresh_drive_options(); }

    // Refills the drive list from the system's drives, keeping the operator's text.
    void refresh_drive_options();

    // The three "Browse" buttons; cancelling a chooser changes nothing.
    void pick_folder();
    void pick_report();
    void pick_backup();

    // The six action buttons. Each reads the fields it needs here, on the GUI thread, and hands the values
    // to its task; false when nothing was started (a task already runs, or a field was refused).
    bool start_system_scan();
    bool start_system_repair();
    bool start_disk_scan();
    bool start_disk_repair();
    bool start_folder_scan();
    bool start_folder_repair();

private:
    // The fields and buttons; each has its name as object name unless it carries a style name, in which
    // case its caption is unique.
    struct Widgets {
        QLineEdit* path_edit = nullptr;
        QLineEdit* report_edit = nullptr;
        QLineEdit* backup_edit = nullptr;
        QComboBox* drive_edit = nullptr;
        QLineEdit* vt_key_edit = nullptr;
        QPushButton* btn_browse_folder = nullptr;
        QPushButton* btn_browse_report = nullptr;
        QPushButton* btn_browse_backup = nullptr;
        QPushButton* btn_open_backup = nullptr;
        QPushButton* btn_save_settings = nullptr;
        QPushButton* btn_load_settings = nullptr;
        QCheckBox* save_vt_checkbox = nullptr;
        QPushButton* btn_scan_folder = nullptr;
        QPushButton* btn_repair_folder = nullptr;
        QPushButton* btn_export_csv = nullptr;
        QPushButton* btn_open_report = nullptr;
        QPushButton* btn_system_scan = nullptr;
        QPushButton* btn_system_repair = nullptr;
        QPushButton* btn_disk_scan = nullptr;
        QPushButton* btn_disk_repair = nullptr;
    };

    QWidget* build_workspace_panel();
    QWidget* build_actions_panel();
    void connect_buttons();
    void publish_actions();
    // Each field shows its workspace value and writes the operator's edits back.
    void follow_workspace();

    // The drive field checked for CHKDSK; an information box and nothing when it names no drive.
    std::optional<std::string> drive_for_start();
    // The folder task's paths: the three fields expanded (tilde, absolute, links); an information box and
    // nothing when the target folder or the report file is empty, or for a repair the backup folder.
    std::optional<FolderTaskJob> folder_job_for_start(FolderTaskKind kind);
    bool start_folder_task(const QString& task_name, FolderTaskKind kind);

    shell::Shell& shell_;
    MaintenanceNews& news_;
    DiskRepairState& disk_repair_;
    Widgets w_;
    QList<QAction*> published_actions_;
};

}  // namespace tarvenix::maintenance
