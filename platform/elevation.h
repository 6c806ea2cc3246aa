#pragma once

#include <string>

#include "platform/outcome.h"

namespace tarvenix::platform {

// Starts this program again with administrator rights, passing `arguments` (one command-line text, no
// quotes inside). Windows asks the shell to run the program's own file with the "runas" verb, which shows
// the elevation prompt; a result of 32 or less (the operator declined, or the shell failed) is a failure.
// Elsewhere there is no such prompt. A failure names the reason.
Outcome relaunch_elevated(const std::string& arguments);

}  // namespace tarvenix::platform
