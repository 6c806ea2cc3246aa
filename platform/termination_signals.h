#pragma once

namespace tarvenix::platform {

// Turns the process's termination requests (SIGTERM, SIGINT from the console it was started in, SIGHUP
// when that console goes away) into bytes on a descriptor an event loop can watch, so a window closes
// through its normal path instead of the process dying on the signal. The previous handlers come back
// when the object is destroyed. Only one may exist at a time. On Windows there is nothing to catch (a
// window gets WM_CLOSE there) and `descriptor()` is -1.
class TerminationSignals {
public:
    TerminationSignals();
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Readable once a request arrived; -1 when none can be caught (then signals keep their default effect).
    int descriptor() const { return read_fd_; }
    // Reads what the requests wrote, so the descriptor stops being readable.
    void drain();

private:
    int read_fd_ = -1;
    int write_fd_ = -1;
    bool installed_ = false;
};

}  // namespace tarvenix::platform
