#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/network_adapters.h"

namespace tarvenix::network {

// The recent list of blocked hosts keeps the last this many, oldest first.
inline constexpr std::size_t LIVE_NETWORK_RECENT_BLOCKS = 20;
// The trusted list holds at most this many hosts: a settings file's list is read up to here, and no host
// is trusted beyond it.
inline constexpr std::size_t LIVE_NETWORK_MAX_TRUSTED_HOSTS = 10000;
// The emergency lockdown looks at this many of the busiest peers.
inline constexpr std::size_t LOCKDOWN_CANDIDATES = 6;

// Appends `host` unless present, then drops the oldest entries beyond LIVE_NETWORK_RECENT_BLOCKS.
void remember_blocked_host(std::vector<std::string>& recent, const std::string& host);
void forget_blocked_host(std::vector<std::string>& recent, const std::string& host);

// The trusted list as kept: each entry trimmed, in its canonical address form where it is an address,
// empty entries and repeats dropped, sorted.
std::vector<std::string> normalized_allowlist(const std::vector<std::string>& entries);

// The threshold box's value for a threshold (2, 3 or 4; anything else counts as 2) and back.
int threshold_index(int threshold);
int threshold_for_index(int index);

// Why blocking this canonical host would cut the machine off its own network, or nothing: it is one of
// the adapters' own addresses, default gateways or DNS servers.
std::optional<std::string> protected_host_reason(const std::string& host,
                                                 const std::vector<platform::NetworkAdapter>& adapters);

struct LockdownCandidate {
    std::string host;  // canonical address
    int count = 0;
};

// The busiest peers an emergency lockdown may block: of the first LOCKDOWN_CANDIDATES pairs of `peers`,
// those naming one remote unicast address that is neither trusted nor one the machine needs.
std::vector<LockdownCandidate> lockdown_candidates(const std::vector<std::pair<std::string, int>>& peers,
                                                   const std::vector<std::string>& allowlist,
                                                   const std::vector<platform::NetworkAdapter>& adapters);

bool host_in_list(const std::vector<std::string>& list, std::string_view host);

// Critical detections per host, for as long as the program runs.
class CriticalHits {
public:
    // Adds one detection and gives the new count.
    int add(const std::string& host) { return ++hits_[host]; }
    int count(const std::string& host) const {
        const auto found = hits_.find(host);
        return found == hits_.end() ? 0 : found->second;
    }
    void reset(const std::string& host) { hits_[host] = 0; }

private:
    std::map<std::string, int> hits_;
};

}  // namespace tarvenix::network
