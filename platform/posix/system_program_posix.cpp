#include "platform/system_program.h"

namespace tarvenix::platform {

std::optional<std::string> start_system_program(const std::string& file_name,
                                                const std::vector<std::string>& arguments) {
    if (auto refused = refused_system_program(file_name, arguments)) {
        return refused;
    }
    // The Windows tools the operator is sent to have no counterpart here.
    return file_name + " is not available on this system.";
}

}  // namespace tarvenix::platform
