#pragma once

#include <atomic>

namespace tarvenix::platform {

// For a console program's long work: while it exists, the first termination request (Ctrl+C, SIGTERM,
// SIGHUP; on Windows Ctrl+C and Ctrl+Break of the console) sets `flag()` instead of ending the process,
// so the work stops at its next safe point and the program ends through its normal path. A second request
// has the system's default effect and ends the process at once. The previous handlers come back when the
// object is destroyed. Only one may exist at a time.
class TerminationStop {
public:
    TerminationStop();
    ~TerminationStop();
    TerminationStop(const TerminationStop&) = delete;
    TerminationStop& operator=(const TerminationStop&) = delete;

    const std::atomic<bool>& flag() const;
};

}  // namespace tarvenix::platform
