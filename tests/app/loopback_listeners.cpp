#include "loopback_listeners.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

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
    throw std::system_error(errno, std::generic_category(), what);
}

// Whether a non-blocking connection to `port` completes within `wait_ms`; the socket is kept in `kept`.
bool connects(std::uint16_t port, int wait_ms, std::vector<int>& kept) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        fail("socket");
    }
    kept.push_back(fd);
    const sockaddr_in address = loopback(port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        return true;
    }
    if (errno != EINPROGRESS) {
        fail("connect");
    }
    pollfd watched{fd, POLLOUT, 0};
    if (::poll(&watched, 1, wait_ms) <= 0) {
        return false;
    }
    int error = 0;
    socklen_t size = sizeof error;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
    return error == 0;
}

}  // namespace

LoopbackPort::LoopbackPort(Behaviour behaviour) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) {
        fail("socket");
    }
    const sockaddr_in address = loopback(0);
    if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        fail("bind");
    }
    sockaddr_in bound{};
    socklen_t size = sizeof bound;
    if (::getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &size) != 0) {
        fail("getsockname");
    }
    port_ = ntohs(bound.sin_port);
    if (behaviour == Behaviour::refusing) {
        return;
    }
    if (::listen(listener_, behaviour == Behaviour::accepting ? 16 : 0) != 0) {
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
    for (const int fd : fillers_) {
        ::close(fd);
    }
    if (listener_ >= 0) {
        ::close(listener_);
    }
}

}  // namespace tarvenix::test
