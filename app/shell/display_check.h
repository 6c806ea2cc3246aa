#pragma once

#include <QString>

namespace tarvenix::shell {

// Why no window can be shown in this session, or an empty text when one can. Checked before the
// application object is made: without a display Qt's platform plugin aborts the process instead of
// failing.
//
// Windows and macOS always have their window system. Elsewhere a platform named in QT_QPA_PLATFORM is
// taken as given (offscreen, vnc, ...); otherwise a Wayland socket or an X server that accepts a
// connection is needed.
QString display_problem();

}  // namespace tarvenix::shell
