#include <iostream>

#include "engine/display_text.h"
#include "engine/records.h"

namespace tarvenix {

void emit_log(const std::string& message, const LogCallback& logger) {
    // Every console line is one line: names and tool output inside it cannot break it or forge another.
    const std::string line = line_text(message);
    if (logger) {
        logger(line);
        return;
    }
    std::cout << line << '\n' << std::flush;
}

}  // namespace tarvenix
