/*
 * Copies arguments unchanged, stopping at argc or the first null pointer, and leaves the console
 * alone; a null argv gives an empty list.
 */
#include "platform/utf8_arguments.h"

namespace tarvenix::platform {

std::vector<std::string> utf8_argument_values(int argc, char** argv) {
    std::vector<std::string> values;
    for (int i = 0; i < argc && argv != nullptr && argv[i] != nullptr; ++i) {
        values.emplace_back(argv[i]);
    }
    return values;
}

void use_utf8_console_output() {}

}  // namespace tarvenix::platform
