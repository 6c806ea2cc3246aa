#include <windows.h>

#include "platform/system_folders.h"

namespace tarvenix::platform {

namespace {

std::filesystem::path from_call(UINT (*call)(LPWSTR, UINT)) {
    wchar_t buffer[MAX_PATH + 1] = {};
    const UINT length = call(buffer, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH) {
        return {};
    }
    return std::filesystem::path(std::wstring(buffer, length));
}

std::filesystem::path environment_folder(const wchar_t* name) {
    wchar_t buffer[MAX_PATH + 1] = {};
    const DWORD length = ::GetEnvironmentVariableW(name, buffer, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH) {
        return {};
    }
    return std::filesystem::path(std::wstring(buffer, length));
}

}  // namespace

SystemFolders system_folders() {
    SystemFolders folders;
    folders.windows = from_call(&::GetWindowsDirectoryW);
    const std::filesystem::path system = from_call(&::GetSystemDirectoryW);
    if (!system.empty()) {
        folders.protected_folders.push_back(system);
    }
    for (const wchar_t* name : {L"ProgramFiles", L"ProgramFiles(x86)", L"ProgramW6432"}) {
        const std::filesystem::path folder = environment_folder(name);
        if (!folder.empty()) {
            folders.protected_folders.push_back(folder);
        }
    }
    if (!folders.windows.empty()) {
        folders.shared_temp.push_back(folders.windows / L"Temp");
    }
    folders.temp_variables = {"TEMP", "TMP"};
    folders.windows_profile = true;
    return folders;
}

bool browser_lock_held(const std::filesystem::path&) {
    return false;
}

}  // namespace tarvenix::platform
