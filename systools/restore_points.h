#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"
#include "systools/powershell_runner.h"

namespace tarvenix::systools {

inline constexpr int RESTORE_POINT_INVENTORY_TIMEOUT_S = 30;
inline constexpr int RESTORE_POINT_CREATION_TIMEOUT_S = 90;
inline constexpr int RESTORE_POINT_DEFAULT_LIMIT = 20;
inline constexpr std::string_view DEFAULT_RESTORE_DESCRIPTION = "Tarvenix Manual Restore Point";

// One listed restore point, every member as the shell renders it as text (the creation time in the
// shell's own date form, the type and event as numbers).
struct RestorePoint {
    std::string sequence;
    std::string description;
    std::string created;
    std::string type;
    std::string event;
};

// The listing script: the `limit` restore points with the highest sequence numbers, newest first. A
// refused query (no right to read the restore points) stops the script with its error rather than
// reading as an empty list.
std::string restore_point_script(int limit = RESTORE_POINT_DEFAULT_LIMIT);

// The shell's records as restore points, highest sequence number first, at most `limit` of them.
std::vector<RestorePoint> restore_points_from(const std::vector<PowerShellRecord>& records,
                                              int limit = RESTORE_POINT_DEFAULT_LIMIT);

// Runs restore_point_script (30 s). Throws PowerShellError with the shell's message when the list cannot
// be read; a machine without restore points gives an empty list.
std::vector<RestorePoint> restore_point_inventory(int limit = RESTORE_POINT_DEFAULT_LIMIT);

// The description a creation uses: the field's text trimmed, or "Tarvenix Manual Restore Point".
std::string restore_description(std::string_view field_text);

// The creation script: the newest sequence number is read before and after Checkpoint-Computer, so a
// creation Windows skipped (it makes at most one this way in 24 hours, and still reports success) is
// told from a made one. The result comes last, on a line of its own after RESTORE_RESULT_MARKER.
inline constexpr std::string_view RESTORE_RESULT_MARKER = "TARVENIX-RESTORE-RESULT ";
std::string restore_point_creation_script(std::string_view description);

enum class RestorePointOutcome {
    created,         // a new newest restore point appeared
    skipped_recent,  // success reported, the newest is the one from before: Windows' 24-hour rule
    not_confirmed,   // success reported, but no restore point is listed or the result line is missing
    refused,         // the shell ended with an error code
    failed,          // the shell could not be started or ran out of time
};

struct RestorePointCreation {
    RestorePointOutcome outcome = RestorePointOutcome::failed;
    std::string error;            // why the run failed (failed only)
    std::string console;          // the shell's text for the console box, the result line left out
    std::string newest_sequence;  // the newest restore point after the run
    std::string newest_created;
};

// What a finished (or failed) creation run says.
RestorePointCreation read_restore_point_creation(const platform::TimedRun& run);

// Runs restore_point_creation_script (90 s) and reads it.
RestorePointCreation run_restore_point_creation(std::string_view description);

}  // namespace tarvenix::systools
