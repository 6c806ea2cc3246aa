#include <iostream>

#include "engine/records.h"

namespace tarvenix {

void emit_log(const std::string& message, const LogCallback& logger) {
    if (logger) {
        logger(message);
        return;
    }
    std::cout << message << '\n' << std::flush;
}

}  // namespace tarvenix
