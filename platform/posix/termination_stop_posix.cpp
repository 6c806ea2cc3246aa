#include <array>
#include <csignal>

#include "platform/termination_stop.h"

namespace tarvenix::platform {

namespace {

constexpr std::array<int, 3> STOP_SIGNALS = {SIGINT, SIGTERM, SIGHUP};

// A lock-free atomic is safe to store from a signal handler.
std::atomic<bool> stop_requested_flag{false};
static_assert(std::atomic<bool>::is_always_lock_free);
std::array<struct sigaction, STOP_SIGNALS.size()> previous_actions{};

extern "C" void on_stop_signal(int) {
    stop_requested_flag.store(true);
}

}  // namespace

TerminationStop::TerminationStop() {
    stop_requested_flag.store(false);
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    // One-shot: the handler gives way to the default action, so a second request ends the process.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (std::size_t i = 0; i < STOP_SIGNALS.size(); ++i) {
        ::sigaction(STOP_SIGNALS[i], &action, &previous_actions[i]);
    }
}

TerminationStop::~TerminationStop() {
    for (std::size_t i = 0; i < STOP_SIGNALS.size(); ++i) {
        ::sigaction(STOP_SIGNALS[i], &previous_actions[i], nullptr);
    }
}

const std::atomic<bool>& TerminationStop::flag() const {
    return stop_requested_flag;
}

}  // namespace tarvenix::platform
