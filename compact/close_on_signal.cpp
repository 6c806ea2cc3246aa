#include "compact/close_on_signal.h"

#include <QWidget>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QSocketNotifier>
#include <csignal>

#include <array>
#endif

namespace tarvenix::compact {

#ifdef _WIN32

struct CloseOnSignal::State {};

CloseOnSignal::CloseOnSignal(QWidget* window) : QObject(window) {}

CloseOnSignal::~CloseOnSignal() = default;

#else

namespace {

constexpr std::array<int, 3> HANDLED_SIGNALS = {SIGTERM, SIGINT, SIGHUP};

// The handler may only write to a descriptor; the event loop reads it and closes the window.
int signal_write_fd = -1;

extern "C" void on_signal(int) {
    const int saved_errno = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signal_write_fd, &byte, 1);
    errno = saved_errno;
}

}  // namespace

struct CloseOnSignal::State {
    int fds[2] = {-1, -1};
    QSocketNotifier* notifier = nullptr;
    std::array<struct sigaction, HANDLED_SIGNALS.size()> previous{};
    bool installed = false;
};

CloseOnSignal::CloseOnSignal(QWidget* window) : QObject(window), state_(std::make_unique<State>()) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, state_->fds) != 0) {
        return;  // the window still closes normally; signals keep their default effect
    }
    ::fcntl(state_->fds[1], F_SETFL, O_NONBLOCK);
    signal_write_fd = state_->fds[1];
    state_->notifier = new QSocketNotifier(state_->fds[0], QSocketNotifier::Read, this);
    connect(state_->notifier, &QSocketNotifier::activated, this, [this, window] {
        char buffer[16];
        [[maybe_unused]] const auto got = ::read(state_->fds[0], buffer, sizeof buffer);
        window->close();
    });
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < HANDLED_SIGNALS.size(); ++i) {
        ::sigaction(HANDLED_SIGNALS[i], &action, &state_->previous[i]);
    }
    state_->installed = true;
}

CloseOnSignal::~CloseOnSignal() {
    if (state_->installed) {
        for (std::size_t i = 0; i < HANDLED_SIGNALS.size(); ++i) {
            ::sigaction(HANDLED_SIGNALS[i], &state_->previous[i], nullptr);
        }
        signal_write_fd = -1;
    }
    delete state_->notifier;
    for (const int fd : state_->fds) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

#endif

}  // namespace tarvenix::compact
