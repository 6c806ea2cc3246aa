#pragma once

#include <string>

#include "platform/outcome.h"

namespace tarvenix::platform {

// Opens a management console of the system folder ("devmgmt.msc") and does not wait for it. Windows:
// "<system folder>\mmc.exe" with the absolute path "<system folder>\<console_file>", started by its full
// path through the shell (ShellExecuteExW) as the Explorer would start it, so that Windows asks for consent
// where the console wants administrator rights (CreateProcessW fails there with ERROR_ELEVATION_REQUIRED);
// never through the command interpreter, a file association or the current folder, so a console file
// planted beside the operator's files never runs with the window's rights. Elsewhere there are no
// management consoles. A failure names the reason the console could not be started (the operator declining
// the consent prompt included). A file name with a folder part is refused unstarted.
Outcome start_management_console(const std::string& console_file);

}  // namespace tarvenix::platform
