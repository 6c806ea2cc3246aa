/*
 * Builds a set of real TCP connections from this process to itself over the loopback address and
 * keeps them open as long as the object lives. One listener takes all connections; each client's
 * port is recorded with the listener's port as a pair. Impl collects every descriptor, so dropping
 * it closes them all, and a failure halfway through open does the same while the exception travels
 * up.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/loopback_connections.h"

namespace tarvenix::platform {

namespace {

[[noreturn]] void fail(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

std::uint16_t local_port(int fd) {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        fail("getsockname");
    }
    // The port lies in a family-specific structure and in network byte order, hence the cast and
    // ntohs.
    const auto port = address.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                                                    : reinterpret_cast<sockaddr_in*>(&address)->sin_port;
    return ntohs(port);
}

}  // namespace

struct LoopbackConnections::Impl {
    std::vector<int> sockets;
    std::vector<Pair> pairs;
    ~Impl() {
        for (const int fd : sockets) {
            ::close(fd);
        }
    }
    // Checks the result of the call made in the argument, whose errno is still current, and
    // records the descriptor for closing.
    int add(int fd, const char* what) {
        if (fd < 0) {
            fail(what);
        }
        sockets.push_back(fd);
        return fd;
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
    const int family = ipv6 ? AF_INET6 : AF_INET;
    sockaddr_storage address{};
    socklen_t size;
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
    const int listener = impl->add(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0), "socket");
    // The port in address is still 0, so the system picks a free one, which local_port then reads
    // back.
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(listener, 4096) != 0) {
        fail("listen");
    }
    const std::uint16_t server_port = local_port(listener);
    if (ipv6) {
        // From here on the same address serves as the clients' destination, so it needs the port
        // that was picked.
        reinterpret_cast<sockaddr_in6*>(&address)->sin6_port = htons(server_port);
    } else {
        reinterpret_cast<sockaddr_in*>(&address)->sin_port = htons(server_port);
    }
    // Connect and accept in small batches so the listener's backlog never overflows.
    constexpr std::size_t BATCH = 256;
    for (std::size_t done = 0; done < count;) {
        // A count of 600 gives batches of 256, 256 and 88; a count of 0 leaves just the listener.
        // Each connection takes two descriptors, so 600 need 1201 with the listener.
        const std::size_t batch = std::min(BATCH, count - done);
        for (std::size_t i = 0; i < batch; ++i) {
            const int client = impl->add(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0), "socket");
            // connect returns once the connection waits in the backlog, before accept is called,
            // which lets a single thread play both sides.
            if (::connect(client, reinterpret_cast<sockaddr*>(&address), size) != 0) {
                fail("connect");
            }
            // The client's port is assigned during connect, so it can be asked for only now.
            impl->pairs.push_back({local_port(client), server_port});
        }
        for (std::size_t i = 0; i < batch; ++i) {
            impl->add(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC), "accept");
        }
        done += batch;
    }
    return LoopbackConnections(std::move(impl));
}

// Raises the soft limit to the hard one, which needs no privileges, then reads it again so that
// the result is the limit in force even if the change was refused. 0 means it could not be read.
std::size_t raise_open_file_limit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return 0;
    }
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        ::getrlimit(RLIMIT_NOFILE, &limit);
    }
    return static_cast<std::size_t>(limit.rlim_cur);
}

}  // namespace tarvenix::platform
