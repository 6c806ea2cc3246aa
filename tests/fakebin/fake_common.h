#pragma once

// What every fake tool does the same way: reads its settings from the environment, appends to the
// FAKEBIN_LOG file, writes exact bytes to a standard stream (binary on Windows, so no CR is added),
// takes bytes from hexadecimal and pauses when asked.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "support/hex.h"

namespace fakebin {

using tarvenix::test::from_hex;
using tarvenix::test::to_hex;

inline std::string env(const std::string& name, const std::string& fallback = {}) {
    const char* value = std::getenv(name.c_str());
    return value != nullptr ? value : fallback;
}

// Appends one line to the file FAKEBIN_LOG names (nothing without one).
inline void log_line(const std::string& line) {
    const std::string path = env("FAKEBIN_LOG");
    if (path.empty()) {
        return;
    }
    if (FILE* file = std::fopen(path.c_str(), "ab")) {
        std::fputs((line + "\n").c_str(), file);
        std::fclose(file);
    }
}

inline void emit(std::FILE* stream, const std::string& bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fflush(stream);
}

// The standard streams pass bytes unchanged (the Windows runtime would turn "\n" into "\r\n").
inline void use_binary_streams() {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);
#endif
}

// Sleeps for the milliseconds in `text`; an empty text does not pause.
inline void pause_for(const std::string& text) {
    if (!text.empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stol(text)));
    }
}

}  // namespace fakebin
