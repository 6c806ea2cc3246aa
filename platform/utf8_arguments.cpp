/*
 * Builds a C-style argv whose pointers borrow the buffers of the strings in values_.
 */
#include "platform/utf8_arguments.h"

namespace tarvenix::platform {

Utf8Arguments::Utf8Arguments(int argc, char** argv) : values_(utf8_argument_values(argc, argv)) {
    pointers_.reserve(values_.size() + 1);
    for (std::string& value : values_) {
        // Changing values_ after this could leave these pointers dangling.
        pointers_.push_back(value.data());
    }
    pointers_.push_back(nullptr);
}

}  // namespace tarvenix::platform
