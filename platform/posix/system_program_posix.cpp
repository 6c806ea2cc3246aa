#include "platform/system_program.h"

namespace tarvenix::platform {

Outcome start_system_program(const std::string& file_name, const std::vector<std::string>& arguments) {
    if (Outcome refused = refused_system_program(file_name, arguments); refused.failed()) {
        return refused;
    }
    // The Windows tools the operator is sent to have no counterpart here.
    return Outcome::failure(file_name + " is not available on this system.");
}

}  // namespace tarvenix::platform
