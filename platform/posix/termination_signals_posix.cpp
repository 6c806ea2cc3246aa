/*
 * Turns termination signals into bytes on a non-blocking socket pair, so that an event loop can
 * react outside the handler. The constructor publishes the write end before it installs the
 * handler, and the destructor restores the earlier actions before closing the descriptors. Both
 * rely on file-level variables with room for one set of values, so only one object may be live at
 * a time.
 */
#include "platform/termination_signals.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

namespace tarvenix::platform {

namespace {

constexpr std::array<int, 3> HANDLED_SIGNALS = {SIGTERM, SIGINT, SIGHUP};

// The handler may only write to a descriptor; the event loop reads it.
int signal_write_fd = -1;
std::array<struct sigaction, HANDLED_SIGNALS.size()> previous_actions{};

extern "C" void on_signal(int) {
    // The signal may interrupt code that is about to read errno, so the write must not change it.
    const int saved_errno = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signal_write_fd, &byte, 1);
    errno = saved_errno;
}

}  // namespace

TerminationSignals::TerminationSignals() {
    int fds[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        return;
    }
    read_fd_ = fds[0];
    write_fd_ = fds[1];
    ::fcntl(write_fd_, F_SETFL, O_NONBLOCK);
    ::fcntl(read_fd_, F_SETFL, O_NONBLOCK);
    signal_write_fd = write_fd_;
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    // Lets many interrupted system calls resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < HANDLED_SIGNALS.size(); ++i) {
        ::sigaction(HANDLED_SIGNALS[i], &action, &previous_actions[i]);
    }
    installed_ = true;
}

TerminationSignals::~TerminationSignals() {
    if (installed_) {
        for (std::size_t i = 0; i < HANDLED_SIGNALS.size(); ++i) {
            ::sigaction(HANDLED_SIGNALS[i], &previous_actions[i], nullptr);
        }
        signal_write_fd = -1;
    }
    for (const int fd : {read_fd_, write_fd_}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

void TerminationSignals::drain() {
    char buffer[16];
    // Reads until the socket is empty, where the non-blocking read fails and ends the loop.
    while (read_fd_ >= 0 && ::read(read_fd_, buffer, sizeof buffer) > 0) {
    }
}

}  // namespace tarvenix::platform
