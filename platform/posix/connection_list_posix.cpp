#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/connection_list.h"
#include "platform/posix/unique_fd.h"

namespace tarvenix::platform {

namespace {

// Used as a bit position in the mask below: (1u << 13) - 2 is 0x1FFE, bits 1 to 12, and clearing
// bit 10 (0x400) leaves 0x1BFE.
constexpr int TCP_LISTEN_STATE = 10;
// Every TCP state bit (1 .. 12, 12 being the request sockets of a handshake under way) but listening.
constexpr std::uint32_t NON_LISTENING_STATES = ((1u << 13) - 2) & ~(1u << TCP_LISTEN_STATE);

// Reads the two bytes in memory order, so the result is the same on little- and big-endian
// machines: port 443 is stored as 0x01 0xBB and gives (1 << 8) | 0xBB = 443.
std::uint16_t from_network_order(std::uint16_t value) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
    return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}

// One family's dump through sock_diag; false when the kernel does not answer it (no netlink, no tcp_diag).
bool dump_family(int fd, std::uint8_t family, std::uint32_t sequence, std::vector<SocketConnection>& rows,
                 std::vector<char>& buffer) {
    // Header and request go out as one contiguous message, and nlmsg_len counts both.
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    message.header.nlmsg_seq = sequence;
    message.request.sdiag_family = family;
    message.request.sdiag_protocol = IPPROTO_TCP;
    message.request.idiag_states = NON_LISTENING_STATES;

    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    ssize_t sent;
    do {
        sent = ::sendto(fd, &message, sizeof message, 0, reinterpret_cast<const sockaddr*>(&kernel),
                        sizeof kernel);
    } while (sent < 0 && errno == EINTR);
    if (sent != static_cast<ssize_t>(sizeof message)) {
        return false;
    }
    // The kernel's address fields have room for 16 bytes; an IPv4 address fills only the first 4.
    const std::size_t address_size = family == AF_INET ? 4 : 16;
    for (;;) {
        const ssize_t received = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (received < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // The dump's end is marked by NLMSG_DONE, so a read of nothing before it counts as
        // failure, not as a complete list.
        if (received == 0) {
            return false;
        }
        // Signed, because NLMSG_NEXT subtracts each message's aligned length and may take it below
        // zero at the end.
        int left = static_cast<int>(received);
        for (auto* header = reinterpret_cast<nlmsghdr*>(buffer.data()); NLMSG_OK(header, left);
             header = NLMSG_NEXT(header, left)) {
            // Both dumps share one socket; the sequence number keeps a leftover reply to another
            // request out of this one.
            if (header->nlmsg_seq != sequence) {
                continue;
            }
            if (header->nlmsg_type == NLMSG_DONE) {
                return true;
            }
            if (header->nlmsg_type == NLMSG_ERROR) {
                return false;
            }
            // The length is checked before NLMSG_DATA is read as an inet_diag_msg, so a short
            // record is skipped rather than read past its end.
            if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
                header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) {
                continue;
            }
            const auto* diag = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
            const std::string_view state = linux_tcp_state_name(diag->idiag_state);
            if (state.empty() || diag->idiag_family != family) {
                continue;
            }
            const auto* source = reinterpret_cast<const std::uint8_t*>(diag->id.idiag_src);
            const auto* destination = reinterpret_cast<const std::uint8_t*>(diag->id.idiag_dst);
            // The socket's interface: the zone netstat writes after a link-local address.
            const std::uint32_t scope = family == AF_INET6 ? diag->id.idiag_if : 0;
            rows.push_back(
                {"TCP",
                 endpoint_text({source, address_size}, from_network_order(diag->id.idiag_sport), scope),
                 endpoint_text({destination, address_size}, from_network_order(diag->id.idiag_dport), scope),
                 std::string(state)});
        }
    }
}

std::optional<std::vector<SocketConnection>> read_through_netlink() {
    UniqueFd fd(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (fd.get() < 0) {
        return std::nullopt;
    }
    std::vector<SocketConnection> rows;
    std::vector<char> buffer(1 << 16);
    if (!dump_family(fd.get(), AF_INET, 1, rows, buffer) ||
        !dump_family(fd.get(), AF_INET6, 2, rows, buffer)) {
        return std::nullopt;
    }
    return rows;
}

std::optional<std::string> read_small_file(const char* path) {
    UniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        return std::nullopt;
    }
    std::string text;
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (got == 0) {
            return text;
        }
        text.append(chunk, static_cast<std::size_t>(got));
    }
}

std::optional<std::vector<SocketConnection>> read_proc_files() {
    const auto v4 = read_small_file("/proc/net/tcp");
    if (!v4) {
        return std::nullopt;
    }
    auto rows = parse_proc_net_tcp(*v4, false);
    // A kernel without IPv6 has no tcp6 file; its IPv4 rows still stand.
    if (const auto v6 = read_small_file("/proc/net/tcp6")) {
        auto more = parse_proc_net_tcp(*v6, true);
        rows.insert(rows.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    return rows;
}

class SystemConnectionList : public ConnectionList {
public:
    std::optional<std::vector<SocketConnection>> tcp_connections() const override {
        if (auto rows = read_through_netlink()) {
            return rows;
        }
        return read_proc_files();
    }
};

}  // namespace

const ConnectionList& system_connection_list() {
    // Built on the first call, once even when threads race, and kept until the process ends, so
    // callers may hold the reference.
    static const SystemConnectionList list;
    return list;
}

std::optional<std::vector<SocketConnection>> read_tcp_connections(ConnectionQuery how) {
    return how == ConnectionQuery::kernel ? read_through_netlink() : read_proc_files();
}

}  // namespace tarvenix::platform
