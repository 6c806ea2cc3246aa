#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/command_runner.h"
#include "engine/records.h"
#include "platform/system_facilities.h"

namespace tarvenix {

// The system's own repair tools, run through the command runner; every step needs administrator rights
// and is refused with exit code 1 without them. Cancellation and start failures pass through.

// "sfc /scannow".
int system_scan(const LogCallback& logger = {}, const CancelCallback& cancel_callback = {},
                const platform::SystemFacilities& system = platform::system_facilities());
SystemMaintenanceResult system_scan_detailed(
    const LogCallback& logger = {}, const CancelCallback& cancel_callback = {},
    const platform::SystemFacilities& system = platform::system_facilities());

// "DISM /Online /Cleanup-Image /RestoreHealth", then "sfc /scannow", always both. The combined exit code
// is that of the last step that failed (0 when both succeeded); the output joins the steps' outputs
// with an empty line.
int system_repair(const LogCallback& logger = {}, const CancelCallback& cancel_callback = {},
                  const platform::SystemFacilities& system = platform::system_facilities());
SystemMaintenanceResult system_repair_detailed(
    const LogCallback& logger = {}, const CancelCallback& cancel_callback = {},
    const platform::SystemFacilities& system = platform::system_facilities());

// "chkdsk {drive} /scan", or with `repair` "chkdsk {drive} /F" answering its questions: a repair of a
// drive in use is scheduled for the next restart (exit code 0, scheduled_on_reboot true), and a forced
// dismount is always declined.
int disk_check(const std::string& drive, bool repair = false, const LogCallback& logger = {},
               const CancelCallback& cancel_callback = {},
               const platform::SystemFacilities& system = platform::system_facilities());
DiskCheckResult disk_check_detailed(const std::string& drive, bool repair = false,
                                    const LogCallback& logger = {},
                                    const CancelCallback& cancel_callback = {},
                                    const platform::SystemFacilities& system = platform::system_facilities());

// "D", "D:", "D:\" and "D:/" all become "D:".
std::string normalize_drive(std::string_view drive);

// Whether CHKDSK's output (English or Spanish) says the check will run at the next restart.
bool mentions_scheduled_check(std::string_view output);

// The answer to a CHKDSK question at the end of `recent_output` ("... (Y/N) ", "... (S/N) "): the
// language's "no" letter for a forced dismount, which would invalidate every open handle on the volume,
// and for any question it does not know; the "yes" letter to schedule the check for the next restart
// or to keep lost chains as files. Nothing when the text does not end in such a question.
std::optional<std::string> answer_chkdsk_prompt(std::string_view recent_output);

}  // namespace tarvenix
