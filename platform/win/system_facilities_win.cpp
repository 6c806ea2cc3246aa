/*
 * Answers questions about the Windows machine and its user by calling the Win32 API: rights,
 * drives, console code page, home folder and host name. Callers reach it through one shared,
 * stateless object behind the SystemFacilities interface. Lookups that fail give an empty result
 * or a fallback instead of throwing a system error.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <shlobj.h>

#include <cstdlib>
#include <string>

#include "platform/system_facilities.h"
#include "platform/utf8_path.h"

namespace tarvenix::platform {

namespace {

std::filesystem::path environment_path(const wchar_t* name) {
    // With no buffer the call returns the length including the terminating zero, and 0 when the
    // variable is not set. For "C:" that is 3; the second call returns 2, and the resize drops the
    // terminator.
    const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) {
        return {};
    }
    std::wstring value(size, L'\0');
    const DWORD written = ::GetEnvironmentVariableW(name, value.data(), size);
    value.resize(written);
    return std::filesystem::path(value);
}

class WindowsSystemFacilities final : public SystemFacilities {
public:
    bool is_admin() const override { return ::IsUserAnAdmin() != FALSE; }

    std::vector<std::string> available_drives() const override {
        // A failing call returns 0, which drives_from_mask turns into "C:".
        return drives_from_mask(::GetLogicalDrives());
    }

    std::string console_encoding() const override {
        if (const UINT oem = ::GetOEMCP(); oem != 0) {
            return "cp" + std::to_string(oem);
        }
        if (const UINT ansi = ::GetACP(); ansi != 0) {
            return "cp" + std::to_string(ansi);
        }
        return "cp850";
    }

    std::filesystem::path home_folder() const override {
        if (auto profile = environment_path(L"USERPROFILE"); !profile.empty()) {
            return profile;
        }
        // HOMEPATH carries no drive letter, so neither variable is enough alone. "C:" and
        // "\Users\op" join to "C:\Users\op".
        const auto drive = environment_path(L"HOMEDRIVE");
        const auto path = environment_path(L"HOMEPATH");
        if (!drive.empty() && !path.empty()) {
            return std::filesystem::path(drive.native() + path.native());
        }
        return {};
    }

    std::string host_name() const override {
        DWORD size = 0;
        ::GetComputerNameExW(ComputerNameDnsHostname, nullptr, &size);
        if (size == 0) {
            return {};
        }
        std::wstring name(size, L'\0');
        if (!::GetComputerNameExW(ComputerNameDnsHostname, name.data(), &size)) {
            return {};
        }
        // On success the call has changed size to the length without the terminator, so "PC1" goes
        // from 4 to 3.
        name.resize(size);
        return path_to_utf8(std::filesystem::path(name));
    }
};

}  // namespace

const SystemFacilities& system_facilities() {
    static const WindowsSystemFacilities facilities;
    return facilities;
}

}  // namespace tarvenix::platform
