#include "loopback_listeners.h"

#include <stdexcept>
#include <string>
#include <system_error>

#include "support/test_sockets.h"

namespace tarvenix::test {

namespace {

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

[[noreturn]] void fail(const char* what) {
    throw std::system_error(last_socket_error(), std::system_category(), what);
}

// Whether a non-blocking connection to `port` completes within `wait_ms`; the socket is kept in `kept`.
bool connects(std::uint16_t port, int wait_ms, std::vector<std::intptr_t>& kept) {
    const SocketHandle fd = tcp_socket();
    if (fd == NO_SOCKET) {
        fail("socket");
    }
    kept.push_back(static_cast<std::intptr_t>(fd));
    set_non_blocking(fd);
    const sockaddr_in address = loopback(port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        return true;
    }
    if (!connect_in_progress(last_socket_error())) {
        fail("connect");
    }
    pollfd watched{fd, POLLOUT, 0};
    if (poll_sockets(&watched, 1, wait_ms) <= 0) {
        return false;
    }
    int error = 0;
    socklen_t size = sizeof error;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size);
    return error == 0;
}

}  // namespace

LoopbackPort::LoopbackPort(Behaviour behaviour) {
    const SocketHandle listener = tcp_socket();
    if (listener == NO_SOCKET) {
        fail("socket");
    }
    listener_ = static_cast<std::intptr_t>(listener);
    const sockaddr_in address = loopback(0);
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        fail("bind");
    }
    sockaddr_in bound{};
    socklen_t size = sizeof bound;
    if (::getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &size) != 0) {
        fail("getsockname");
    }
    port_ = ntohs(bound.sin_port);
    if (behaviour == Behaviour::refusing) {
        return;
    }
    if (::listen(listener, behaviour == Behaviour::accepting ? 16 : 0) != 0) {
        fail("listen");
    }
    if (behaviour == Behaviour::never_answers) {
        // Connections nobody accepts fill the queue; once one goes unanswered, every later one does too.
        for (int attempt = 0;; ++attempt) {
            if (attempt == 64) {
                throw std::runtime_error("the listener's backlog never filled");
            }
            if (!connects(port_, 200, fillers_)) {
                break;
            }
        }
    }
}

LoopbackPort::~LoopbackPort() {
    for (const std::intptr_t fd : fillers_) {
        close_socket(static_cast<SocketHandle>(fd));
    }
    if (listener_ != -1) {
        close_socket(static_cast<SocketHandle>(listener_));
    }
}

}  // namespace tarvenix::test
