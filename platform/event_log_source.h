#pragma once

namespace tarvenix::platform {

// Whether the system keeps a Windows event log (read through the scripting shell). Elsewhere the event
// review reads the system journal instead.
bool windows_event_log_available();

}  // namespace tarvenix::platform
