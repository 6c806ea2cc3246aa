#include "platform/system_program.h"

#include "platform/win/shell_start.h"

namespace tarvenix::platform {

Outcome start_system_program(const std::string& file_name, const std::vector<std::string>& arguments) {
    if (Outcome refused = refused_system_program(file_name, arguments); refused.failed()) {
        return refused;
    }
    const std::filesystem::path folder = system_folder_path();
    if (folder.empty()) {
        return system_folder_failure();
    }
    return start_program_in(folder, file_name, arguments, shell_start);
}

}  // namespace tarvenix::platform
