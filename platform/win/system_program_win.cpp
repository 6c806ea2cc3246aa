#include "platform/system_program.h"

#include <system_error>

#include "platform/file_io.h"
#include "platform/win/shell_start.h"

namespace tarvenix::platform {

std::optional<std::string> start_system_program(const std::string& file_name,
                                                const std::vector<std::string>& arguments) {
    if (auto refused = refused_system_program(file_name, arguments)) {
        return refused;
    }
    const std::filesystem::path folder = system_folder_path();
    if (folder.empty()) {
        return "The system folder could not be found: " +
               describe_error(std::error_code(static_cast<int>(::GetLastError()), std::system_category()));
    }
    return start_program_in(folder, file_name, arguments, shell_start);
}

}  // namespace tarvenix::platform
