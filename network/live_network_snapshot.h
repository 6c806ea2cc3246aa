#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "network/connection_table.h"
#include "network/firewall_rules.h"
#include "network/live_network_policy.h"
#include "network/network_risk.h"
#include "platform/connection_list.h"
#include "platform/network_adapters.h"
#include "platform/system_facilities.h"

namespace tarvenix::network {

// What the auto-block policy allowed when the snapshot was asked for (values, so a snapshot taken off the
// GUI thread reads nothing the window may change meanwhile).
struct AutoBlockPolicy {
    bool enabled = false;
    int threshold = 2;
    bool admin = false;
    std::vector<std::string> allowlist;
    // Hosts known to be blocked by Tarvenix rules now (canonical form).
    std::set<std::string> blocked;
    CriticalHits hits;
};

// The automatic block a critical snapshot led to. `host` is empty when the snapshot named no countable
// host (then nothing was counted).
struct AutoBlockOutcome {
    enum class Kind { none, skipped, blocked, failed };
    Kind kind = Kind::none;
    std::string host;
    int hits = 0;         // the host's count with this snapshot
    std::string payload;  // skipped: the reason; blocked: the rule; failed: the message
};

struct LiveNetworkSnapshot {
    std::vector<ConnectionRow> rows;  // display order
    NetworkRiskSummary summary;
    AutoBlockOutcome auto_block;
};

// One snapshot: the connection rows (the system's list, or "netstat -n" when it cannot give one), ranked
// and scored against `previous_total`; on a critical snapshot, the top host's hit and, when the policy
// says so, its firewall block. May take the netstat limit plus the firewall limit: never on the GUI thread.
LiveNetworkSnapshot take_live_network_snapshot(const platform::ConnectionList& connections,
                                               const platform::SystemFacilities& system,
                                               const platform::NetworkAdapterSource& adapters,
                                               std::optional<long long> previous_total,
                                               const AutoBlockPolicy& policy);

// The auto-block step of a scored snapshot: the hit it counts and, by the policy, the firewall block.
AutoBlockOutcome decide_auto_block(const NetworkRiskSummary& summary, const AutoBlockPolicy& policy,
                                   const platform::NetworkAdapterSource& adapters);

}  // namespace tarvenix::network
