/*
 * Runs the compact repair window: it connects the widgets to their actions, shows status, progress
 * and findings, and opens, exports or chooses files and folders. Console text from the window and
 * from the worker meets in pending_lines_, which a timer empties into the console. Findings enter
 * through handle_results, are held by the results model, and are read back for filtering,
 * selection and export. Prompts, opener and system facilities are settled before the widgets are
 * built, because the actions call through them.
 */
#include "compact/compact_repair_app.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTableView>
#include <QTimer>
#include <iostream>

#include "app/shell/worker.h"
#include "compact/result_filter.h"
#include "engine/command_runner.h"
#include "engine/csv_writer.h"
#include "engine/issue_kind.h"
#include "engine/user_path.h"
#include "platform/file_io.h"
#include "platform/utf8_path.h"

namespace tarvenix::compact {

namespace fs = std::filesystem;

namespace {

// QString::fromStdString decodes UTF-8, so the path is converted to that encoding first.
QString path_text(const fs::path& path) {
    return QString::fromStdString(platform::path_to_utf8(path));
}

// A chosen path as the fields show paths: with the platform's separators.
QString native(const QString& chosen) {
    // An empty string stays empty, so callers can test the converted result for a dialog that
    // ended without a choice.
    return QDir::toNativeSeparators(chosen);
}

// Runs a button's action so that no exception can leave the slot.
template <typename Action>
void guarded(const char* what, Action&& action) {
    try {
        action();
    } catch (const std::exception& error) {
        // The failure goes to standard error only. An action whose failure the operator must see
        // catches it itself and calls report_action_failure.
        std::cerr << "Tarvenix: " << what << ": " << error.what() << '\n';
    } catch (...) {
        std::cerr << "Tarvenix: " << what << ": unexpected failure\n";
    }
}

}  // namespace

// A service passed as null gets a default. The own_ members keep the default prompts and opener
// alive, while passed-in services are only pointed to and must outlive their use by the window.
CompactRepairApp::CompactRepairApp(CompactServices services, QWidget* parent) : QWidget(parent) {
    if (services.prompts == nullptr) {
        own_prompts_ = std::make_unique<shell::QtPrompts>(this);
        services.prompts = own_prompts_.get();
    }
    if (services.opener == nullptr) {
        own_opener_ = std::make_unique<DesktopServicesOpener>();
        services.opener = own_opener_.get();
    }
    prompts_ = services.prompts;
    opener_ = services.opener;
    system_ = services.system != nullptr ? services.system : &platform::system_facilities();

    // The widgets must exist before connect_actions, which attaches signals to them, and before
    // the fields below are filled.
    build_ui();
    connect_actions();

    // On failure this overload returns an empty path instead of throwing, and the two defaults
    // below become bare relative names such as "tarvex_report.txt".
    std::error_code ignored;
    const fs::path here = fs::current_path(ignored);
    target_edit_->setText(path_text(system_->home_folder()));
    report_edit_->setText(path_text(here / "tarvex_report.txt"));
    backup_edit_->setText(path_text(here / "tarvex_backups"));
    drive_edit_->setText(QStringLiteral("C:"));
    mode_label_->setText(is_admin(*system_) ? QStringLiteral("Administrator")
                                            : QStringLiteral("Standard mode"));
    set_status(QStringLiteral("System ready"), QStringLiteral("No active task"));

    // Polling gathers what was written between two ticks into one console update, instead of one
    // update per line.
    log_timer_ = new QTimer(this);
    log_timer_->setInterval(LOG_DRAIN_MS);
    connect(log_timer_, &QTimer::timeout, this,
            [this] { guarded("console", [this] { drain_log_queue(); }); });
    log_timer_->start();
}

CompactRepairApp::~CompactRepairApp() {
    // An operation still running is asked to stop and let go, not waited for: the system tools run to
    // their end, and closing the window ends the program at once. Its signals no longer reach the window
    // (their connections end with it); the thread object deletes itself when the thread ends.
    if (worker_ != nullptr) {
        worker_->cancel();
    }
    // The override cursor belongs to the application, not to this window, so it would outlast the
    // window if it were not restored here.
    if (busy_) {
        QApplication::restoreOverrideCursor();
    }
}

// Blocks the caller in a local event loop until the window emits closed.
void CompactRepairApp::run() {
    QEventLoop loop;
    connect(this, &CompactRepairApp::closed, &loop, &QEventLoop::quit);
    show();
    // If the window was closed while being shown, closed has already been emitted, and quitting a
    // loop that has not started has no effect. Entering the loop then would wait for a signal that
    // is already past.
    if (isVisible()) {
        loop.exec();
    }
}

void CompactRepairApp::closeEvent(QCloseEvent* event) {
    // Closing ends the program even while an operation runs; a folder operation is asked to stop at its
    // next safe point in case the process lives on for a moment.
    stop_requested_ = true;
    if (worker_ != nullptr) {
        worker_->cancel();
    }
    event->accept();
    // This signal ends the loop in run(), so it has to be sent for a close that was accepted.
    emit closed();
}

void CompactRepairApp::connect_actions() {
    // `what` is kept as a bare pointer by the connected lambda, so it must be a string literal or
    // something that lives as long. The inner lambda may capture by reference because guarded runs
    // it before returning.
    const auto on_click = [this](QPushButton* button, const char* what, void (CompactRepairApp::*action)()) {
        connect(button, &QPushButton::clicked, this,
                [this, what, action] { guarded(what, [&] { (this->*action)(); }); });
    };
    on_click(btn_system_scan_, "System File Scan", &CompactRepairApp::system_file_scan);
    on_click(btn_system_repair_, "System File Repair", &CompactRepairApp::system_file_repair);
    on_click(btn_chkdsk_scan_, "CHKDSK Scan", &CompactRepairApp::chkdsk_scan);
    on_click(btn_chkdsk_repair_, "CHKDSK Repair", &CompactRepairApp::chkdsk_repair);
    on_click(btn_stop_, "Stop Current Task", &CompactRepairApp::stop_current_task);
    on_click(btn_scan_folder_, "Scan Folder", &CompactRepairApp::scan_folder);
    on_click(btn_repair_folder_, "Repair Folder", &CompactRepairApp::repair_folder);
    on_click(btn_open_report_, "Open Report", &CompactRepairApp::open_report);
    on_click(btn_export_csv_, "Export CSV", &CompactRepairApp::export_csv);
    on_click(btn_open_backup_, "Open Backup", &CompactRepairApp::open_backup);
    on_click(btn_clear_, "Clear", &CompactRepairApp::clear);
    on_click(btn_browse_target_, "Browse", &CompactRepairApp::browse_target);
    on_click(btn_browse_report_, "Browse", &CompactRepairApp::browse_report);
    on_click(btn_browse_backup_, "Browse", &CompactRepairApp::browse_backup);
    connect(results_table_, &QTableView::doubleClicked, this,
            [this](const QModelIndex&) { guarded("open", [this] { open_selected(); }); });
    // Enter on the findings takes the double click's path.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto* open = new QShortcut(key, results_table_);
        // The keys work only while the table itself has the focus, so Enter in the search or path
        // fields does not open a finding.
        open->setContext(Qt::WidgetShortcut);
        connect(open, &QShortcut::activated, this, [this] { guarded("open", [this] { open_selected(); }); });
    }
    // Both the kind and the search text lead to the same apply_filter, which reads the two widgets
    // afresh, so neither handler needs the signal's argument.
    connect(filter_combo_, &QComboBox::currentTextChanged, this,
            [this](const QString&) { guarded("filter", [this] { apply_filter(); }); });
    connect(search_edit_, &QLineEdit::textChanged, this,
            [this](const QString&) { guarded("search", [this] { apply_filter(); }); });
}

