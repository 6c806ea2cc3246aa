#include "support/gui/responsiveness.h"

#include <algorithm>
#include <fstream>
#include <string>

namespace tarvenix::test {

Heartbeat::Heartbeat() {
    clock_.start();
    timer_.setInterval(50);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        const qint64 now = clock_.elapsed();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
    });
    timer_.start();
}

std::chrono::milliseconds Heartbeat::longest_gap() const {
    return std::chrono::milliseconds(std::max(longest_, clock_.elapsed() - last_));
}

std::size_t peak_resident_bytes() {
    std::ifstream status("/proc/self/status");
    std::string field;
    while (status >> field) {
        if (field == "VmHWM:") {
            std::size_t kilobytes = 0;
            status >> kilobytes;
            return kilobytes * 1024;
        }
    }
    return 0;
}

void reset_peak_resident() {
    // "5" resets the peak resident set size to the current one.
    std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace tarvenix::test
