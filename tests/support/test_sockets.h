#pragma once

// BSD sockets or Winsock behind one small vocabulary, for the tests' loopback servers and listeners: a
// socket is held as SocketHandle, closed with close_socket, waited on with poll_sockets, and its last
// error read with last_socket_error. On Windows start_sockets starts Winsock once for the process.

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#endif

#include <chrono>

namespace tarvenix::test {

#ifdef _WIN32
using SocketHandle = SOCKET;
inline const SocketHandle NO_SOCKET = INVALID_SOCKET;

inline void start_sockets() {
    static const bool started = [] {
        WSADATA data{};
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
}
inline void close_socket(SocketHandle socket) {
    ::closesocket(socket);
}
inline int last_socket_error() {
    return ::WSAGetLastError();
}
// Whether a non-blocking connect is still under way.
inline bool connect_in_progress(int error) {
    return error == WSAEWOULDBLOCK || error == WSAEINPROGRESS;
}
inline void set_non_blocking(SocketHandle socket) {
    u_long on = 1;
    ::ioctlsocket(socket, FIONBIO, &on);
}
inline int poll_sockets(pollfd* sockets, unsigned count, int wait_ms) {
    return ::WSAPoll(sockets, count, wait_ms);
}
// Receive and send time-outs: milliseconds in a DWORD on Windows.
inline void set_socket_timeouts(SocketHandle socket, std::chrono::milliseconds limit) {
    const DWORD ms = static_cast<DWORD>(limit.count());
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
    ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
}
#else
using SocketHandle = int;
inline constexpr SocketHandle NO_SOCKET = -1;

inline void start_sockets() {}
inline void close_socket(SocketHandle socket) {
    ::close(socket);
}
inline int last_socket_error() {
    return errno;
}
inline bool connect_in_progress(int error) {
    return error == EINPROGRESS;
}
inline void set_non_blocking(SocketHandle socket) {
    ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK);
}
inline int poll_sockets(pollfd* sockets, unsigned count, int wait_ms) {
    return ::poll(sockets, count, wait_ms);
}
inline void set_socket_timeouts(SocketHandle socket, std::chrono::milliseconds limit) {
    timeval value{static_cast<time_t>(limit.count() / 1000),
                  static_cast<suseconds_t>(limit.count() % 1000 * 1000)};
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value);
    ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &value, sizeof value);
}
#endif

// A new TCP socket that child processes do not inherit.
inline SocketHandle tcp_socket() {
    start_sockets();
#ifdef _WIN32
    return ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
#else
    return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
#endif
}

}  // namespace tarvenix::test
