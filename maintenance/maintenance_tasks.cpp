/*
 * Runs the Windows system and disk tools as background tasks and turns what they print into a
 * status, an outcome and a dialog. A run first passes prepare_system_task, which stops it without
 * administrator rights, then calls the engine with a fresh line keeper, summarises the output and
 * logs the summary. The two scans and the system repair end in finish_with_review_note; the disk
 * repair has its own ending, because it can be scheduled for a restart or fail. The disk tasks
 * check their drive text before any of this.
 */
#include "maintenance/maintenance_tasks.h"

#include <stdexcept>
#include <utility>

#include "engine/command_runner.h"
#include "engine/system_maintenance.h"
#include "maintenance/output_summaries.h"
#include "platform/ascii_text.h"

namespace tarvenix::maintenance {

namespace {

const std::string ADMIN_REQUIRED_DETAIL = "Administrator rights required";
// The wording matters: outcome_for_status finds "warning" inside "warnings", so adding this note
// to "No system file integrity violations were found." turns Healthy into Attention. The leading
// space separates it from the detail's last sentence.
const std::string REVIEW_NOTE = " Review warnings in Console.";

// Compares against the ASCII ranges, so the answer depends on no locale and a byte of an accented
// letter is simply refused.
bool is_drive_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

void log_summary_block(TaskContext& worker, const MaintenanceSummary& summary) {
    worker.log("");
    worker.log("[Tarvenix Summary]");
    for (const std::string& finding : summary.findings) {
        worker.log(" - " + finding);
    }
}

CompletionDialog completion_dialog(const MaintenanceSummary& summary) {
    return CompletionDialog{summary.headline, summary.detail, summary.findings};
}

// The end of the system scan, the system repair and the CHKDSK scan: a non-zero exit code is no error,
// but the status says to look at the console. The dialog shows the detail without that note.
void finish_with_review_note(TaskContext& worker, const MaintenanceSummary& summary, int exit_code) {
    const std::string detail = exit_code == 0 ? summary.detail : summary.detail + REVIEW_NOTE;
    worker.status(summary.headline, detail);
    worker.set_outcome(outcome_for_status(summary.headline, detail));
    worker.set_completion_dialog(completion_dialog(summary));
}

// Turns a refused drive text into an exception, which leaves the task body before a status is sent
// or a command is started.
std::string drive_for_task(const std::string& field_text) {
    std::optional<std::string> drive = checked_drive_text(field_text);
    if (!drive) {
        throw std::invalid_argument(invalid_drive_message(field_text));
    }
    return *drive;
}

}  // namespace

std::optional<std::string> checked_drive_text(std::string_view field_text) {
    const std::string drive = drive_display_text(field_text);
    if (drive.empty() || !is_drive_letter(drive[0])) {
        return std::nullopt;
    }
    // Strips one optional colon, then one optional slash; whatever is left means the text is more
    // than a drive. "D:\" goes from ":\" to "\" to nothing and passes, while "C: /f" keeps " /f"
    // and is refused.
    std::string_view rest = std::string_view(drive).substr(1);
    if (!rest.empty() && rest.front() == ':') {
        rest.remove_prefix(1);
    }
    if (!rest.empty() && (rest.front() == '\\' || rest.front() == '/')) {
        rest.remove_prefix(1);
    }
    if (!rest.empty()) {
        return std::nullopt;
    }
    // The text comes back as typed apart from the trimming: "d" stays "d", with no colon added and
    // no change of case.
    return drive;
}

TaskOutcome outcome_for_status(std::string_view status, std::string_view detail) {
    // Only the text is lower-cased, so the word passed in must already be lower case. It matches
    // inside longer words too.
    const auto mentions = [](std::string_view text, std::string_view word) {
        return platform::lower_ascii(text).find(word) != std::string::npos;
    };
    // Tested first, so a scheduled repair stays Scheduled even if its detail mentions a warning.
    if (mentions(status, "scheduled")) {
        return TaskOutcome::Scheduled;
    }
    // "unresolved" is looked for in the status alone, so a summary that should ask for attention
    // this way must carry the word in its headline, as "System scan found unresolved issues" does.
    if (mentions(status, "warning") || mentions(detail, "warning") || mentions(status, "unresolved")) {
        return TaskOutcome::Attention;
    }
    return TaskOutcome::Healthy;
}

std::string invalid_drive_message(std::string_view field_text) {
    return "The drive \"" + std::string(field_text) +
           "\" is not a drive letter. Enter a drive such as C: or D:\\ and try again.";
}

// The label is sent again with the refusal detail, so the status keeps naming the task that was
// stopped. Callers must return at once on false, since the outcome is already set.
bool prepare_system_task(TaskContext& worker, const std::string& label, const std::string& detail,
                         const platform::SystemFacilities& system) {
    worker.status(label, detail);
    worker.log("[i] " + label);
    if (!is_admin(system)) {
        worker.log(
            "[!] The application is not running as Administrator. System commands cannot continue fully.");
        worker.log("[i] Use Tools > Relaunch as Administrator and try again.");
        worker.status(label, ADMIN_REQUIRED_DETAIL);
        worker.set_outcome(TaskOutcome::NeedsAdministrator);
        return false;
    }
    return true;
}

void run_system_scan(TaskContext& worker, const platform::SystemFacilities& system) {
    if (!prepare_system_task(worker, "System scan running", "SFC output is streaming to Console", system)) {
        return;
    }
    // Empties the dialog before the tool starts, so a run that ends early by an exception leaves
    // none from before.
    worker.set_completion_dialog(std::nullopt);
    worker.log("[i] Starting SFC system scan...");
    // The keeper remembers which phrases it has met, so each run needs a new one.
    const SystemMaintenanceResult result =
        system_scan_detailed(worker.log, worker.cancel_callback(), system, summary_line_keeper());
    const MaintenanceSummary summary = summarize_system_scan_output(result.output);
    log_summary_block(worker, summary);
    finish_with_review_note(worker, summary, result.exit_code);
}

void run_system_repair(TaskContext& worker, const platform::SystemFacilities& system) {
    if (!prepare_system_task(worker, "System repair running", "DISM and SFC output is streaming to Console",
                             system)) {
        return;
    }
    worker.set_completion_dialog(std::nullopt);
    worker.log("[i] Starting DISM restore health followed by SFC...");
    const SystemMaintenanceResult result =
        system_repair_detailed(worker.log, worker.cancel_callback(), system, summary_line_keeper());
    const MaintenanceSummary summary = summarize_system_repair_output(result.output);
    log_summary_block(worker, summary);
    finish_with_review_note(worker, summary, result.exit_code);
}

void run_disk_scan(TaskContext& worker, const std::string& drive_field,
                   const platform::SystemFacilities& system) {
    // Comes before the rights check, so a mistyped drive is reported as such even without
    // administrator rights.
    const std::string drive = drive_for_task(drive_field);
    if (!prepare_system_task(worker, "Disk scan running",
                             "CHKDSK output is streaming to Console for " + drive, system)) {
        return;
    }
    worker.set_completion_dialog(std::nullopt);
    worker.log("[i] Starting CHKDSK scan for " + drive + "...");
    // The false asks for the read-only check; run_disk_repair passes true to the same function.
    const DiskCheckResult result = disk_check_detailed(drive, false, worker.log, worker.cancel_callback(),
                                                       system, summary_line_keeper());
    const MaintenanceSummary summary = summarize_disk_scan_output(result.output, drive);
    log_summary_block(worker, summary);
    finish_with_review_note(worker, summary, result.exit_code);
}

void run_disk_repair(TaskContext& worker, const std::string& drive_field,
                     std::atomic<bool>& restart_required_task, const platform::SystemFacilities& system) {
    const std::string drive = drive_for_task(drive_field);
    if (!prepare_system_task(worker, "Disk repair running",
                             "CHKDSK /F output is streaming to Console for " + drive, system)) {
        return;
    }
    worker.set_completion_dialog(std::nullopt);
    // Reached only with a valid drive and administrator rights, so a refused run leaves the flag
    // from the previous repair as it was.
    restart_required_task.store(false);
    worker.log("[i] Starting CHKDSK repair for " + drive + "...");
    const DiskCheckResult result =
        disk_check_detailed(drive, true, worker.log, worker.cancel_callback(), system, summary_line_keeper());
    const MaintenanceSummary summary =
        summarize_disk_repair_output(result.output, drive, result.scheduled_on_reboot);
    log_summary_block(worker, summary);
    // Stored before a failure is raised, so the window shows the dialog after the error box.
    worker.set_completion_dialog(completion_dialog(summary));
    // Decided before the exit code is looked at, so a repair put off to the restart is not raised
    // as a failure.
    if (result.scheduled_on_reboot) {
        restart_required_task.store(true);
        worker.status(summary.headline, summary.detail);
        worker.set_outcome(TaskOutcome::Scheduled);
        return;
    }
    // CHKDSK /F exits 1 when it found errors and fixed them, and 2 after disk cleanup: both succeeded.
    if (!disk_repair_succeeded(result)) {
        throw std::runtime_error("CHKDSK /F finished with exit code " + std::to_string(result.exit_code) +
                                 ". Review the Console tab for details.");
    }
    // Does not use finish_with_review_note: exit code 1 is a success here, and the note would turn
    // its outcome into Attention.
    worker.status(summary.headline, summary.detail);
    worker.set_outcome(outcome_for_status(summary.headline, summary.detail));
}

}  // namespace tarvenix::maintenance
