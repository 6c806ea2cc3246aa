#pragma once

#include <cstdint>
#include <vector>

namespace tarvenix::test {

// Ports on 127.0.0.1 that behave as the internet check's targets may: each is bound for the object's life,
// so no other program can take it meanwhile.
class LoopbackPort {
public:
    enum class Behaviour {
        refusing,       // bound but not listening: a connection attempt is refused at once
        accepting,      // listening: a connection completes (nobody accepts it; the kernel's queue holds it)
        never_answers,  // listening with its backlog full: a connection attempt is never answered
    };

    explicit LoopbackPort(Behaviour behaviour);
    LoopbackPort(const LoopbackPort&) = delete;
    LoopbackPort& operator=(const LoopbackPort&) = delete;
    ~LoopbackPort();

    std::uint16_t port() const { return port_; }

private:
    std::intptr_t listener_ = -1;         // a socket descriptor or a Winsock SOCKET
    std::vector<std::intptr_t> fillers_;  // the connections that fill the backlog
    std::uint16_t port_ = 0;
};

}  // namespace tarvenix::test
