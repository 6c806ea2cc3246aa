#pragma once

#include <string>

namespace tarvenix::platform {

// The program that runs the system's scripting shell (Windows PowerShell). Windows: the full path
// "<system folder>\WindowsPowerShell\v1.0\powershell.exe", so no "powershell.exe" found on PATH or in the
// current folder can stand in for it. Elsewhere: "powershell", looked up on PATH like any tool (normally
// absent, so runs report that it could not start; the tests put a fake there).
std::string scripting_shell_program();

}  // namespace tarvenix::platform
