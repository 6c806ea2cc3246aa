#pragma once

#include <atomic>

namespace tarvenix::platform {

// The stop request of the work running on this thread. A runner of short jobs sets it for the job's
// thread (StopScope), and the waits of the process facility (run_with_time_limit) look at it, so that
// stopping a job ends the tool or script it is waiting on without every call in between taking a flag.
// Threads without a scope never see a stop request.
class StopScope {
public:
    explicit StopScope(const std::atomic<bool>& flag);
    ~StopScope();
    StopScope(const StopScope&) = delete;
    StopScope& operator=(const StopScope&) = delete;

private:
    const std::atomic<bool>* previous_;
};

// Whether the work on this thread was asked to stop.
bool stop_requested();

}  // namespace tarvenix::platform
