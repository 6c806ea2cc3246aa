#pragma once

#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/outcome.h"

namespace tarvenix::platform {

// A program of the system folder as the shell is asked to start it (ShellExecuteExW), the way the
// Explorer starts it: a tool whose manifest asks for administrator rights (the management console,
// System Protection) then gets the consent prompt, where CreateProcessW from an unelevated window fails
// with ERROR_ELEVATION_REQUIRED.
struct ShellStart {
    std::wstring verb;
    std::filesystem::path program;  // always a full path, so no file association or search path applies
    std::wstring parameters;
    std::filesystem::path folder;  // the working folder
};

// Gives 0 when the program was started, otherwise the Win32 error (ERROR_CANCELLED when the operator
// declined the consent prompt).
using ShellStarter = std::function<DWORD(const ShellStart&)>;

// The real start through ShellExecuteExW; does not wait for the program. The shell shows no error box of
// its own: the caller reports the error.
DWORD shell_start(const ShellStart& start);

// start_management_console and start_system_program for a given system folder and starter (the tests
// hand in a folder of their own and a starter that records the request).
Outcome start_console_in(const std::filesystem::path& system_folder, const std::string& console_file,
                         const ShellStarter& starter);
Outcome start_program_in(const std::filesystem::path& system_folder, const std::string& file_name,
                         const std::vector<std::string>& arguments, const ShellStarter& starter);

// The failure of a start for which GetSystemDirectoryW gave no folder, with the Win32 error it left.
Outcome system_folder_failure();

// GetSystemDirectoryW, or an empty path when it fails (GetLastError says why).
std::filesystem::path system_folder_path();

}  // namespace tarvenix::platform
