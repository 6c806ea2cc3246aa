#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tarvenix::platform {

// Real TCP connections over the loopback interface, for the tests and the benchmark of the connection
// list: one listener and `count` connected pairs, all closed when the object goes.
class LoopbackConnections {
public:
    struct Pair {
        std::uint16_t client_port;  // the connecting end's local port
        std::uint16_t server_port;  // the listener's port (the accepted end's local port)
    };

    // Throws std::system_error when a socket cannot be made (for example the open-file limit).
    static LoopbackConnections open(std::size_t count, bool ipv6 = false);

    LoopbackConnections(LoopbackConnections&&) noexcept;
    LoopbackConnections& operator=(LoopbackConnections&&) noexcept;
    ~LoopbackConnections();

    const std::vector<Pair>& pairs() const;

private:
    struct Impl;
    explicit LoopbackConnections(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Raises this process's soft limit of open files as far as the hard limit allows and gives the new soft
// limit (Windows has no such limit for sockets: a large number).
std::size_t raise_open_file_limit();

}  // namespace tarvenix::platform
