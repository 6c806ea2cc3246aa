#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/records.h"
#include "engine/task_context.h"
#include "platform/system_facilities.h"

namespace tarvenix::compact {

// The window's operations are task bodies (engine/task_context.h): they log, set the status with its
// detail, show progress and publish their findings as ScanResults (an empty one first, which clears the
// window's table), and read the stop request before every file and between repairs.

// The field texts a folder operation starts from, taken on the window thread when it is started.
struct FolderJob {
    std::string target_text;
    std::string report_text;
    std::string backup_text;
    std::filesystem::path home;
};

inline constexpr std::string_view REPAIR_STOPPED_MESSAGE = "Repararea a fost oprita de utilizator.";

// The drive field trimmed, or "C:" when it is empty.
std::string drive_or_default(std::string_view text);

// The four system operations run without a cancel callback: the tools always run to their end.
void run_system_file_scan(TaskContext& task, const platform::SystemFacilities& system);
void run_system_file_repair(TaskContext& task, const platform::SystemFacilities& system);
void run_chkdsk(TaskContext& task, const std::string& drive_text, bool repair,
                const platform::SystemFacilities& system);

// Scan (and for the repair, rebuild each damaged archive), write the report and hand the findings over.
// Throw the engine's errors, and ScanCancelledError when stopped.
void run_folder_scan(TaskContext& task, const FolderJob& job);
void run_folder_repair(TaskContext& task, const FolderJob& job);

}  // namespace tarvenix::compact
