/*
 * Decides which remote hosts may be blocked in a lockdown and maintains the lists behind that
 * decision. lockdown_candidates takes counted peers and drops those that are no single address,
 * are allowlisted, or belong to this machine's network setup. Hosts are compared as exact text, so
 * both sides must be in the form canonical_remote_host gives; normalized_allowlist brings the
 * operator's entries into it.
 */
#include "network/live_network_policy.h"

#include <algorithm>

#include "network/remote_host.h"
#include "platform/ascii_text.h"

namespace tarvenix::network {

namespace {

// `host` must already be canonical; only the adapter's addresses are converted here. An address
// that has no canonical form matches nothing.
bool names_host(const std::vector<std::string>& addresses, const std::string& host) {
    return std::any_of(addresses.begin(), addresses.end(), [&host](const std::string& address) {
        const auto canonical = canonical_remote_host(address);
        return canonical && *canonical == host;
    });
}

}  // namespace

void remember_blocked_host(std::vector<std::string>& recent, const std::string& host) {
    // A host already listed keeps its place, so blocking it again doesn't make it newer. The
    // oldest entries stand in front and are the first to go.
    if (!host_in_list(recent, host)) {
        recent.push_back(host);
    }
    if (recent.size() > LIVE_NETWORK_RECENT_BLOCKS) {
        recent.erase(recent.begin(), recent.begin() + static_cast<std::ptrdiff_t>(
                                                          recent.size() - LIVE_NETWORK_RECENT_BLOCKS));
    }
}

void forget_blocked_host(std::vector<std::string>& recent, const std::string& host) {
    recent.erase(std::remove(recent.begin(), recent.end(), host), recent.end());
}

std::vector<std::string> normalized_allowlist(const std::vector<std::string>& entries) {
    // Sorted first, repeats then lie side by side; which of two equal entries stays makes no difference.
    std::vector<std::string> kept;
    kept.reserve(entries.size());
    for (const auto& entry : entries) {
        std::string host = platform::trimmed(entry);
        if (host.empty()) {
            continue;
        }
        // An entry that isn't an address stays as trimmed text, so the operator's input isn't
        // lost.
        if (const auto canonical = canonical_remote_host(host)) {
            host = *canonical;
        }
        kept.push_back(std::move(host));
    }
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    return kept;
}

// Inverse of threshold_for_index for 2, 3 and 4. Any other value falls back to the first choice: 7
// gives index 0, which reads back as 2.
int threshold_index(int threshold) {
    return threshold == 3 ? 1 : threshold == 4 ? 2 : 0;
}

int threshold_for_index(int index) {
    return index == 1 ? 3 : index == 2 ? 4 : 2;
}

// The first match decides the text: a router that is both gateway and DNS server of an adapter is
// reported as gateway.
std::optional<std::string> protected_host_reason(const std::string& host,
                                                 const std::vector<platform::NetworkAdapter>& adapters) {
    for (const auto& adapter : adapters) {
        if (names_host(adapter.ipv4, host) || names_host(adapter.ipv6, host)) {
            return "it is an address of this machine (" + adapter.name + ")";
        }
        if (names_host(adapter.gateways, host)) {
            return "it is a default gateway of this machine (" + adapter.name + ")";
        }
        if (names_host(adapter.dns_servers, host)) {
            return "it is a DNS server of this machine (" + adapter.name + ")";
        }
    }
    return std::nullopt;
}

std::vector<LockdownCandidate> lockdown_candidates(const std::vector<std::pair<std::string, int>>& peers,
                                                   const std::vector<std::string>& allowlist,
                                                   const std::vector<platform::NetworkAdapter>& adapters) {
    std::vector<LockdownCandidate> candidates;
    // The limit applies to the peers examined, not to those accepted, so a skipped peer isn't
    // replaced by one further down the list.
    const std::size_t considered = std::min(peers.size(), LOCKDOWN_CANDIDATES);
    for (std::size_t i = 0; i < considered; ++i) {
        const auto host = canonical_remote_host(peers[i].first);
        if (!host || host_in_list(allowlist, *host) || protected_host_reason(*host, adapters)) {
            continue;
        }
        // Two peer texts can share one canonical form; the first keeps its place and count, and
        // the later count is not added.
        const bool repeated = std::any_of(candidates.begin(), candidates.end(),
                                          [&host](const LockdownCandidate& c) { return c.host == *host; });
        if (!repeated) {
            candidates.push_back({*host, peers[i].second});
        }
    }
    return candidates;
}

bool host_in_list(const std::vector<std::string>& list, std::string_view host) {
    return std::find(list.begin(), list.end(), host) != list.end();
}

}  // namespace tarvenix::network
