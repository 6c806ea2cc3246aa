#pragma once

#include <QString>
#include <QWidget>

#include "app/shell/page.h"
#include "app/shell/shell.h"
#include "maintenance/maintenance_tasks.h"

namespace tarvenix::maintenance {

// The "Scan Setup" tab: the workspace fields (target folder, report file, backup folder, drive,
// VirusTotal key) and the main action buttons. It places the shared widgets the frame created, starts the
// six maintenance tasks on the window's background task and reaches the window only through Shell.
//
// "Export", "Report", "Open Backup", "Save", "Reload" and the key check box are placed here and driven by
// the pages that own them (results view, workspace settings).
class ScanSetupPage : public QWidget, public shell::Page {
    Q_OBJECT

public:
    explicit ScanSetupPage(shell::Shell& shell, QWidget* parent = nullptr);

    // Page
    QString id() const override { return QStringLiteral("scan_setup"); }
    QString title() const override { return QStringLiteral("Scan Setup"); }
    QWidget* widget() override { return this; }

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
    QWidget* build_workspace_panel();
    QWidget* build_actions_panel();
    void connect_buttons();

    // The drive field checked for CHKDSK; an information box and nothing when it names no drive.
    std::optional<std::string> drive_for_start();
    // The three path fields expanded (tilde, absolute, links); an information box and nothing when the
    // target folder or the report file is empty, or the backup folder too when `needs_backup`.
    std::optional<FolderTaskPaths> folder_paths_for_start(bool needs_backup);
    bool start_folder_task(const QString& task_name, bool repair);

    shell::Shell& shell_;
};

}  // namespace tarvenix::maintenance
