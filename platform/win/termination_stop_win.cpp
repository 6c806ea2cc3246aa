#include <windows.h>

#include "platform/termination_stop.h"

namespace tarvenix::platform {

namespace {

std::atomic<bool> stop_requested_flag{false};

// Runs on a thread of its own that the system starts for the console event.
BOOL WINAPI on_console_event(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
        return FALSE;
    }
    // The second request goes on to the default handler, which ends the process.
    return stop_requested_flag.exchange(true) ? FALSE : TRUE;
}

}  // namespace

TerminationStop::TerminationStop() {
    stop_requested_flag.store(false);
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

TerminationStop::~TerminationStop() {
    SetConsoleCtrlHandler(on_console_event, FALSE);
}

const std::atomic<bool>& TerminationStop::flag() const {
    return stop_requested_flag;
}

}  // namespace tarvenix::platform
