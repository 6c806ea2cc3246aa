#include "platform/shared_library.h"

#include <windows.h>

namespace tarvenix::platform {

SharedLibrary SharedLibrary::open(const std::string& name, int version, std::string& error) {
    const std::string file = "lib" + name + "-" + std::to_string(version) + ".dll";
    // The name is plain ASCII; widened as it stands.
    const std::wstring wide(file.begin(), file.end());
    // The program's folder and the system folder only: never the current folder or PATH, where another
    // library of that name could be planted.
    HMODULE handle = ::LoadLibraryExW(wide.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (handle == nullptr) {
        error = file + ": could not be loaded (error " + std::to_string(::GetLastError()) + ")";
    }
    return SharedLibrary(reinterpret_cast<void*>(handle));
}

void* SharedLibrary::symbol(const char* symbol_name) const {
    if (handle_ == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle_), symbol_name));
}

}  // namespace tarvenix::platform
