#pragma once

#include <chrono>
#include <cstddef>

#include <QElapsedTimer>
#include <QTimer>

namespace tarvenix::test {

// Whether the window keeps answering: a timer on the GUI thread beats every 50 ms while the event loop
// runs, and the longest time between two beats is how long the window stood still.
class Heartbeat {
public:
    Heartbeat();
    // The longest gap between two beats, or since the start, so far.
    std::chrono::milliseconds longest_gap() const;

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

// The process's peak resident memory in bytes, and a reset of that peak to what is resident now, so a
// test measures the peak of its own step: VmHWM on Linux; on Windows the working set's peak since the
// reset (the lifetime peak before the first reset).
std::size_t peak_resident_bytes();
void reset_peak_resident();

}  // namespace tarvenix::test
