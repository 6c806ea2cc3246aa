#pragma once

#include "platform/outcome.h"

namespace tarvenix::shell {

// Whether a window can be shown in this session, and why not when it cannot. Checked before the
// application object is made: without a display Qt's platform plugin aborts the process instead of
// failing.
//
// Windows and macOS always have their window system. Elsewhere a platform named in QT_QPA_PLATFORM is
// taken as given (offscreen, vnc, ...); otherwise a Wayland socket or an X server that accepts a
// connection is needed.
platform::Outcome display_problem();

}  // namespace tarvenix::shell
