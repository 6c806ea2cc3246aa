/*
 * Looks up the system folder and starts the given console file with it through shell_start, or
 * returns the lookup's failure.
 */
#include "platform/management_console.h"

#include "platform/win/shell_start.h"

namespace tarvenix::platform {

Outcome start_management_console(const std::string& console_file) {
    const std::filesystem::path folder = system_folder_path();
    if (folder.empty()) {
        return system_folder_failure();
    }
    return start_console_in(folder, console_file, shell_start);
}

}  // namespace tarvenix::platform
