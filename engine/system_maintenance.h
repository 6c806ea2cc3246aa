#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/command_runner.h"
#include "engine/records.h"
#include "platform/system_facilities.h"

namespace tarvenix {

// The system's own repair tools, run through the command runner; every step needs administrator rights
// and is refused with exit code 1 without them. Cancellation and start failures pass through. The output
// of a detailed run is kept within the runner's budget; `keep_line` names the middle lines its reader
// needs (the summaries' phrases) should the tool print more than that.

// "sfc /scannow".
int system_scan(const LogCallback& logger = {}, const CancelCallback& cancel_callback = {},
                const platform::SystemFacilities& system = platform::system_facilities());
SystemMaintenanceResult system_scan_detailed(
    const LogCallback& logger = {}, const CancelCallback& cancel_callback = {},
    const platform::SystemFacilities& system = platform::system_facilities(),
    const LineKeeper& keep_line = {});

// "DISM /Online /Cleanup-Image /RestoreHealth", then "sfc /scannow", always both. The combined exit code
// is that of the last step that failed (0 when both succeeded); the output joins the steps' outputs
// with an empty line.
int system_repair(const LogCallback& logger = {}, const CancelCallback& cancel_callback = {},
                  const platform::SystemFacilities& system = platform::system_facilities());
SystemMaintenanceResult system_repair_detailed(
    const LogCallback& logger = {}, const CancelCallback& cancel_callback = {},
    const platform::SystemFacilities& system = platform::system_facilities(),
    const LineKeeper& keep_line = {});

// "chkdsk {drive} /scan", or with `repair` "chkdsk {drive} /F" answering its questions: a repair of a
// drive in use is scheduled for the next restart (exit code 0, scheduled_on_reboot true), and a forced
// dismount is always declined. The detailed form returns CHKDSK's own exit code otherwise; the short form
// returns 0 for every repair that disk_repair_succeeded accepts, so that its callers (the command line's
// exit status, the compact window) read a repair that fixed errors as the success it is.
int disk_check(const std::string& drive, bool repair = false, const LogCallback& logger = {},
               const CancelCallback& cancel_callback = {},
               const platform::SystemFacilities& system = platform::system_facilities());
DiskCheckResult disk_check_detailed(const std::string& drive, bool repair = false,
                                    const LogCallback& logger = {},
                                    const CancelCallback& cancel_callback = {},
                                    const platform::SystemFacilities& system = platform::system_facilities(),
                                    const LineKeeper& keep_line = {});

// Whether a disk repair that ran ended well. CHKDSK /F exits 0 when it found no errors, 1 when it found
// errors and fixed them, 2 when it did disk cleanup; 3 and above mean it could not check the disk or fix
// its errors, and a negative code is a run that ended abnormally. A repair scheduled for the next restart
// succeeded. A step refused for want of administrator rights also comes back as 1 and is no success:
// callers check the rights first.
bool disk_repair_succeeded(const DiskCheckResult& result);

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