// --- state shown by the window ---

QString CompactRepairApp::status_text() const {
    return status_label_->text();
}

QString CompactRepairApp::detail_text() const {
    return detail_label_->text();
}

QString CompactRepairApp::mode_text() const {
    return mode_label_->text();
}

// Appends the worker's lines to the window's own queue so that both form one sequence. It is
// called before that queue is extended, emptied or cleared; without a worker it does nothing.
void CompactRepairApp::take_worker_lines() {
    if (worker_ != nullptr) {
        pending_lines_ += worker_->take_log_lines();
    }
}

void CompactRepairApp::log(const QString& line) {
    // Behind what the operation wrote before it, so the console keeps the order things happened in.
    take_worker_lines();
    pending_lines_.append(line);
}

void CompactRepairApp::drain_log_queue() {
    take_worker_lines();
    if (pending_lines_.isEmpty()) {
        return;
    }
    // The queue is emptied before the text is inserted, so a line added in the meantime waits for
    // the next tick and is not lost.
    const QStringList lines = std::exchange(pending_lines_, {});
    // A separate cursor puts the text at the end of the document wherever the user's own cursor
    // stands.
    QTextCursor cursor(console_edit_->document());
    cursor.movePosition(QTextCursor::End);
    for (const QString& line : lines) {
        cursor.insertText(line + QLatin1Char('\n'));
    }
    // The view jumps to the newest line after an update; a tick with nothing to show returns
    // earlier and leaves the scroll position alone.
    console_edit_->verticalScrollBar()->setValue(console_edit_->verticalScrollBar()->maximum());
}

