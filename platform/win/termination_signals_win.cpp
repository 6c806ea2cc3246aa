#include "platform/termination_signals.h"

namespace tarvenix::platform {

// A window gets WM_CLOSE on Windows; console control events of a GUI process need no catching here.
TerminationSignals::TerminationSignals() = default;

TerminationSignals::~TerminationSignals() = default;

void TerminationSignals::drain() {}

}  // namespace tarvenix::platform
