#pragma once

#include <string>

namespace tarvenix::platform {

// A shared library loaded when a feature first needs it rather than when the program starts, so a
// library that is large to load (with its own dependencies) costs nothing until then. It stays loaded
// for the rest of the process.
class SharedLibrary {
public:
    // Loads the library named `name` with ABI version `version` in the platform's way ("libcurl.so.4";
    // "libcurl-4.dll" from the program's folder or the system folder, never the current folder or PATH).
    // An empty result says why it failed in `error`.
    static SharedLibrary open(const std::string& name, int version, std::string& error);

    bool loaded() const { return handle_ != nullptr; }
    // The address of an exported symbol, or null.
    void* symbol(const char* symbol_name) const;

private:
    explicit SharedLibrary(void* handle) : handle_(handle) {}
    void* handle_ = nullptr;
};

}  // namespace tarvenix::platform
