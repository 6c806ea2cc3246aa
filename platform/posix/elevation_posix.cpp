/*
 * Answers with a failure whatever the arguments are; nothing is started here.
 */
#include "platform/elevation.h"

namespace tarvenix::platform {

Outcome relaunch_elevated(const std::string& /*arguments*/) {
    return Outcome::failure("Starting a program with administrator rights is not available on this system.");
}

}  // namespace tarvenix::platform
