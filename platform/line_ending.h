#pragma once

#include <string_view>

namespace tarvenix::platform {

// The line ending of text files the system writes for the operator: "\r\n" on Windows, "\n" elsewhere.
std::string_view native_line_ending();

}  // namespace tarvenix::platform
