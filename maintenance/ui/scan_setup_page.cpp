/*
 * Builds the page where the operator sets folders, report file, drive and VirusTotal key, and
 * starts folder, system and CHKDSK tasks. The shell's Workspace holds the shared values: edits go
 * from the fields into it, and its change signals bring values set elsewhere back into the fields.
 * Construction has a fixed order, since widgets must exist before they are sized or wired, and the
 * task actions must be published before the buttons look them up. A press on a task button
 * triggers its published action, which calls a start method; that method checks the input the task
 * needs and hands start_worker a lambda. Those lambdas carry copies of the checked input, so a
 * running task does not read the widgets.
 */
#include "maintenance/ui/scan_setup_page.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell/guard.h"
#include "app/shell/keyboard_access.h"
#include "app/shell/paths.h"
#include "app/shell/published_action.h"
#include "app/shell/widgets.h"
#include "engine/command_runner.h"
#include "engine/folder_task.h"

namespace tarvenix::maintenance {

using namespace tarvenix::shell;

namespace {

// The vertical layout make_panel gives every panel; nested layouts go through addLayout so the widgets
// in them are moved into the panel.
QVBoxLayout* panel_column(QFrame* panel) {
    // The cast is unchecked, so pass only a frame from make_panel; another kind of layout here
    // would be undefined behaviour.
    return static_cast<QVBoxLayout*>(panel->layout());
}

}  // namespace

ScanSetupPage::ScanSetupPage(Shell& shell, MaintenanceNews& news, DiskRepairState& disk_repair,
                             QWidget* parent)
    : QWidget(parent), shell_(shell), news_(news), disk_repair_(disk_repair) {
    setObjectName(QStringLiteral("scanSetupPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    layout->addWidget(build_workspace_panel());
    layout->addWidget(build_actions_panel());
    // The stretch takes the spare height, which keeps both panels at the top at their natural
    // size.
    layout->addStretch();
    // Needs the fields the workspace panel has just created; before that call there would be
    // nothing to size.
    apply_common_sizes(this, {w_.path_edit, w_.report_edit, w_.backup_edit, w_.drive_edit, w_.vt_key_edit});
    // Must come before connect_buttons, which searches published_actions_ by name; in the other
    // order the six task buttons would find no action and do nothing.
    publish_actions();
    // Can run before follow_workspace because it hands the chosen drive to the workspace itself
    // instead of relying on the combo's signal.
    refresh_drive_options();
    follow_workspace();
    connect_buttons();
}

// Creates the widgets, fills them from the workspace and lays them out. No signals are connected
// here, so setting the first values writes nothing back to the workspace.
QWidget* ScanSetupPage::build_workspace_panel() {
    Widgets& s = w_;
    QFrame* panel =
        make_panel(QStringLiteral("Workspace Setup"),
                   QStringLiteral("Folders for repair workflows. VirusTotal API key stays here."), this);
    const Workspace& workspace = shell_.workspace();
    // The line edits and the checkbox start from the workspace's current values. The drive combo
    // starts empty and gets its list and text later, in refresh_drive_options.
    s.path_edit = new QLineEdit(workspace.target_folder(), panel);
    s.report_edit = new QLineEdit(workspace.report_file(), panel);
    s.backup_edit = new QLineEdit(workspace.backup_folder(), panel);
    s.drive_edit = new QComboBox(panel);
    s.drive_edit->setEditable(true);
    s.vt_key_edit = new QLineEdit(workspace.vt_api_key(), panel);
    // The key is shown as mask characters; text() still returns the real key, so the binding to
    // the workspace is unaffected.
    s.vt_key_edit->setEchoMode(QLineEdit::Password);
    s.btn_browse_folder = make_button(QStringLiteral("Browse"), panel, nullptr, 96);
    s.btn_browse_report = make_button(QStringLiteral("Browse"), panel, nullptr, 96);
    s.btn_browse_backup = make_button(QStringLiteral("Browse"), panel, nullptr, 96);
    s.btn_open_backup = make_button(QStringLiteral("Open Backup"), panel, nullptr, 96);
    s.btn_save_settings = make_button(QStringLiteral("Save"), panel);
    s.btn_load_settings = make_button(QStringLiteral("Reload"), panel);
    s.save_vt_checkbox = new QCheckBox(QStringLiteral("Include VirusTotal key in saved workspace"), panel);
    s.save_vt_checkbox->setChecked(workspace.include_vt_key());
    // Object names let findChild and style sheets reach the widgets. Each name repeats its
    // member's name in w_, so rename both together.
    const struct {
        QWidget* widget;
        const char* name;
    } named[] = {
        {s.path_edit, "path_edit"},
        {s.report_edit, "report_edit"},
        {s.backup_edit, "backup_edit"},
        {s.drive_edit, "drive_edit"},
        {s.vt_key_edit, "vt_key_edit"},
        {s.btn_browse_folder, "btn_browse_folder"},
        {s.btn_browse_report, "btn_browse_report"},
        {s.btn_browse_backup, "btn_browse_backup"},
        {s.btn_open_backup, "btn_open_backup"},
        {s.btn_save_settings, "btn_save_settings"},
        {s.btn_load_settings, "btn_load_settings"},
        {s.save_vt_checkbox, "save_vt_checkbox"},
    };
    for (const auto& each : named) {
        each.widget->setObjectName(QString::fromLatin1(each.name));
    }
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    // Only column 1, the fields, takes extra width; captions and buttons keep theirs when the
    // window grows.
    grid->setColumnStretch(1, 1);
    // Each caption names its field; a row's button says in its description what it acts on.
    const auto row = [&](int index, const QString& caption, QWidget* field, QPushButton* action,
                         const QString& action_description) {
        auto* label = new QLabel(caption, panel);
        label_field(label, field);
        grid->addWidget(label, index, 0);
        grid->addWidget(field, index, 1);
        grid->addWidget(action, index, 2);
        action->setAccessibleDescription(action_description);
    };
    row(0, QStringLiteral("Target Folder"), s.path_edit, s.btn_browse_folder,
        QStringLiteral("Choose the target folder"));
    row(1, QStringLiteral("Report File"), s.report_edit, s.btn_browse_report,
        QStringLiteral("Choose the report file"));
    row(2, QStringLiteral("Backup Folder"), s.backup_edit, s.btn_browse_backup,
        QStringLiteral("Choose the backup folder"));
    // This row pairs the drive with a button that acts on the backup folder, so the accessible
    // description is what tells a screen reader user that the two are unrelated.
    row(3, QStringLiteral("Drive"), s.drive_edit, s.btn_open_backup,
        QStringLiteral("Open the backup folder"));
    auto* key_label = new QLabel(QStringLiteral("VirusTotal API Key"), panel);
    label_field(key_label, s.vt_key_edit);
    grid->addWidget(key_label, 4, 0);
    // The key has no button beside it, so the field spans columns 1 and 2 and ends level with the
    // buttons above.
    grid->addWidget(s.vt_key_edit, 4, 1, 1, 2);
    panel_column(panel)->addLayout(grid);

    auto* settings_row = new QHBoxLayout();
    settings_row->setSpacing(8);
    settings_row->addWidget(s.btn_save_settings);
    settings_row->addWidget(s.btn_load_settings);
    settings_row->addStretch();
    settings_row->addWidget(s.save_vt_checkbox);
    panel_column(panel)->addLayout(settings_row);
    // The fields are made before their buttons; Tab goes row by row, as the panel reads.
    set_tab_chain({s.path_edit, s.btn_browse_folder, s.report_edit, s.btn_browse_report, s.backup_edit,
                   s.btn_browse_backup, s.drive_edit, s.btn_open_backup, s.vt_key_edit, s.btn_save_settings,
                   s.btn_load_settings, s.save_vt_checkbox});
    return panel;
}

// Lays the eight buttons out in two rows of four. They do nothing until connect_buttons wires
// them, six of them counting on publish_actions having run.
QWidget* ScanSetupPage::build_actions_panel() {
    Widgets& s = w_;
    QFrame* panel =
        make_panel(QStringLiteral("Scan Actions"), QStringLiteral("Main actions used most often."), this);
    s.btn_scan_folder = make_button(QStringLiteral("Scan Folder"), panel, "primary");
    s.btn_repair_folder = make_button(QStringLiteral("Repair Folder"), panel, "primary");
    s.btn_export_csv = make_button(QStringLiteral("Export"), panel);
    s.btn_open_report = make_button(QStringLiteral("Report"), panel);
    s.btn_system_scan = make_button(QStringLiteral("System Scan"), panel);
    s.btn_system_repair = make_button(QStringLiteral("System Repair"), panel);
    s.btn_disk_scan = make_button(QStringLiteral("CHKDSK Scan"), panel);
    s.btn_disk_repair = make_button(QStringLiteral("CHKDSK Repair"), panel);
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

// Ties each field to its workspace value in both directions. Typing "D:\x" emits textChanged,
// which calls the setter; if the workspace then signals the change, the field already holds that
// text and the exchange ends there.
void ScanSetupPage::follow_workspace() {
    Workspace& workspace = shell_.workspace();
    const struct {
        QLineEdit* field;
        void (Workspace::*set)(const QString&);
        void (Workspace::*changed)(const QString&);
    } fields[] = {
        {w_.path_edit, &Workspace::set_target_folder, &Workspace::target_folder_changed},
        {w_.report_edit, &Workspace::set_report_file, &Workspace::report_file_changed},
        {w_.backup_edit, &Workspace::set_backup_folder, &Workspace::backup_folder_changed},
        {w_.vt_key_edit, &Workspace::set_vt_api_key, &Workspace::vt_api_key_changed},
    };
    for (const auto& each : fields) {
        QLineEdit* field = each.field;
        // Copied out of the local table because the lambda runs long after the table is gone; a
        // reference to the loop variable would dangle.
        const auto set = each.set;
        connect(field, &QLineEdit::textChanged, &workspace,
                [&workspace, set](const QString& text) { (workspace.*set)(text); });
        connect(&workspace, each.changed, field, [field](const QString& value) {
            // Without this test, the echo of the operator's own typing would call setText, which
            // moves the cursor to the end of the line on each keystroke in the middle.
            if (field->text() != value) {
                field->setText(value);
            }
        });
    }
    connect(w_.drive_edit, &QComboBox::currentTextChanged, &workspace,
            [&workspace](const QString& text) { workspace.set_drive(text); });
    connect(&workspace, &Workspace::drive_changed, w_.drive_edit, [this](const QString& value) {
        if (w_.drive_edit->currentText() != value) {
            w_.drive_edit->setCurrentText(value);
        }
    });
    connect(w_.save_vt_checkbox, &QCheckBox::toggled, &workspace,
            [&workspace](bool checked) { workspace.set_include_vt_key(checked); });
    // No comparison is needed here: setChecked emits toggled only when the state really changes,
    // so the two connections cannot feed each other endlessly.
    connect(&workspace, &Workspace::include_vt_key_changed, w_.save_vt_checkbox,
            [this](bool value) { w_.save_vt_checkbox->setChecked(value); });
}

void ScanSetupPage::connect_buttons() {
    Widgets& s = w_;
    // Commands of other pages shown here.
    shell_.show_action_on(s.btn_export_csv, QStringLiteral("export_csv"));
    shell_.show_action_on(s.btn_open_report, QStringLiteral("open_report"));
    shell_.show_action_on(s.btn_open_backup, QStringLiteral("open_backup"));
    shell_.show_action_on(s.btn_save_settings, QStringLiteral("save_settings"));
    shell_.show_action_on(s.btn_load_settings, QStringLiteral("load_settings"));
    // Runs a page method through run_guarded, giving it a label for the operation and a way to
    // write messages to the shell's log. The action is captured by value because the lambda
    // outlives this call.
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
    // The six task buttons press the page's published actions, which other pages start the tasks with.
    for (const auto& [button, name] : std::initializer_list<std::pair<QPushButton*, const char*>>{
             {s.btn_scan_folder, "run_folder_scan"},
             {s.btn_repair_folder, "run_folder_repair"},
             {s.btn_system_scan, "run_system_scan"},
             {s.btn_system_repair, "run_system_repair"},
             {s.btn_disk_scan, "run_disk_scan"},
             {s.btn_disk_repair, "run_disk_repair"},
         }) {
        // The match is on the action's object name, so these strings must equal the names in
        // publish_actions. A name that matches nothing leaves its button unconnected, with no
        // message.
        for (QAction* action : published_actions_) {
            if (action->objectName() == QLatin1String(name)) {
                connect(button, &QPushButton::clicked, action, &QAction::trigger);
            }
        }
    }
}

// Makes one action per task, so that a button here and a caller elsewhere run the same start
// method with the same checks. To add a task, add its row here and, if it has a button, its pair
// in connect_buttons.
void ScanSetupPage::publish_actions() {
    const struct {
        const char* name;
        const char* task;
        bool (ScanSetupPage::*start)();
    } commands[] = {
        {"run_folder_scan", "Folder Scan", &ScanSetupPage::start_folder_scan},
        {"run_folder_repair", "Folder Repair", &ScanSetupPage::start_folder_repair},
        {"run_system_scan", "System Scan", &ScanSetupPage::start_system_scan},
        {"run_system_repair", "System Repair", &ScanSetupPage::start_system_repair},
        {"run_disk_scan", "CHKDSK Scan", &ScanSetupPage::start_disk_scan},
        {"run_disk_repair", "CHKDSK Repair", &ScanSetupPage::start_disk_repair},
    };
    for (const auto& command : commands) {
        const auto start = command.start;
        // The start method's bool is dropped here: an action has no caller to give it to, and a
        // refused drive or folder field has already been explained in a prompt.
        published_actions_.append(make_published_action(
            this, command.name, command.task, [this, start] { (this->*start)(); },
            [this](const QString& message) { shell_.log(message); }));
    }
}

// Rebuilds the drive list while keeping what the operator chose or typed. On the first call the
// combo is empty, so the first available drive is taken, or "C:" when none is listed.
void ScanSetupPage::refresh_drive_options() {
    QComboBox* drives = w_.drive_edit;
    const QString kept = (drives->count() > 0 || !drives->currentText().isEmpty())
                             ? drives->currentText().trimmed()
                             : QString();
    // clear() and the first addItem would otherwise emit currentTextChanged, and once the fields
    // are bound the workspace's drive would pass through an empty value and then the first drive.
    const QSignalBlocker quiet(drives);
    drives->clear();
    for (const std::string& drive : available_drives(shell_.system())) {
        drives->addItem(QString::fromStdString(drive));
    }
    QString preferred = kept;
    if (preferred.isEmpty()) {
        preferred = drives->count() > 0 ? drives->itemText(0) : QStringLiteral("C:");
    }
    // findText is case-sensitive by default: with "C:" listed, a typed "c:" is not found and joins
    // the list as its own entry. A drive that is no longer available stays selectable the same
    // way.
    if (drives->findText(preferred) < 0) {
        drives->addItem(preferred);
    }
    drives->setCurrentText(preferred);
    // The combo's signals are still blocked at this point, so the workspace has to be told
    // directly.
    shell_.workspace().set_drive(preferred);
}

// Writes only to the field; its textChanged connection carries the choice on to the workspace. The
// expanded path is just where the dialog opens, so the typed text stays as it was if nothing is
// chosen.
void ScanSetupPage::pick_folder() {
    QLineEdit* field = w_.path_edit;
    const QString chosen =
        shell_.prompts().choose_folder(QStringLiteral("Choose folder"), expand_tilde(field->text()));
    if (!chosen.isEmpty()) {
        field->setText(chosen);
    }
}

void ScanSetupPage::pick_report() {
    QLineEdit* field = w_.report_edit;
    const QString chosen =
        shell_.prompts().choose_save_file(QStringLiteral("Report file"), expand_tilde(field->text()),
                                          QStringLiteral("Text files (*.txt);;All files (*.*)"));
    // An empty result means no file was chosen, and the current report path is kept.
    if (!chosen.isEmpty()) {
        field->setText(chosen);
    }
}

void ScanSetupPage::pick_backup() {
    QLineEdit* field = w_.backup_edit;
    const QString chosen =
        shell_.prompts().choose_folder(QStringLiteral("Backup folder"), expand_tilde(field->text()));
    if (!chosen.isEmpty()) {
        field->setText(chosen);
    }
}

bool ScanSetupPage::start_system_scan() {
    const platform::SystemFacilities& system = shell_.system();
    // The lambda holds a reference to the shell's facilities, not a copy, so they must outlive the
    // task.
    return shell_.start_worker(QStringLiteral("System Scan"),
                               [&system](TaskContext& worker) { run_system_scan(worker, system); });
}

bool ScanSetupPage::start_system_repair() {
    const platform::SystemFacilities& system = shell_.system();
    return shell_.start_worker(QStringLiteral("System Repair"),
                               [&system](TaskContext& worker) { run_system_repair(worker, system); });
}

// Reads the drive from the combo as it stands at the press. Returns the text accepted by
// checked_drive_text, or nullopt after telling the operator why the entry was refused; callers
// then just stop.
std::optional<std::string> ScanSetupPage::drive_for_start() {
    const QString text = w_.drive_edit->currentText();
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
    // The drive is copied into the lambda because the local optional is gone once this method
    // returns, and the operator may edit the combo while the task runs.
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
    // Binding the flag itself keeps the page's this pointer out of the lambda. The flag must
    // outlive the task, and it is atomic because the worker is handed it while other code may read
    // it.
    std::atomic<bool>& restart_flag = disk_repair_.restart_required;
    return shell_.start_worker(QStringLiteral("CHKDSK Repair"),
                               [&system, &restart_flag, drive = *drive](TaskContext& worker) {
                                   run_disk_repair(worker, drive, restart_flag, system);
                               });
}

// Turns the fields into a job, or shows one message for the first missing value and returns
// nullopt. Values are trimmed first, so a field holding only spaces counts as empty.
std::optional<FolderTaskJob> ScanSetupPage::folder_job_for_start(FolderTaskKind kind) {
    const bool needs_backup = kind == FolderTaskKind::Repair;
    const QString root = w_.path_edit->text().trimmed();
    const QString report = w_.report_edit->text().trimmed();
    const QString backup = w_.backup_edit->text().trimmed();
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
    FolderTaskJob job{kind, expand_user_path(root), expand_user_path(report), {}, {}};
    // A scan leaves the job's backup path empty even when the field is filled; only a repair
    // requires and carries one.
    if (needs_backup) {
        job.backup = expand_user_path(backup);
    }
    return job;
}

// Shared by scan and repair, which differ only in name and kind. Returns false both when a field
// is missing and when the shell does not start the task.
bool ScanSetupPage::start_folder_task(const QString& task_name, FolderTaskKind kind) {
    const std::optional<FolderTaskJob> job = folder_job_for_start(kind);
    if (!job) {
        return false;
    }
    TaskOptions options;
    options.progress = TaskProgress::Percentage;
    // The findings the task publishes go from the window, which runs the task, to the Results page.
    const bool started = shell_.start_worker(
        task_name, [job = *job](TaskContext& worker) { run_folder_task(worker, job); }, std::move(options));
    // Written here, on the GUI thread, and only for a task that really started: the window reads these
    // while the task runs, and a refused press must not change what the running task's results describe.
    if (started) {
        // Records the expanded paths from the job rather than the field texts, so they match what
        // the worker was given.
        shell_.workspace().note_folder_task(job->root, job->report);
    }
    return started;
}

bool ScanSetupPage::start_folder_scan() {
    return start_folder_task(QStringLiteral("Folder Scan"), FolderTaskKind::Scan);
}

bool ScanSetupPage::start_folder_repair() {
    return start_folder_task(QStringLiteral("Folder Repair"), FolderTaskKind::Repair);
}

}  // namespace tarvenix::maintenance
