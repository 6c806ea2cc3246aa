/*
 * Supplies the program's arguments as UTF-8 and switches console output to the same encoding. The
 * arguments come from the process's own UTF-16 command line, so characters outside the ANSI code
 * page survive; argv serves only when splitting that line fails.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "platform/utf8_arguments.h"

namespace tarvenix::platform {

namespace {

std::string to_utf8(const wchar_t* text) {
    // A length of -1 makes the count include the terminating zero: "é" gives 3, an empty string 1,
    // and a failed conversion 0.
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) {
        return {};
    }
    std::string result(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
    result.resize(static_cast<std::size_t>(size) - 1);  // the terminating zero
    return result;
}

}  // namespace

std::vector<std::string> utf8_argument_values(int argc, char** argv) {
    std::vector<std::string> values;
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) {
        // Out of memory: the runtime's own arguments are better than none.
        for (int i = 0; i < argc && argv != nullptr && argv[i] != nullptr; ++i) {
            values.emplace_back(argv[i]);
        }
        return values;
    }
    values.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        values.push_back(to_utf8(wide[i]));
    }
    ::LocalFree(wide);
    return values;
}

void use_utf8_console_output() {
    ::SetConsoleOutputCP(CP_UTF8);
}

}  // namespace tarvenix::platform