// Without a detail the previous one stays visible, whereas an empty string would clear it. Both
// texts appear in two places, so they are changed together here.
void CompactRepairApp::set_status(const QString& status, const std::optional<QString>& detail) {
    status_label_->setText(status);
    insight_status_label_->setText(status);
    if (detail) {
        detail_label_->setText(*detail);
        insight_detail_label_->setText(*detail);
    }
}

// QProgressBar ignores a value outside its range while progress_ would still store it, so the two
// agree only for values within that range.
void CompactRepairApp::set_progress(int value) {
    progress_ = value;
    progress_bar_->setValue(value);
}

void CompactRepairApp::set_task_state(const QString& state) {
    task_state_label_->setText(state);
}

// Leaves the status text as it is and changes only the percentage and the detail.
void CompactRepairApp::show_progress(int percent, const QString& detail) {
    set_progress(percent);
    detail_label_->setText(detail);
    insight_detail_label_->setText(detail);
}

// Going through handle_results with an empty list clears the model, the counters and the filtered
// view together.
void CompactRepairApp::reset_results() {
    handle_results({}, 0, 0);
}

// Takes the list by value so that it can be moved into the model. The issue counter uses
// results(), not the filtered rows: two damaged archives and one unreadable file give 3, 2 and 1
// whatever filter is set.
void CompactRepairApp::handle_results(std::vector<FileIssue> issues, long long files_scanned, int repaired) {
    files_scanned_ = files_scanned;
    repaired_files_ = repaired;
    // Both counts must be taken before the move below, which leaves `issues` without dependable
    // contents.
    const std::size_t zip_count = count_kind(issues, IssueKind::ZipCorruption);
    const std::size_t read_count = count_kind(issues, IssueKind::ReadError);
    results_model_->set_results(std::move(issues));
    files_scanned_label_->setText(QString::number(files_scanned_));
    issues_found_label_->setText(QString::number(results().size()));
    recovered_label_->setText(QString::number(repaired_files_));
    zip_count_label_->setText(QString::number(zip_count));
    read_count_label_->setText(QString::number(read_count));
    // The filter is applied again so that new findings obey the kind and search text already
    // chosen.
    apply_filter();
}

// Hands on a reference instead of a copy, so it should not be kept across a call to
// handle_results.
const std::vector<FileIssue>& CompactRepairApp::results() const {
    return results_model_->results();
}

std::vector<FileIssue> CompactRepairApp::visible_results() const {
    return results_model_->visible_results();
}

void CompactRepairApp::apply_filter() {
    // The kind is derived from the entry's shown text, so the combo box texts and
    // issue_kind_from_text must be changed together.
    results_model_->apply_filter(issue_kind_from_text(filter_combo_->currentText().toStdString()),
                                 search_edit_->text());
}

