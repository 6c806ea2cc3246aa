#include <windows.h>

#include <filesystem>

#include "platform/scripting_shell.h"
#include "platform/utf8_path.h"

namespace tarvenix::platform {

std::string scripting_shell_program() {
    wchar_t buffer[MAX_PATH + 1];
    const UINT length = ::GetSystemDirectoryW(buffer, MAX_PATH + 1);
    std::filesystem::path folder;
    if (length > 0 && length <= MAX_PATH) {
        folder = std::wstring(buffer, length);
    } else {
        // The documented default; a program path with a folder part is never searched for on PATH.
        folder = L"C:\\Windows\\System32";
    }
    return path_to_utf8(folder / L"WindowsPowerShell" / L"v1.0" / L"powershell.exe");
}

}  // namespace tarvenix::platform
