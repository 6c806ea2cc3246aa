#pragma once

#include <ctime>

namespace tarvenix::platform {

// `when` in the local time zone, broken into parts (localtime_s on Windows, localtime_r elsewhere; both
// thread-safe, unlike std::localtime). All parts are zero when the time cannot be converted.
std::tm local_time(std::time_t when);

}  // namespace tarvenix::platform
