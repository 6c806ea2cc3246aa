#include "platform/management_console.h"

#include <system_error>

#include "platform/file_io.h"
#include "platform/win/shell_start.h"

namespace tarvenix::platform {

std::optional<std::string> start_management_console(const std::string& console_file) {
    const std::filesystem::path folder = system_folder_path();
    if (folder.empty()) {
        return "The system folder could not be found: " +
               describe_error(std::error_code(static_cast<int>(::GetLastError()), std::system_category()));
    }
    return start_console_in(folder, console_file, shell_start);
}

}  // namespace tarvenix::platform
