#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "engine/task_context.h"
#include "platform/system_facilities.h"

namespace tarvenix::maintenance {

// The task bodies of the Scan Setup tab. Each runs on the window's background task, reports only through
// the TaskContext it is given and its cancel flag, and touches no widget: the values it needs are read on
// the GUI thread when the task is started and passed in here.

// The drive text a CHKDSK task runs on: the field trimmed ("C:" when empty), if it names a drive — a
// letter, optionally a colon, optionally one trailing "\" or "/". Nothing otherwise, so a typed switch or
// path never reaches CHKDSK.
std::optional<std::string> checked_drive_text(std::string_view field_text);
// The operator's message for a drive text that checked_drive_text refuses.
std::string invalid_drive_message(std::string_view field_text);

// The end state of a maintenance task from the summary it shows: "scheduled" in the status means
// Scheduled; a warning (the review note, or a summary's own) or unresolved corruption means Attention.
TaskOutcome outcome_for_status(std::string_view status, std::string_view detail);

// Sends the status (label, detail) and logs "[i] {label}"; without administrator rights logs why, sets
// the detail "Administrator rights required" and the outcome NeedsAdministrator and answers false, and the
// task then ends without running.
bool prepare_system_task(TaskContext& worker, const std::string& label, const std::string& detail,
                         const platform::SystemFacilities& system);

void run_system_scan(TaskContext& worker, const platform::SystemFacilities& system);
void run_system_repair(TaskContext& worker, const platform::SystemFacilities& system);
// `drive` is the field's text as it stood when the task was started; a text that names no drive fails
// the task before anything runs.
void run_disk_scan(TaskContext& worker, const std::string& drive, const platform::SystemFacilities& system);
// Clears `restart_required_task` at its start and sets it when CHKDSK schedules the repair for the next
// restart.
void run_disk_repair(TaskContext& worker, const std::string& drive, std::atomic<bool>& restart_required_task,
                     const platform::SystemFacilities& system);

// The folder scan and repair are the engine's folder task (engine/folder_task.h), which the Scan Setup
// page starts as it stands.

}  // namespace tarvenix::maintenance
