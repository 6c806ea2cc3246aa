#include "maintenance/ui/scan_setup_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell/guard.h"
#include "app/shell/paths.h"
#include "app/shell/widgets.h"
#include "engine/command_runner.h"

namespace tarvenix::maintenance {

using namespace tarvenix::shell;

namespace {

// The vertical layout make_panel gives every panel; nested layouts go through addLayout so the widgets
// in them are moved into the panel.
QVBoxLayout* panel_column(QFrame* panel) {
    return static_cast<QVBoxLayout*>(panel->layout());
}

}  // namespace

ScanSetupPage::ScanSetupPage(Shell& shell, QWidget* parent) : QWidget(parent), shell_(shell) {
    setObjectName(QStringLiteral("scanSetupPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    layout->addWidget(build_workspace_panel());
    layout->addWidget(build_actions_panel());
    layout->addStretch();
    refresh_drive_options();
    connect_buttons();
}

QWidget* ScanSetupPage::build_workspace_panel() {
    SharedWidgets& s = shell_.shared();
    QFrame* panel =
        make_panel(QStringLiteral("Workspace Setup"),
                   QStringLiteral("Folders for repair workflows. VirusTotal API key stays here."), this);
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(1, 1);
    const auto row = [&](int index, const QString& caption, QWidget* field, QWidget* action) {
        grid->addWidget(new QLabel(caption, panel), index, 0);
        grid->addWidget(field, index, 1);
        grid->addWidget(action, index, 2);
    };
    row(0, QStringLiteral("Target Folder"), s.path_edit, s.btn_browse_folder);
    row(1, QStringLiteral("Report File"), s.report_edit, s.btn_browse_report);
    row(2, QStringLiteral("Backup Folder"), s.backup_edit, s.btn_browse_backup);
    row(3, QStringLiteral("Drive"), s.drive_edit, s.btn_open_backup);
    grid->addWidget(new QLabel(QStringLiteral("VirusTotal API Key"), panel), 4, 0);
    grid->addWidget(s.vt_key_edit, 4, 1, 1, 2);
    panel_column(panel)->addLayout(grid);

    auto* settings_row = new QHBoxLayout();
    settings_row->setSpacing(8);
    settings_row->addWidget(s.btn_save_settings);
    settings_row->addWidget(s.btn_load_settings);
    settings_row->addStretch();
    settings_row->addWidget(s.save_vt_checkbox);
    panel_column(panel)->addLayout(settings_row);
    return panel;
}

QWidget* ScanSetupPage::build_actions_panel() {
    SharedWidgets& s = shell_.shared();
    QFrame* panel =
        make_panel(QStringLiteral("Scan Actions"), QStringLiteral("Main actions used most often."), this);
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    grid->addWidget(s.btn_scan_folder, 0, 0);
    grid->addWidget(s.btn_repair_folder, 0, 1);
    grid->addWidget(s.btn_export_csv, 0, 2);
    grid->addWidget(s.btn_open_report, 0, 3);
    grid->addWidget(s.btn_system_scan, 1, 0);
    grid->addWidget(s.btn_system_repair, 1, 1);
    grid->addWidget(s.btn_disk_scan, 1, 2);
    grid->addWidget(s.btn_disk_repair, 1, 3);
    panel_column(panel)->addLayout(grid);
    return panel;
}

void ScanSetupPage::connect_buttons() {
    SharedWidgets& s = shell_.shared();
    const auto on_click = [this](QPushButton* button, const char* where, auto action) {
        connect(button, &QPushButton::clicked, this, [this, where, action] {
            run_guarded(
                where, [this, action] { action(this); },
                [this](const QString& message) { shell_.log(message); });
        });
    };
    on_click(s.btn_browse_folder, "Choose folder", [](ScanSetupPage* page) { page->pick_folder(); });
    on_click(s.btn_browse_report, "Report file", [](ScanSetupPage* page) { page->pick_report(); });
    on_click(s.btn_browse_backup, "Backup folder", [](ScanSetupPage* page) { page->pick_backup(); });
    on_click(s.btn_scan_folder, "Folder Scan", [](ScanSetupPage* page) { page->start_folder_scan(); });
    on_click(s.btn_repair_folder, "Folder Repair", [](ScanSetupPage* page) { page->start_folder_repair(); });
    on_click(s.btn_system_scan, "System Scan", [](ScanSetupPage* page) { page->start_system_scan(); });
    on_click(s.btn_system_repair, "System Repair", [](ScanSetupPage* page) { page->start_system_repair(); });
    on_click(s.btn_disk_scan, "CHKDSK Scan", [](ScanSetupPage* page) { page->start_disk_scan(); });
    on_click(s.btn_disk_repair, "CHKDSK Repair", [](ScanSetupPage* page) { page->start_disk_repair(); });
}

void ScanSetupPage::refresh_drive_options() {
    QComboBox* drives = shell_.shared().drive_edit;
    const QString kept = (drives->count() > 0 || !drives->currentText().isEmpty())
                             ? drives->currentText().trimmed()
                             : QString();
    const QSignalBlocker quiet(drives);
    drives->clear();
    for (const std::string& drive : available_drives(shell_.system())) {
        drives->addItem(QString::fromStdString(drive));
    }
    QString preferred = kept;
    if (preferred.isEmpty()) {
        preferred = drives->count() > 0 ? drives->itemText(0) : QStringLiteral("C:");
    }
    if (drives->findText(preferred) < 0) {
        drives->addItem(preferred);
    }
    drives->setCurrentText(preferred);
}

void ScanSetupPage::pick_folder() {
    QLineEdit* field = shell_.shared().path_edit;
    const QString chosen =
        shell_.prompts().choose_folder(QStringLiteral("Choose folder"), expand_tilde(field->text()));
    if (!chosen.isEmpty()) {
        field->setText(chosen);
    }
}

void ScanSetupPage::pick_report() {
    QLineEdit* field = shell_.shared().report_edit;
    const QString chosen =
        shell_.prompts().choose_save_file(QStringLiteral("Report file"), expand_tilde(field->text()),
                                          QStringLiteral("Text files (*.txt);;All files (*.*)"));
    if (!chosen.isEmpty()) {
        field->setText(chosen);
    }
}

void ScanSetupPage::pick_backup() {
    QLineEdit* field = shell_.shared().backup_edit;
    const QString chosen =
        shell_.prompts().choose_folder(QStringLiteral("Backup folder"), expand_tilde(field->text()));
    if (!chosen.isEmpty()) {
        field->setText(chosen);
    }
}

bool ScanSetupPage::start_system_scan() {
    const platform::SystemFacilities& system = shell_.system();
    return shell_.start_worker(QStringLiteral("System Scan"),
                               [&system](TaskContext& worker) { run_system_scan(worker, system); });
}

bool ScanSetupPage::start_system_repair() {
    const platform::SystemFacilities& system = shell_.system();
    return shell_.start_worker(QStringLiteral("System Repair"),
                               [&system](TaskContext& worker) { run_system_repair(worker, system); });
}

std::optional<std::string> ScanSetupPage::drive_for_start() {
    const QString text = shell_.shared().drive_edit->currentText();
    std::optional<std::string> drive = checked_drive_text(text.toStdString());
    if (!drive) {
        shell_.prompts().information(QString::fromStdString(invalid_drive_message(text.toStdString())));
    }
    return drive;
}

bool ScanSetupPage::start_disk_scan() {
    const std::optional<std::string> drive = drive_for_start();
    if (!drive) {
        return false;
    }
    const platform::SystemFacilities& system = shell_.system();
    return shell_.start_worker(QStringLiteral("CHKDSK Scan"), [&system, drive = *drive](TaskContext& worker) {
        run_disk_scan(worker, drive, system);
    });
}

bool ScanSetupPage::start_disk_repair() {
    const std::optional<std::string> drive = drive_for_start();
    if (!drive) {
        return false;
    }
    const platform::SystemFacilities& system = shell_.system();
    std::atomic<bool>& restart_flag = shell_.state().restart_required_task;
    return shell_.start_worker(QStringLiteral("CHKDSK Repair"),
                               [&system, &restart_flag, drive = *drive](TaskContext& worker) {
                                   run_disk_repair(worker, drive, restart_flag, system);
                               });
}

std::optional<FolderTaskPaths> ScanSetupPage::folder_paths_for_start(bool needs_backup) {
    const SharedWidgets& s = shell_.shared();
    const QString root = s.path_edit->text().trimmed();
    const QString report = s.report_edit->text().trimmed();
    const QString backup = s.backup_edit->text().trimmed();
    // An empty field would otherwise become the current folder: refuse rather than scan or write there.
    if (root.isEmpty()) {
        shell_.prompts().information(QStringLiteral("Enter the target folder to scan."));
        return std::nullopt;
    }
    if (report.isEmpty()) {
        shell_.prompts().information(QStringLiteral("Enter the report file to write."));
        return std::nullopt;
    }
    if (needs_backup && backup.isEmpty()) {
        shell_.prompts().information(QStringLiteral("Enter the backup folder for repaired archives."));
        return std::nullopt;
    }
    FolderTaskPaths paths{expand_user_path(root), expand_user_path(report), {}};
    if (needs_backup) {
        paths.backup = expand_user_path(backup);
    }
    return paths;
}

bool ScanSetupPage::start_folder_task(const QString& task_name, bool repair) {
    const std::optional<FolderTaskPaths> paths = folder_paths_for_start(repair);
    if (!paths) {
        return false;
    }
    TaskOptions options;
    options.progress = TaskProgress::Percentage;
    // The findings go to whichever page shows results; this page only starts the scan.
    ShellSignals& news = shell_.shell_signals();
    options.on_results = [&news](const std::any& value) {
        if (const auto* results = std::any_cast<ScanResults>(&value)) {
            emit news.scan_results_arrived(*results);
        }
    };
    const bool started = shell_.start_worker(
        task_name,
        [paths = *paths, repair](TaskContext& worker) {
            if (repair) {
                run_folder_repair(worker, paths);
            } else {
                run_folder_scan(worker, paths);
            }
        },
        std::move(options));
    // Written here, on the GUI thread, and only for a task that really started: the window reads these
    // while the task runs, and a refused press must not change what the running task's results describe.
    if (started) {
        shell_.state().last_scan_root = paths->root;
        shell_.state().last_report_path = paths->report;
    }
    return started;
}

bool ScanSetupPage::start_folder_scan() {
    return start_folder_task(QStringLiteral("Folder Scan"), false);
}

bool ScanSetupPage::start_folder_repair() {
    return start_folder_task(QStringLiteral("Folder Repair"), true);
}

}  // namespace tarvenix::maintenance
