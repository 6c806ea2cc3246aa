/*
 * Opens TCP connections from this process to itself over the loopback address and records the
 * ports of both ends. LoopbackConnections::open starts Winsock, listens on a port the system
 * picks, then connects clients and accepts them in batches. Impl owns the sockets and the Winsock
 * start, so an exception halfway through releases what was opened so far, and a finished object
 * keeps the connections up until it is destroyed.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <system_error>

#include "platform/loopback_connections.h"

namespace tarvenix::platform {

namespace {

[[noreturn]] void fail(const char* what) {
    throw std::system_error(::WSAGetLastError(), std::system_category(), what);
}

// Reads back the port the system gave a bound or connected socket, converted to host byte order.
std::uint16_t local_port(SOCKET s) {
    sockaddr_storage address{};
    int size = sizeof address;
    if (::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        fail("getsockname");
    }
    const auto port = address.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                                                    : reinterpret_cast<sockaddr_in*>(&address)->sin_port;
    return ntohs(port);
}

}  // namespace

struct LoopbackConnections::Impl {
    bool started = false;
    std::vector<SOCKET> sockets;
    std::vector<Pair> pairs;
    // The sockets are closed while Winsock is still started; WSACleanup must balance a WSAStartup
    // that succeeded.
    ~Impl() {
        for (const SOCKET s : sockets) {
            ::closesocket(s);
        }
        if (started) {
            ::WSACleanup();
        }
    }
    SOCKET add(SOCKET s, const char* what) {
        if (s == INVALID_SOCKET) {
            fail(what);
        }
        sockets.push_back(s);
        return s;
    }
};

LoopbackConnections::LoopbackConnections(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
LoopbackConnections::LoopbackConnections(LoopbackConnections&&) noexcept = default;
LoopbackConnections& LoopbackConnections::operator=(LoopbackConnections&&) noexcept = default;
LoopbackConnections::~LoopbackConnections() = default;

const std::vector<LoopbackConnections::Pair>& LoopbackConnections::pairs() const {
    return impl_->pairs;
}

LoopbackConnections LoopbackConnections::open(std::size_t count, bool ipv6) {
    auto impl = std::make_unique<Impl>();
    WSADATA data;
    // WSAStartup returns its error directly; WSAGetLastError, which fail uses, cannot be relied on
    // before it has succeeded.
    if (const int error = ::WSAStartup(MAKEWORD(2, 2), &data); error != 0) {
        throw std::system_error(error, std::system_category(), "WSAStartup");
    }
    impl->started = true;
    const int family = ipv6 ? AF_INET6 : AF_INET;
    // The zeroed port asks bind for a free one; the real number is written in below before the
    // clients connect.
    sockaddr_storage address{};
    int size;
    if (ipv6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
        in6->sin6_family = AF_INET6;
        in6->sin6_addr = in6addr_loopback;
        size = sizeof *in6;
    } else {
        auto* in4 = reinterpret_cast<sockaddr_in*>(&address);
        in4->sin_family = AF_INET;
        in4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        size = sizeof *in4;
    }
    const SOCKET listener = impl->add(::socket(family, SOCK_STREAM, IPPROTO_TCP), "socket");
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listener, SOMAXCONN) != 0) {
        fail("listen");
    }
    const std::uint16_t server_port = local_port(listener);
    if (ipv6) {
        reinterpret_cast<sockaddr_in6*>(&address)->sin6_port = htons(server_port);
    } else {
        reinterpret_cast<sockaddr_in*>(&address)->sin_port = htons(server_port);
    }
    // connect completes once the listener has queued the connection, so one thread can connect a
    // batch first and accept it afterwards. The batch size bounds that queue: a count of 150 runs
    // as 64, 64 and 22.
    constexpr std::size_t BATCH = 64;
    for (std::size_t done = 0; done < count;) {
        const std::size_t batch = std::min(BATCH, count - done);
        for (std::size_t i = 0; i < batch; ++i) {
            const SOCKET client = impl->add(::socket(family, SOCK_STREAM, IPPROTO_TCP), "socket");
            if (::connect(client, reinterpret_cast<sockaddr*>(&address), size) != 0) {
                fail("connect");
            }
            impl->pairs.push_back({local_port(client), server_port});
        }
        for (std::size_t i = 0; i < batch; ++i) {
            impl->add(::accept(listener, nullptr, nullptr), "accept");
        }
        done += batch;
    }
    return LoopbackConnections(std::move(impl));
}

// Changes nothing on this platform and reports a fixed figure, 1 shifted left by 20, which is
// 1048576.
std::size_t raise_open_file_limit() {
    return static_cast<std::size_t>(1) << 20;
}

}  // namespace tarvenix::platform