std::optional<FileIssue> CompactRepairApp::selected_issue() const {
    const auto rows = results_table_->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        return std::nullopt;
    }
    // Qt does not promise the selected rows in table order, so the topmost is searched for: rows
    // 7, 3 and 5 give 3.
    int first_row = rows.constFirst().row();
    for (const auto& index : rows) {
        first_row = std::min(first_row, index.row());
    }
    // The negative test comes first because -1 cast to std::size_t would become a huge number.
    if (first_row < 0 || static_cast<std::size_t>(first_row) >= results_model_->visible_count()) {
        return std::nullopt;
    }
    // The row's own finding gives the exact path (a shown text can stand for more than one name); the
    // first visible finding about that path is the one selected.
    const fs::path& path = results_model_->visible_issue(first_row).path;
    // If rows 1 and 2 are both about b.zip and row 2 is selected, the finding of row 1 is
    // returned. The loop includes first_row, which matches its own path, so a valid row gives a
    // result.
    for (int row = 0; row <= first_row; ++row) {
        if (results_model_->visible_issue(row).path == path) {
            return results_model_->visible_issue(row);
        }
    }
    return std::nullopt;
}

// Uses the home folder of system_, as the target field's default does, so a passed-in system
// governs both.
fs::path CompactRepairApp::expanded(const QLineEdit* edit) const {
    return expand_user_path(edit->text().toStdString(), system_->home_folder());
}

// Meant for an action's catch block. The dialog shows only the error's own text; the name of the
// action goes to standard error.
void CompactRepairApp::report_action_failure(const QString& what, const std::exception& error) {
    const QString message = QString::fromUtf8(error.what());
    std::cerr << "Tarvenix: " << what.toStdString() << ": " << error.what() << '\n';
    // Shown as well, so the operator does not take a missing export or folder for a done one.
    prompts_->critical(message);
}

// --- actions on the window thread ---

void CompactRepairApp::stop_current_task() {
    // busy_ decides, not worker_, so the operator gets an answer when there is nothing to stop.
    if (!busy_) {
        prompts_->information(QStringLiteral("Nu exista nicio operatiune activa."));
        return;
    }
    stop_requested_ = true;
    if (worker_ != nullptr) {
        // This only requests the stop. busy_ is left set here, since the operation may still be
        // finishing its current step.
        worker_->cancel();
    }
    log(QStringLiteral("[!] Stop requested. Aplicatia opreste scanarea in siguranta dupa pasul curent."));
    set_status(QStringLiteral("Stop requested"));
}

void CompactRepairApp::open_selected() {
    const auto issue = selected_issue();
    if (!issue) {
        prompts_->information(QStringLiteral("Selecteaza mai intai un rezultat."));
        return;
    }
    // A finding can outlive its file, so the path is checked again now; the error_code overload
    // reports a failure without throwing.
    std::error_code error;
    const auto status = fs::status(issue->path, error);
    if (error || !fs::exists(status)) {
        prompts_->warning(QStringLiteral("Calea selectata nu mai exista."));
        return;
    }
    // A folder is opened itself, a file through the folder that holds it: /data/a.zip opens /data.
    const fs::path target = fs::is_directory(status) ? issue->path : issue->path.parent_path();
    if (!opener_->open(target)) {
        std::cerr << "Tarvenix: could not open " << platform::path_to_utf8(target) << '\n';
    }
}

void CompactRepairApp::export_csv() {
    // Tests the complete results, not the visible ones, to match what is exported below.
    if (results().empty()) {
        prompts_->information(QStringLiteral("Nu exista rezultate de exportat."));
        return;
    }
    try {
        // With no report path the dialog starts in the current folder.
        const fs::path folder = report_edit_->text().trimmed().isEmpty()
                                    ? fs::current_path()
                                    : expanded(report_edit_).parent_path();
        const shell::SaveFileRequest request{
            QStringLiteral("Export CSV"),
            path_text(folder),
            QStringLiteral("tarvex_results.csv"),
            QStringLiteral("csv"),
            {QStringLiteral("CSV files (*.csv)"), QStringLiteral("All files (*.*)")}};
        const QString chosen = native(prompts_->choose_save_file_as(request));
        // No choice means the operator dropped the export, so it ends without a message.
        if (chosen.isEmpty()) {
            return;
        }
        const fs::path file = platform::path_from_utf8(chosen.toStdString());
        // Writes results(), so the filter and the search box do not narrow the exported file.
        platform::write_file_atomically(file, issues_to_csv(results()));
        // Reached only when the write did not throw, so the console does not announce a failed
        // export.
        log(QStringLiteral("[+] CSV exportat in: ") + chosen);
    } catch (const std::exception& error) {
        report_action_failure(QStringLiteral("Export CSV"), error);
    }
}

