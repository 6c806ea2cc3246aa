#include "compact/operations.h"

#include "compact/progress_text.h"
#include "engine/folder_scan.h"
#include "engine/report.h"
#include "engine/system_maintenance.h"
#include "engine/user_path.h"
#include "engine/zip_repair.h"
#include "platform/utf8_path.h"

namespace tarvenix::compact {

namespace {

using platform::path_to_utf8;

std::vector<FileIssue> scan_with(TaskContext& task, const std::filesystem::path& root) {
    return scan_folder(
        root, task.log,
        [&task](long long scanned, long long total, const std::filesystem::path& current) {
            task.progress(progress_percent(scanned, total), progress_detail(scanned, total, current));
        },
        task.cancel_callback());
}

}  // namespace

std::string drive_or_default(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string_view::npos) {
        return "C:";
    }
    const auto last = text.find_last_not_of(" \t\r\n\f\v");
    return std::string(text.substr(first, last - first + 1));
}

void run_system_file_scan(TaskContext& task, const platform::SystemFacilities& system) {
    task.log("[GUI] Pornesc System File Scan...");
    const int code = system_scan(task.log, {}, system);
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

void run_folder_scan(TaskContext& task, const FolderJob& job) {
    const auto root = expand_user_path(job.target_text, job.home);
    const auto report = expand_user_path(job.report_text, job.home);
    task.results({}, 0, 0);  // clears the table
    task.log("[GUI] Scanare folder: " + path_to_utf8(root));
    const auto issues = scan_with(task, root);
    write_report(issues, report);
    task.results(issues, count_files(root), 0);
    task.status("Folder scan completed", "Report saved to " + path_to_utf8(report));
    task.log("[+] Raport salvat in: " + path_to_utf8(report));
}

void run_folder_repair(TaskContext& task, const FolderJob& job) {
    const auto root = expand_user_path(job.target_text, job.home);
    const auto report = expand_user_path(job.report_text, job.home);
    const auto backup_dir = expand_user_path(job.backup_text, job.home);
    task.results({}, 0, 0);  // clears the table
    task.log("[GUI] Reparare folder: " + path_to_utf8(root));
    const auto issues = scan_with(task, root);
    int repaired = 0;
    for (const auto& issue : issues) {
        // Stops only between archives: a rebuild that has started runs to its end, so no archive is
        // left half replaced.
        if (task.cancelled()) {
            throw ScanCancelledError(std::string(REPAIR_STOPPED_MESSAGE));
        }
        if (issue.kind == "zip-corruption" && repair_zip(issue.path, backup_dir, task.log)) {
            ++repaired;
        }
    }
    write_report(issues, report);
    task.results(issues, count_files(root), repaired);
    task.status("Folder repair completed", "Recovered " + std::to_string(repaired) +
                                               " archive(s). Report saved to " + path_to_utf8(report));
    task.log("[+] Raport salvat in: " + path_to_utf8(report));
}

}  // namespace tarvenix::compact
