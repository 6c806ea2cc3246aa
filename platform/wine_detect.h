#pragma once

namespace tarvenix::platform {

// True when this Windows program runs under Wine rather than Windows; always false on other platforms.
// Tests use it to skip the few cases where Wine is known to answer differently from Windows.
bool running_under_wine();

}  // namespace tarvenix::platform
