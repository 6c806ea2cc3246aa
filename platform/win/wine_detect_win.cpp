#include "platform/wine_detect.h"

#include <windows.h>

namespace tarvenix::platform {

bool running_under_wine() {
    // Wine's ntdll exports wine_get_version and Windows' never has; asking at run time lets one build
    // serve both.
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace tarvenix::platform
