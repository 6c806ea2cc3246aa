/*
 * Turns a time value into local calendar fields, zeroed on failure, and gives CRLF as the native
 * line ending.
 */
#include "platform/line_ending.h"
#include "platform/local_time.h"

namespace tarvenix::platform {

std::tm local_time(std::time_t when) {
    std::tm parts{};
    if (localtime_s(&parts, &when) != 0) {
        return std::tm{};
    }
    return parts;
}

std::string_view native_line_ending() {
    return "\r\n";
}

}  // namespace tarvenix::platform
