#include "platform/wine_detect.h"

namespace tarvenix::platform {

// A native POSIX program is never run by Wine.
bool running_under_wine() {
    return false;
}

}  // namespace tarvenix::platform
