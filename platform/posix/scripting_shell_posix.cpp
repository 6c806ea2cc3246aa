/*
 * Returns a bare name, which find_program would look up on PATH.
 */
#include "platform/scripting_shell.h"

namespace tarvenix::platform {

std::string scripting_shell_program() {
    return "powershell";
}

}  // namespace tarvenix::platform
