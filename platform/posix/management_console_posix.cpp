/*
 * Starts nothing and returns an error text naming the console file, since these consoles need
 * Windows.
 */
#include "platform/management_console.h"

namespace tarvenix::platform {

std::optional<std::string> start_management_console(const std::string& console_file) {
    return "mmc.exe could not be started for " + console_file +
           ": Windows management consoles are not available on this system.";
}

}  // namespace tarvenix::platform
