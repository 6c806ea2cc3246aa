#include "platform/system_program.h"

namespace tarvenix::platform {

Outcome refused_system_program(const std::string& file_name, const std::vector<std::string>& arguments) {
    if (file_name.empty() || file_name.find_first_of("/\\:") != std::string::npos || file_name == "." ||
        file_name == "..") {
        return Outcome::failure("Not a program of the system folder: " + file_name);
    }
    for (const std::string& argument : arguments) {
        if (argument.empty() || argument.find_first_of(" \t\r\n\v\"") != std::string::npos) {
            return Outcome::failure("Refused to start " + file_name + " with the argument: " + argument);
        }
    }
    return Outcome::success();
}

}  // namespace tarvenix::platform
