#pragma once

#include <string>
#include <string_view>

namespace tarvenix::maintenance {

// Lower-cases UTF-8 text: ASCII and the Latin, Greek and Cyrillic capitals that Windows tools print in
// European languages. Bytes that are not valid UTF-8 are kept as they are.
std::string lower_utf8(std::string_view text);

}  // namespace tarvenix::maintenance
