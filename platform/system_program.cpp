/*
 * Checks a program name and its arguments as text alone and gives the first objection found,
 * without looking at the file system.
 */
#include "platform/system_program.h"

namespace tarvenix::platform {

std::optional<std::string> refused_system_program(const std::string& file_name,
                                                  const std::vector<std::string>& arguments) {
    // The colon also rules out a drive-relative name such as "C:tool.exe", which holds no slash.
    if (file_name.empty() || file_name.find_first_of("/\\:") != std::string::npos || file_name == "." ||
        file_name == "..") {
        return "Not a program of the system folder: " + file_name;
    }
    for (const std::string& argument : arguments) {
        if (argument.empty() || argument.find_first_of(" \t\r\n\v\"") != std::string::npos) {
            return "Refused to start " + file_name + " with the argument: " + argument;
        }
    }
    return std::nullopt;
}

}  // namespace tarvenix::platform
