// The Security Center's detections: the rows of the current results the Overview and Threats sub-tabs
// show, the threat alert and the actions on the selected detection.
#include <algorithm>
#include <system_error>

#include <QDesktopServices>
#include <QUrl>

#include "app/shell/paths.h"
#include "app/shell/selection_action.h"
#include "app/shell/widgets.h"
#include "engine/quarantine_store.h"
#include "platform/utf8_path.h"
#include "security/threat_classification.h"
#include "security/threat_views.h"
#include "security/ui/security_center_page.h"
#include "security/ui/threat_alert_dialog.h"

namespace tarvenix::security {

using namespace tarvenix::shell;

namespace {

namespace fs = std::filesystem;

// One wording for the information box of the opening actions and for the "nothing selected" text
// of quarantine and deletion.
constexpr const char* NO_DETECTION = "Select a detection first.";
// The error_code overload reports a lookup that fails, for instance on a folder without access, as
// false instead of throwing. Links are followed, so a link whose target is gone counts as missing.
bool exists_now(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

}  // namespace

// Rebuilds the rows from scratch out of the current results, or from an empty list when the page
// was given none. The signal must come after the assignment, because the view answers it by
// reading detection_rows() again.
void SecurityCenterPage::refresh_detections_table() {
    static const std::vector<FileIssue> NO_RESULTS;
    detection_rows_ = security::detection_rows(results_ != nullptr ? results_->issue_rows() : NO_RESULTS);
    emit detections_changed();
}

// Turns the row number the view last reported into a detection. With three rows, 0 to 2 give a
// detection, while -1 (no row) and 3 (a number left from a longer list) give none. The result is a
// copy, so it stays usable after a refresh replaces the rows.
std::optional<FileIssue> SecurityCenterPage::get_selected_detection() const {
    const int row = selected_row_;
    if (row < 0 || static_cast<std::size_t>(row) >= detection_rows_.size()) {
        return std::nullopt;
    }
    return detection_rows_[static_cast<std::size_t>(row)];
}

// Does nothing without detections. The dialog lives on this function's stack, so the runner must
// be finished with it when it returns.
void SecurityCenterPage::show_antivirus_alert() {
    if (detection_rows_.empty()) {
        return;
    }
    const AntivirusStats stats = results_ != nullptr ? results_->pending_antivirus_stats() : AntivirusStats{};
    ThreatAlertDialog dialog(shell_.window_widget());
    // The tallies are handed over by position as quarantined, dangerous, suspicious; swapping two
    // of them would still compile and show wrong numbers.
    dialog.set_content(
        threat_alert_content(detection_rows_, {stats.quarantined, stats.dangerous, stats.suspicious}));
    connect(&dialog, &ThreatAlertDialog::open_threats_center, this,
            [this] { shell_.show_page(QStringLiteral("security/threats")); });
    run_dialog_(dialog);
}

// For actions that run at once: the box is already shown when this returns none, so a caller just
// returns. Quarantine and deletion call get_selected_detection() instead, since their selection
// action carries its own text for an empty selection.
std::optional<FileIssue> SecurityCenterPage::require_selected_detection() {
    std::optional<FileIssue> detection = get_selected_detection();
    if (!detection) {
        shell_.prompts().information(QString::fromLatin1(NO_DETECTION));
    }
    return detection;
}

bool SecurityCenterPage::detection_file_on_disk(const FileIssue& detection) {
    std::error_code error;
    // symlink_status does not follow links, so a link at the detected path is refused even if its
    // target is a regular file. A directory, a missing path and a failed lookup end in the same
    // warning.
    if (!fs::is_regular_file(fs::symlink_status(detection.path, error))) {
        shell_.prompts().warning(QStringLiteral("The detected file no longer exists on disk."));
        return false;
    }
    return true;
}

// Opens the folder around the detection and does not launch the detected file itself.
void SecurityCenterPage::open_selected_detection() {
    const std::optional<FileIssue> detection = require_selected_detection();
    if (!detection) {
        return;
    }
    // While /downloads/a.exe exists this is /downloads; once the file is gone from there, it is
    // the quarantine folder.
    const fs::path folder =
        exists_now(detection->path) ? detection->path.parent_path() : shell_.workspace().quarantine_dir();
    // Both choices can be empty: parent_path() for a bare file name, quarantine_dir() when no
    // backup folder is entered.
    if (folder.empty() || !exists_now(folder)) {
        shell_.prompts().warning(QStringLiteral("The selected path no longer exists."));
        return;
    }
    open_path(folder);
}

void SecurityCenterPage::open_selected_detection_report() {
    const std::optional<FileIssue> detection = require_selected_detection();
    if (!detection) {
        return;
    }
    // The digest is taken from the finding's message text, not calculated from the file, so the
    // report can be opened after the file is gone. A message that yields no digest ends in the
    // information box.
    const std::string digest = report_digest(detection->message);
    if (digest.empty()) {
        shell_.prompts().information(
            QStringLiteral("No VirusTotal report link is available for this detection."));
        return;
    }
    QDesktopServices::openUrl(QUrl(QString::fromStdString(client_.report_url(digest))));
}

// Packs the selection into a list of none or one and describes the work as three steps: confirm
// asks the operator, act moves the file inside the task, report updates the page from the outcome.
void SecurityCenterPage::quarantine_selected_detection() {
    std::vector<FileIssue> selected;
    if (std::optional<FileIssue> detection = get_selected_detection()) {
        selected.push_back(std::move(*detection));
    }
    SelectionAction<FileIssue> move;
    move.task_name = QStringLiteral("Quarantine Selected Threat");
    move.nothing_selected = QString::fromLatin1(NO_DETECTION);
    move.confirm = [this](const std::vector<FileIssue>& chosen) {
        // front() needs a non-empty list. The file is checked before the question, so the operator
        // is not asked about a file that is already gone.
        if (!detection_file_on_disk(chosen.front())) {
            return false;
        }
        // The quarantine lives under the backup folder; without one it would land under the current folder.
        if (shell_.workspace().quarantine_dir().empty()) {
            shell_.prompts().information(
                QStringLiteral("Enter the backup folder that holds the quarantine."));
            return false;
        }
        return shell_.prompts().ask_yes_no(QStringLiteral("Move the detected file to quarantine?\n\n") +
                                           path_to_qstring(chosen.front().path));
    };
    // The folder is copied into the step when the action is built, so the task does not read the
    // workspace or the page while it runs.
    move.act = [folder = shell_.workspace().quarantine_dir()](const FileIssue& detection, TaskContext& task) {
        const QuarantineEntry entry = quarantine_file(detection.path, folder);
        task.log("[+] Threat moved to quarantine: " + platform::path_to_utf8(entry.quarantined_path));
    };
    // The status line is set before forget_acted_on(), which may open an error box. The quarantine
    // news goes out last, when the detection rows are already up to date, and is skipped if no
    // file was moved.
    move.report = [this](const SelectionOutcome<FileIssue>& outcome) {
        end_status(outcome, QStringLiteral("Threat quarantined"),
                   QStringLiteral("%1 was moved to the quarantine"), QStringLiteral("Quarantine failed"));
        forget_acted_on(outcome);
        if (!outcome.done.empty()) {
            news_.security.quarantine_changed.publish();
        }
    };
    run_selection_action(shell_, std::move(selected), std::move(move));
}

// Follows the same three steps as the quarantine, but needs no backup folder and publishes no
// quarantine news, as no entry is added.
void SecurityCenterPage::delete_selected_detection() {
    std::vector<FileIssue> selected;
    if (std::optional<FileIssue> detection = get_selected_detection()) {
        selected.push_back(std::move(*detection));
    }
    SelectionAction<FileIssue> remove;
    remove.task_name = QStringLiteral("Delete Selected Threat");
    remove.nothing_selected = QString::fromLatin1(NO_DETECTION);
    remove.confirm = [this](const std::vector<FileIssue>& chosen) {
        // The && stops at a missing file: the warning appears and the question does not.
        return detection_file_on_disk(chosen.front()) &&
               shell_.prompts().ask_yes_no(QStringLiteral("Permanently delete the detected file?\n\n") +
                                           path_to_qstring(chosen.front().path));
    };
    remove.act = [](const FileIssue& detection, TaskContext& task) {
        delete_file_permanently(detection.path);
        task.log("[+] Threat permanently deleted: " + platform::path_to_utf8(detection.path));
    };
    remove.report = [this](const SelectionOutcome<FileIssue>& outcome) {
        end_status(outcome, QStringLiteral("Threat deleted"), QStringLiteral("%1 was deleted permanently"),
                   QStringLiteral("Deletion failed"));
        forget_acted_on(outcome);
    };
    run_selection_action(shell_, std::move(selected), std::move(remove));
}

// Picks one of three endings: a failure, nothing done, or done. For /downloads/a.exe, the %1 in
// `done_detail` becomes a.exe.
void SecurityCenterPage::end_status(const SelectionOutcome<FileIssue>& outcome, const QString& done,
                                    const QString& done_detail, const QString& failed) {
    // front() on an empty list is undefined, so the name stays empty when nothing was done.
    const QString name =
        outcome.done.empty() ? QString() : path_to_qstring(outcome.done.front().path.filename());
    // The failure is tested first, because a failed action can also leave `done` empty and would
    // otherwise be reported as stopped.
    if (outcome.failure) {
        shell_.set_status(failed, QStringLiteral("The detected file stayed where it was"));
    } else if (outcome.done.empty()) {
        shell_.set_status(QStringLiteral("Threat action stopped"), QStringLiteral("Nothing was changed"));
    } else {
        shell_.set_status(done, done_detail.arg(name));
    }
}

void SecurityCenterPage::forget_acted_on(const SelectionOutcome<FileIssue>& outcome) {
    // A failed move or deletion leaves the file where it was, so its results stay as they are.
    if (outcome.failure) {
        shell_.prompts().critical(QString::fromStdString(*outcome.failure));
        return;
    }
    // Results are dropped by path rather than by row, so the row numbers shifting on the way do
    // not matter.
    if (results_ != nullptr) {
        for (const FileIssue& detection : outcome.done) {
            results_->remove_issues_for_path(detection.path);
        }
    }
    // The rows are a separate list built from the results, so the removals show up only after this
    // rebuild. If nothing was done, it rebuilds the rows from unchanged results.
    refresh_detections_table();
}

}  // namespace tarvenix::security
