/*
 * Runs a folder scan, optionally followed by rebuilding damaged zip archives, and delivers the
 * result as a report file, log lines, progress, findings and a status. run_folder_task drives
 * everything in sequence. The findings stay in one vector that the report and the repair walk both
 * read, and it is moved away at the end. FolderProgress sits between the scan and the front end
 * and carries the file count out of the scan. The voice decides the wording and whether the report
 * comes before or after the repairs.
 */
#include "engine/folder_task.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "engine/issue_kind.h"
#include "engine/report.h"
#include "engine/zip_repair.h"
#include "platform/file_io.h"
#include "platform/utf8_path.h"

namespace tarvenix {

namespace fs = std::filesystem;

namespace {

// Forwards the scan's per-file progress to the front end and counts the files. A scan calls this once
// per file; a window needs no more than a few updates a second, so updates are sent when the percentage
// moves or every 50 ms, and always for the last file.
class FolderProgress {
public:
    explicit FolderProgress(const TaskContext& task) : task_(task) {}

    // The count is stored before the early returns, so scanned() is right even without a progress
    // callback. With 10000 files, files 100 to 199 are all 1 percent: file 100 is sent at once,
    // file 150 only if 50 ms have passed since the last update.
    void operator()(long long scanned, long long total, const fs::path& current) {
        scanned_ = scanned;
        if (!task_.progress) {
            return;
        }
        const int percent = folder_progress_percent(scanned, total);
        const auto now = std::chrono::steady_clock::now();
        if (percent == last_percent_ && scanned < total && now - last_sent_ < std::chrono::milliseconds(50)) {
            return;
        }
        last_percent_ = percent;
        last_sent_ = now;
        task_.progress(percent, folder_progress_detail(scanned, total, current));
    }

    long long scanned() const { return scanned_; }

private:
    const TaskContext& task_;
    long long scanned_ = 0;
    // No percentage is -1, so the first file is sent whatever the clock says.
    int last_percent_ = -1;
    std::chrono::steady_clock::time_point last_sent_{};
};

std::string report_saved_line(const FolderTaskVoice& voice, const fs::path& report) {
    return voice.report_saved ? voice.report_saved(report)
                              : "[+] Report saved to: " + platform::path_for_display(report);
}

void save_report(const TaskContext& task, const FolderTaskVoice& voice, const std::vector<FileIssue>& issues,
                 const fs::path& report) {
    write_report(issues, report);
    if (!voice.report_saved_last) {
        emit_log(report_saved_line(voice, report), task.log);
    }
}

}  // namespace

FolderTaskOutcome run_folder_task(TaskContext& task, const FolderTaskJob& job, const FolderTaskVoice& voice) {
    const bool repair = job.kind == FolderTaskKind::Repair;
    platform::ensure_replaceable_regular_file(job.report);  // refused before any scan work
    if (voice.clear_results_first) {
        task.results({}, 0, 0);
    }
    const std::string& opening = repair ? voice.repair_opening : voice.scan_opening;
    if (!opening.empty()) {
        emit_log(opening + platform::path_for_display(job.root), task.log);
    }

    FolderProgress progress(task);
    // The lambda refers to `progress` instead of handing it over: a copied callable would count in
    // its copy, and progress.scanned() below would stay 0.
    std::vector<FileIssue> issues = scan_folder(
        job.root, task.log,
        [&progress](long long scanned, long long total, const fs::path& current) {
            progress(scanned, total, current);
        },
        task.cancel_callback(), job.scan_options);
    FolderTaskOutcome outcome;
    outcome.files = progress.scanned();

    if (voice.report_before_repairs) {
        if (voice.list_findings) {
            voice.list_findings(issues);
        }
        save_report(task, voice, issues, job.report);
    }
    if (repair) {
        for (const FileIssue& issue : issues) {
            // Stops only between archives: a rebuild that has started runs to its end, so no archive is
            // left half replaced.
            if (task.cancelled()) {
                throw ScanCancelledError(voice.repair_stopped);
            }
            // Only zip findings reach repair_zip. A false result is not counted and the walk goes
            // on to the next finding.
            if (issue.kind == IssueKind::ZipCorruption && repair_zip(issue.path, job.backup, task.log)) {
                ++outcome.repaired;
            }
        }
    }
    if (!voice.report_before_repairs) {
        save_report(task, voice, issues, job.report);
    }

    // The findings are moved out here, so everything that reads `issues` has to come earlier.
    task.results(std::move(issues), outcome.files, outcome.repaired);
    if (task.status) {
        const std::string report = platform::path_to_utf8(job.report);
        if (repair) {
            task.status("Folder repair completed", "Recovered " + std::to_string(outcome.repaired) +
                                                       " archive(s). Report saved to " + report);
        } else {
            task.status("Folder scan completed", "Report saved to " + report);
        }
    }
    if (voice.report_saved_last) {
        emit_log(report_saved_line(voice, job.report), task.log);
    }
    return outcome;
}

int folder_progress_percent(long long scanned, long long total) {
    if (total <= 0 || scanned <= 0) {
        return 0;
    }
    // Integer division rounds down: 2 of 3 gives 200 / 3 = 66. With 5 of 4 the quotient is 125 and
    // the cap makes it 100.
    return static_cast<int>(std::min<long long>(100, scanned * 100 / total));
}

std::string folder_progress_detail(long long scanned, long long total, const fs::path& current) {
    return std::to_string(scanned) + "/" + std::to_string(total) + "  " + platform::path_to_utf8(current);
}

}  // namespace tarvenix
