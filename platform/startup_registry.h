#pragma once

namespace tarvenix::platform {

// Whether programs started at logon are registered the Windows way (the registry's Run keys and the
// startup folders, listed through the scripting shell). Elsewhere the startup manager reads the XDG
// autostart folders instead.
bool windows_startup_registry_available();

}  // namespace tarvenix::platform
