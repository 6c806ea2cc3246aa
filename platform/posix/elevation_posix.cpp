#include "platform/elevation.h"

namespace tarvenix::platform {

std::optional<std::string> relaunch_elevated(const std::string& /*arguments*/) {
    return "Starting a program with administrator rights is not available on this system.";
}

}  // namespace tarvenix::platform
