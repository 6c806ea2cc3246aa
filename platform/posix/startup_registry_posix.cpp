#include "platform/startup_registry.h"

namespace tarvenix::platform {

bool windows_startup_registry_available() {
    return false;
}

}  // namespace tarvenix::platform
