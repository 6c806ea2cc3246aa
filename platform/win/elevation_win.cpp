#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

#include "platform/elevation.h"
#include "platform/utf8_path.h"

namespace tarvenix::platform {

namespace {

// The full path of the running program's file (long paths included).
std::wstring own_program_path() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return {};
        }
        if (length < buffer.size()) {
            return std::wstring(buffer.data(), length);
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

Outcome relaunch_elevated(const std::string& arguments) {
    const std::wstring program = own_program_path();
    if (program.empty()) {
        return Outcome::failure("The program's own file could not be found.");
    }
    const std::wstring parameters = path_from_utf8(arguments).native();
    const HINSTANCE result =
        ::ShellExecuteW(nullptr, L"runas", program.c_str(), parameters.empty() ? nullptr : parameters.c_str(),
                        nullptr, SW_SHOWNORMAL);
    if (reinterpret_cast<INT_PTR>(result) <= 32) {
        return Outcome::failure("The shell did not start the program with administrator rights (code " +
                                std::to_string(reinterpret_cast<INT_PTR>(result)) + ").");
    }
    return Outcome::success();
}

}  // namespace tarvenix::platform
