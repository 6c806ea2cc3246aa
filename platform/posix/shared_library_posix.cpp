#include "platform/shared_library.h"

#include <dlfcn.h>

namespace tarvenix::platform {

SharedLibrary SharedLibrary::open(const std::string& name, int version, std::string& error) {
    const std::string file = "lib" + name + ".so." + std::to_string(version);
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = ::dlerror();
        error = reason != nullptr ? reason : file + ": could not be loaded";
    }
    return SharedLibrary(handle);
}

void* SharedLibrary::symbol(const char* symbol_name) const {
    return handle_ != nullptr ? ::dlsym(handle_, symbol_name) : nullptr;
}

}  // namespace tarvenix::platform
