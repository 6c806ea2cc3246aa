// The Results tab's actions (without its widgets) on the selected finding and on the whole result list.
#include <system_error>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

#include "app/shell/constants.h"
#include "app/shell/paths.h"
#include "app/shell/selection_action.h"
#include "engine/csv_writer.h"
#include "engine/error_text.h"
#include "engine/folder_scan.h"
#include "engine/issue_kind.h"
#include "engine/quarantine_store.h"
#include "maintenance/ui/results_controller.h"
#include "platform/file_io.h"
#include "platform/utf8_path.h"

namespace tarvenix::maintenance {

using namespace tarvenix::shell;

namespace {

namespace fs = std::filesystem;

// The error_code overload does not throw on a failed query but returns false, so a file whose
// state cannot be read is treated like a missing one.
bool is_regular_file_now(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// Accepts folders as well as files; a failed query reads as absent.
bool exists_now(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

QString error_text(const std::exception& failure) {
    return QString::fromStdString(tarvenix::error_text(failure));
}

// True when the shared CSV writer changed `value` so a spreadsheet shows it as text, not as a formula.
bool disarmed_by_writer(const std::string& value) {
    // Runs the value through the real writer and looks at the result, so this test needs no
    // formula rules of its own that could drift from the writer's.
    const std::string written = csv_field(value);
    // A quoted field has its opening quote first, which moves the place of a possible apostrophe
    // from 0 to 1.
    const std::size_t start = !written.empty() && written.front() == '"' ? 1 : 0;
    // A value that already begins with an apostrophe is not counted, as that character did not
    // come from the writer. If =A1 is written as '=A1 it counts; '=A1 given as input does not.
    return (value.empty() || value.front() != '\'') && written.size() > start && written[start] == '\'';
}

// Counts fields, not findings: one finding can add up to three, for its path, kind text and
// message.
std::size_t disarmed_fields(const std::vector<FileIssue>& issues) {
    std::size_t count = 0;
    for (const FileIssue& issue : issues) {
        for (const std::string& field : std::initializer_list<std::string>{
                 platform::path_to_utf8(issue.path), to_text(issue.kind), issue.message}) {
            count += disarmed_by_writer(field) ? 1 : 0;
        }
    }
    return count;
}

std::vector<fs::path> paths_of(const std::vector<FileIssue>& issues) {
    std::vector<fs::path> paths;
    paths.reserve(issues.size());
    for (const FileIssue& issue : issues) {
        paths.push_back(issue.path);
    }
    return paths;
}

}  // namespace

// Empty means that inspect_file found nothing to report. A file that is gone yields a MissingFile
// finding instead, so a rescan keeps a row for it rather than announcing the issue as cleared.
std::optional<FileIssue> ResultsController::inspect_issue_path(const fs::path& path) {
    if (!is_regular_file_now(path)) {
        return FileIssue{path, IssueKind::MissingFile, "The file no longer exists on disk.", false};
    }
    return inspect_file(path);
}

// Inspects the file again within this call and ends in one of two ways: no finding removes the
// rows of that path, a finding replaces them.
void ResultsController::rescan_selected_issue() {
    const std::optional<FileIssue> selected = get_selected_issue();
    if (!selected) {
        shell_.prompts().information(QStringLiteral("Select a result first."));
        return;
    }
    const fs::path path = selected->path;
    const QString shown = path_to_qstring(path);
    const std::optional<FileIssue> fresh = inspect_issue_path(path);
    if (!fresh) {
        // Removal goes by path, so other findings listed for the same file disappear along with
        // the selected one.
        results_.remove_issues_for_path(path);
        shell_.log(QStringLiteral("[+] Issue cleared after re-scan: ") + shown);
        shell_.prompts().information(
            QStringLiteral("The selected file no longer shows the originally detected issue."));
        return;
    }
    // The new finding lands in the first row with this path, which need not be the selected one,
    // and further rows for the path are dropped.
    results_.replace_path(path, *fresh);
    shell_.log(QStringLiteral("[i] Issue refreshed for: ") + shown);
}

void ResultsController::open_selected() {
    const std::optional<FileIssue> selected = get_selected_issue();
    if (!selected) {
        shell_.prompts().information(QStringLiteral("Select a result first."));
        return;
    }
    // For a file the containing folder is opened, not the file itself: docs/a.zip opens docs.
    // Anything else is kept as it is, so a folder opens directly and a vanished path is caught by
    // the check below.
    const fs::path target =
        is_regular_file_now(selected->path) ? selected->path.parent_path() : selected->path;
    if (!exists_now(target)) {
        shell_.prompts().warning(QStringLiteral("Calea selectata nu mai exista."));
        return;
    }
    open_path(target);
}

void ResultsController::copy_selected_path() {
    const std::optional<FileIssue> selected = get_selected_issue();
    if (!selected) {
        shell_.prompts().information(QStringLiteral("Select a result first."));
        return;
    }
    const QString path = path_to_qstring(selected->path);
    QGuiApplication::clipboard()->setText(path);
    shell_.log(QStringLiteral("[+] Path copied to clipboard: ") + path);
}

void ResultsController::copy_summary() {
    QGuiApplication::clipboard()->setText(build_summary_text());
    shell_.log(QStringLiteral("[+] Summary copied to clipboard."));
}

// Fills in the steps of a selection action and hands them to run_selection_action: `confirm`
// decides whether to go ahead, `act` moves one file, and `report` brings the result list in line
// with the outcome.
void ResultsController::quarantine_selected() {
    // Read once and captured by value, so `act` keeps using this folder even if the workspace
    // field is edited afterwards.
    const fs::path folder = shell_.workspace().quarantine_dir();
    SelectionAction<FileIssue> move;
    move.task_name = QStringLiteral("Quarantine Selected");
    move.nothing_selected = QStringLiteral("Select a file from the results first.");
    move.confirm = [this](const std::vector<FileIssue>& selected) {
        // front() needs at least one finding in the selection.
        const fs::path& path = selected.front().path;
        if (!is_regular_file_now(path)) {
            shell_.prompts().warning(QStringLiteral("Only existing files can be moved to quarantine."));
            return false;
        }
        // The quarantine lives under the backup folder; an empty field would put it under the current
        // folder, out of the operator's sight once the field is filled again. Refused like the folder tasks.
        if (shell_.workspace().backup_folder().trimmed().isEmpty()) {
            shell_.prompts().information(
                QStringLiteral("Enter the backup folder that holds the quarantine."));
            return false;
        }
        return shell_.prompts().ask_yes_no(QStringLiteral("Move the selected file to quarantine?\n\n") +
                                           path_to_qstring(path));
    };
    // Captures only the folder, not the controller, and writes its log line through the task it is
    // given.
    move.act = [folder](const FileIssue& issue, TaskContext& task) {
        const QuarantineEntry entry = quarantine_file(issue.path, folder);
        task.log("[+] File moved to quarantine: " + platform::path_to_utf8(entry.quarantined_path));
    };
    move.report = [this](const SelectionOutcome<FileIssue>& outcome) {
        if (outcome.failure) {
            shell_.prompts().critical(QString::fromStdString(*outcome.failure));
            return;
        }
        // The list is updated before the quarantine news goes out, so a subscriber that reads the
        // results no longer finds the moved file. Every row with a moved file's path goes, not
        // just the selected one.
        results_.remove_paths(paths_of(outcome.done));
        news_.security.quarantine_changed.publish();
    };
    run_selection_action(shell_, selected_issues(), std::move(move));
}

// Built like the quarantine action, but it needs no backup folder and publishes no quarantine
// news.
void ResultsController::delete_selected_file() {
    SelectionAction<FileIssue> remove;
    remove.task_name = QStringLiteral("Delete Selected");
    remove.nothing_selected = QStringLiteral("Select a file from the results first.");
    remove.confirm = [this](const std::vector<FileIssue>& selected) {
        const fs::path& path = selected.front().path;
        // Tested before the question, so the operator is not asked to confirm deleting something
        // that is already gone.
        if (!is_regular_file_now(path)) {
            shell_.prompts().warning(QStringLiteral("The selected file no longer exists."));
            return false;
        }
        return shell_.prompts().ask_yes_no(QStringLiteral("Permanently delete the selected file?\n\n") +
                                           path_to_qstring(path));
    };
    remove.act = [](const FileIssue& issue, TaskContext& task) {
        delete_file_permanently(issue.path);
        task.log("[+] File permanently deleted: " + platform::path_to_utf8(issue.path));
    };
    remove.report = [this](const SelectionOutcome<FileIssue>& outcome) {
        if (outcome.failure) {
            shell_.prompts().critical(QString::fromStdString(*outcome.failure));
            return;
        }
        // Other findings for the same path would point to a file that no longer exists, so they
        // are removed too.
        results_.remove_paths(paths_of(outcome.done));
    };
    run_selection_action(shell_, selected_issues(), std::move(remove));
}

void ResultsController::clear_results() {
    news_.disk_repair.restart_required = false;
    shell_.reset_task_view();
    shell_.set_status(QStringLiteral("System ready"), QStringLiteral("No active operation"));
    // The list and both repaired counts; the visible list and the other views follow.
    results_.clear();
    // Must follow the clear, which sets the total to 0; published earlier, it would send out the
    // old total.
    news_.maintenance.repaired_total_changed.publish(results_.total_repaired_files());
    shell_.log(QStringLiteral("[i] Results cleared."));
}

// Derives the suggestion from the report path: out/scan.html and out/scan both give out/scan.csv,
// while out/ gives out/tarvex_results.csv.
QString ResultsController::proposed_csv_path() const {
    const QString report = shell_.workspace().report_file().trimmed();
    // Without a report path the export goes where the workspace keeps its other files.
    if (report.isEmpty()) {
        return path_to_qstring(USER_DATA_DIR() / "tarvex_results.csv");
    }
    fs::path proposed = expand_user_path(report);
    // A trailing slash marks a folder. It is looked for in the typed text, so the result does not
    // depend on expand_user_path keeping it.
    if (report.endsWith(QLatin1Char('/')) || report.endsWith(QLatin1Char('\\')) || !proposed.has_filename()) {
        return path_to_qstring(proposed / "tarvex_results.csv");
    }
    // Only the last extension is replaced: scan.final.html becomes scan.final.csv.
    if (proposed.has_extension()) {
        proposed.replace_extension(".csv");
    } else {
        // += joins the text directly to the name, whereas / would turn the name into a folder
        // containing ".csv".
        proposed += ".csv";
    }
    return path_to_qstring(proposed);
}

void ResultsController::export_csv() {
    if (results_.empty()) {
        shell_.prompts().information(QStringLiteral("There are no results to export."));
        return;
    }
    const QString chosen = shell_.prompts().choose_save_file(
        QStringLiteral("Export CSV"), proposed_csv_path(), QStringLiteral("CSV files (*.csv)"));
    // An empty name means that no file was chosen, so nothing is written or logged.
    if (chosen.isEmpty()) {
        return;
    }
    // Fetched after the dialog has closed, so the export holds the list as it stands at that
    // moment.
    const std::vector<FileIssue>& issues = results_.issue_rows();
    try {
        // Building the text and writing it share one try block, so a failure in either is shown
        // and the success line stays out of the log.
        platform::write_file_atomically(path_from_qstring(chosen), issues_to_csv(issues));
    } catch (const std::exception& failure) {
        shell_.prompts().critical(error_text(failure));
        return;
    }
    shell_.log(QStringLiteral("[+] CSV exported to: ") + chosen);
    // Tells the operator why some exported cells differ from the listed texts; the line is left
    // out when no field was changed.
    if (const std::size_t disarmed = disarmed_fields(issues); disarmed > 0) {
        shell_.log(QStringLiteral("[i] %1 field(s) beginning like a spreadsheet formula were written with a "
                                  "leading ' so they open as text.")
                       .arg(disarmed));
    }
}

void ResultsController::open_report() {
    const QString text = shell_.workspace().report_file().trimmed();
    // An empty field names no report (made absolute it would name the current folder).
    const fs::path report = text.isEmpty() ? fs::path() : expand_user_path(text);
    // Unlike the backup folder, a report that is absent is not created, only mentioned.
    if (report.empty() || !exists_now(report)) {
        shell_.prompts().information(QStringLiteral("The report does not exist yet."));
        return;
    }
    open_path(report);
}

void ResultsController::open_backup() {
    const fs::path backup = expand_user_path(shell_.workspace().backup_folder());
    try {
        // Creates missing parent folders as well, so there is something to open before any backup
        // exists; a folder already there is left as it is.
        fs::create_directories(backup);
    } catch (const std::exception& failure) {
        shell_.prompts().critical(error_text(failure));
        return;
    }
    open_path(backup);
}

}  // namespace tarvenix::maintenance
