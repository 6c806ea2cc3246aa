#include "support/gui/responsiveness.h"

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <atomic>
#include <thread>
#endif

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

#ifdef _WIN32

namespace {

struct WorkingSet {
    std::size_t current = 0;
    std::size_t peak = 0;  // over the process's whole life
};

WorkingSet working_set() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!::K32GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters)) {
        return {};
    }
    return {counters.WorkingSetSize, counters.PeakWorkingSetSize};
}

// Windows keeps only the peak of the process's whole life and cannot reset it. From a reset on, a
// thread samples the working set every millisecond; a lifetime peak that rose since the reset was
// reached within the step, so it is taken as it is, never missed between two samples.
class PeakSampler {
public:
    ~PeakSampler() { stop(); }

    void reset() {
        stop();
        const WorkingSet now = working_set();
        peak_at_reset_ = now.peak;
        highest_ = now.current;
        running_ = true;
        thread_ = std::thread([this] {
            while (running_) {
                raise_to(working_set().current);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }

    std::size_t peak() {
        const WorkingSet now = working_set();
        raise_to(now.current);
        if (now.peak > peak_at_reset_) {
            raise_to(now.peak);
        }
        return highest_;
    }

private:
    void raise_to(std::size_t value) {
        std::size_t seen = highest_;
        while (value > seen && !highest_.compare_exchange_weak(seen, value)) {
        }
    }
    void stop() {
        running_ = false;
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    std::atomic<bool> running_{false};
    std::atomic<std::size_t> highest_{0};
    std::size_t peak_at_reset_ = 0;
    std::thread thread_;
};

PeakSampler& sampler() {
    static PeakSampler instance;
    return instance;
}

bool sampler_started = false;

}  // namespace

std::size_t peak_resident_bytes() {
    if (!sampler_started) {
        return working_set().peak;
    }
    return sampler().peak();
}

void reset_peak_resident() {
    sampler().reset();
    sampler_started = true;
}

#else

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

#endif

}  // namespace tarvenix::test
