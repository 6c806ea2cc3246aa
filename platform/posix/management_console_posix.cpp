/*
 * Answers each request with a failure that names console_file; nothing is started.
 */
#include "platform/management_console.h"

namespace tarvenix::platform {

Outcome start_management_console(const std::string& console_file) {
    return Outcome::failure("mmc.exe could not be started for " + console_file +
                            ": Windows management consoles are not available on this system.");
}

}  // namespace tarvenix::platform
