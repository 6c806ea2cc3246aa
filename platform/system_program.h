#pragma once

#include <string>
#include <vector>

#include "platform/outcome.h"

namespace tarvenix::platform {

// Starts a program of the system folder with fixed arguments and does not wait for it: the operator is
// sent to one of the system's own tools (the network connections panel, the firewall console). Windows:
// "<system folder>\<file_name>" (GetSystemDirectoryW), started by its full path through the shell
// (ShellExecuteExW), so that a tool whose manifest wants administrator rights (System Protection) gets the
// consent prompt instead of failing with ERROR_ELEVATION_REQUIRED; never through the command interpreter,
// a file association or PATH, so no program placed elsewhere can stand in for it. Elsewhere these tools do
// not exist. A failure names the reason the program could not be started.
// A file name with a folder part, or an argument holding white space or a quote, is refused unstarted.
Outcome start_system_program(const std::string& file_name, const std::vector<std::string>& arguments);

// Whether start_system_program refuses this file name and these arguments before looking for the program,
// and why (shared by the implementations; tested on every platform).
Outcome refused_system_program(const std::string& file_name, const std::vector<std::string>& arguments);

}  // namespace tarvenix::platform
