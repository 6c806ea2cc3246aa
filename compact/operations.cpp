#include "compact/operations.h"

#include "engine/folder_task.h"
#include "engine/system_maintenance.h"
#include "engine/user_path.h"
#include "platform/ascii_text.h"
#include "platform/utf8_path.h"

namespace tarvenix::compact {

using platform::path_to_utf8;

std::string drive_or_default(std::string_view text) {
    const std::string_view drive = platform::trim_view(text);
    return drive.empty() ? std::string("C:") : std::string(drive);
}

void run_system_file_scan(TaskContext& task, const platform::SystemFacilities& system) {
    task.log("[GUI] Pornesc System File Scan...");
    const int code = system_scan(task.log, {}, system);
    // The title reads "completed" for any exit code; only the detail tells 0 from the rest.
    task.status("System file scan completed", code == 0 ? "SFC finished" : "SFC ended with warnings");
}

void run_system_file_repair(TaskContext& task, const platform::SystemFacilities& system) {
    task.log("[GUI] Pornesc System File Repair...");
    const int code = system_repair(task.log, {}, system);
    task.status("System repair completed", code == 0 ? "DISM + SFC finished" : "Repair ended with warnings");
}

void run_chkdsk(TaskContext& task, const std::string& drive_text, bool repair,
                const platform::SystemFacilities& system) {
    const std::string drive = drive_or_default(drive_text);
    task.log(std::string("[GUI] Pornesc CHKDSK ") + (repair ? "repair" : "scan") + " pentru " + drive +
             "...");
    // A repair scheduled for the next restart, or one that fixed errors or cleaned up (CHKDSK's 1 and 2),
    // comes back as 0 and so reads as finished.
    const int code = disk_check(drive, repair, task.log, {}, system);
    if (repair) {
        task.status("Disk repair completed", code == 0 ? "CHKDSK /F finished for " + drive
                                                       : "CHKDSK /F ended with warnings for " + drive);
    } else {
        task.status("Disk scan completed", code == 0 ? "CHKDSK finished for " + drive
                                                     : "CHKDSK finished with warnings for " + drive);
    }
}

namespace {

// The compact window's words for the folder task.
FolderTaskVoice compact_voice() {
    FolderTaskVoice voice;
    voice.scan_opening = "[GUI] Scanare folder: ";
    voice.repair_opening = "[GUI] Reparare folder: ";
    voice.repair_stopped = std::string(REPAIR_STOPPED_MESSAGE);
    voice.report_saved = [](const std::filesystem::path& report) {
        return "[+] Raport salvat in: " + path_to_utf8(report);
    };
    voice.report_saved_last = true;
    voice.clear_results_first = true;
    return voice;
}

void run_folder(TaskContext& task, const FolderJob& job, FolderTaskKind kind) {
    FolderTaskJob folder{kind,
                         expand_user_path(job.target_text, job.home),
                         expand_user_path(job.report_text, job.home),
                         {},
                         {}};
    if (kind == FolderTaskKind::Repair) {
        folder.backup = expand_user_path(job.backup_text, job.home);
    }
    run_folder_task(task, folder, compact_voice());
}

}  // namespace

void run_folder_scan(TaskContext& task, const FolderJob& job) {
    run_folder(task, job, FolderTaskKind::Scan);
}

void run_folder_repair(TaskContext& task, const FolderJob& job) {
    run_folder(task, job, FolderTaskKind::Repair);
}

}  // namespace tarvenix::compact
