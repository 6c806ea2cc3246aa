/*
 * Answers that the event log is available without probing it.
 */
#include "platform/event_log_source.h"

namespace tarvenix::platform {

bool windows_event_log_available() {
    return true;
}

}  // namespace tarvenix::platform
