#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/folder_scan.h"
#include "engine/records.h"
#include "engine/task_context.h"

namespace tarvenix {

// The one folder task: scan a folder (and for a repair, rebuild each damaged archive), write the report
// and hand the findings over. The main window, the compact window and the command line all run this,
// each with its own words (FolderTaskVoice); the work, the stop points and the file count are the same.

enum class FolderTaskKind { Scan, Repair };

// What a folder task works on, the paths already expanded and made absolute by the front end.
struct FolderTaskJob {
    FolderTaskKind kind = FolderTaskKind::Scan;
    std::filesystem::path root;
    std::filesystem::path report;
    std::filesystem::path backup;  // the repair's backups and rebuilt archives
    ScanOptions scan_options;
};

// How a front end tells the operator about the task. The defaults are the main window's.
struct FolderTaskVoice {
    // Logged before the scan, followed by the root; nothing when empty.
    std::string scan_opening;
    std::string repair_opening;
    // The stop between two repairs (ScanCancelledError's text).
    std::string repair_stopped = "The repair operation was stopped by the user.";
    // The line logged once the report is written.
    std::function<std::string(const std::filesystem::path& report)> report_saved;
    // The report line comes last, after the status, instead of right after the report.
    bool report_saved_last = false;
    // An empty result is published before the scan (it clears a window's table).
    bool clear_results_first = false;
    // The command line's order: the findings are listed (`list_findings`) and the report is written right
    // after the scan, before any repair.
    bool report_before_repairs = false;
    std::function<void(const std::vector<FileIssue>&)> list_findings;
};

struct FolderTaskOutcome {
    long long files = 0;     // files the scan checked
    long long repaired = 0;  // archives rebuilt
};

// Runs the task on `task`: lines through `task.log` (standard output when it has none), the per-file
// progress (percentage and "{scanned}/{total}  {path}", at most every 50 ms unless the percentage
// moved, and always for the last file), the findings published once, moved, as ScanResults with the
// scan's own file count, then the status ("Folder scan completed" / "Folder repair completed"). The
// stop request (`task.cancel_flag`) is read before every file and before every finding of the repair
// walk, so a rebuild that has started runs to its end. Throws the engine's errors, and
// ScanCancelledError when stopped; a stopped task writes no report and publishes no findings (the
// command line's report, written before the repairs, stays).
FolderTaskOutcome run_folder_task(TaskContext& task, const FolderTaskJob& job,
                                  const FolderTaskVoice& voice = {});

// The progress bar's value for `scanned` of `total` files: rounded down, 0 without a total, and never
// above 100, since files added between the count and the check make scanned exceed total.
int folder_progress_percent(long long scanned, long long total);
// "{scanned}/{total}  {path}", the detail line while a folder is scanned.
std::string folder_progress_detail(long long scanned, long long total, const std::filesystem::path& current);

}  // namespace tarvenix