// Does not stop a running operation; lines it writes afterwards still reach the console at a later
// tick.
void CompactRepairApp::clear() {
    // A stop request of a running operation stays; it is cleared when the next one starts.
    if (!busy_) {
        stop_requested_ = false;
    }
    reset_results();
    set_progress(0);
    set_status(QStringLiteral("System ready"), QStringLiteral("No active task"));
    set_task_state(QStringLiteral("Standby"));
    // Lines not yet shown belong to the cleared console too.
    take_worker_lines();
    pending_lines_.clear();
    console_edit_->clear();
}

void CompactRepairApp::open_report() {
    try {
        const fs::path report = expanded(report_edit_);
        // A missing report simply gives false and the message below. Other failures, such as a
        // folder that may not be read, throw and are shown by the catch block.
        if (!fs::is_regular_file(report)) {
            prompts_->information(QStringLiteral("Raportul nu exista inca."));
            return;
        }
        if (!opener_->open(report)) {
            std::cerr << "Tarvenix: could not open " << platform::path_to_utf8(report) << '\n';
        }
    } catch (const std::exception& error) {
        report_action_failure(QStringLiteral("Open Report"), error);
    }
}

void CompactRepairApp::open_backup() {
    try {
        const fs::path folder = expanded(backup_edit_);
        // Creates missing parents too and accepts an existing folder, so the button works before
        // the first backup. It throws when a file is in the way.
        fs::create_directories(folder);
        if (!opener_->open(folder)) {
            std::cerr << "Tarvenix: could not open " << platform::path_to_utf8(folder) << '\n';
        }
    } catch (const std::exception& error) {
        report_action_failure(QStringLiteral("Open Backup"), error);
    }
}

void CompactRepairApp::browse_target() {
    const QString text = target_edit_->text().trimmed();
    // A blank field has no path to expand, so the dialog starts in the home folder.
    const QString start =
        text.isEmpty() ? path_text(system_->home_folder()) : path_text(expanded(target_edit_));
    if (const QString chosen =
            native(prompts_->choose_folder(QStringLiteral("Choose the folder to scan"), start));
        !chosen.isEmpty()) {
        // The field changes only after a choice; leaving the dialog keeps the old text.
        target_edit_->setText(chosen);
    }
}

void CompactRepairApp::browse_report() {
    const QString text = report_edit_->text().trimmed();
    // Directory and proposed name are left empty here and filled in below from the field's text.
    shell::SaveFileRequest request{QStringLiteral("Choose the report file"),
                                   QString(),
                                   QString(),
                                   QStringLiteral("txt"),
                                   {QStringLiteral("Text files (*.txt)"), QStringLiteral("All files (*.*)")}};
    if (text.isEmpty()) {
        request.directory = path_text(fs::current_path());
    } else {
        const fs::path report = expanded(report_edit_);
        request.directory = path_text(report.parent_path());
        // For /data/out/r.txt the dialog starts in /data/out and proposes r.txt; a blank field
        // proposes no name.
        request.proposed_name = path_text(report.filename());
    }
    if (const QString chosen = native(prompts_->choose_save_file_as(request)); !chosen.isEmpty()) {
        report_edit_->setText(chosen);
    }
}

void CompactRepairApp::browse_backup() {
    const QString text = backup_edit_->text().trimmed();
    // A blank field starts in the current folder, where the constructor's default backup folder
    // also lies, and not in the home folder as for the target.
    const QString start = text.isEmpty() ? path_text(fs::current_path()) : path_text(expanded(backup_edit_));
    if (const QString chosen =
            native(prompts_->choose_folder(QStringLiteral("Choose the backup folder"), start));
        !chosen.isEmpty()) {
        backup_edit_->setText(chosen);
    }
}

}  // namespace tarvenix::compact
