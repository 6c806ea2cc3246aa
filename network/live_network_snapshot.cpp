/*
 * Turns a connection list into one scored snapshot and carries out the automatic firewall block it
 * may call for. Rows are parsed and ranked, the ranked rows are scored, and the top host of that
 * score goes through the block policy. The policy is only read here, so the new hit count leaves
 * through the outcome and counts next time only if the caller records it.
 */
#include "network/live_network_snapshot.h"

#include "network/connection_source.h"
#include "network/remote_host.h"

namespace tarvenix::network {

AutoBlockOutcome decide_auto_block(const NetworkRiskSummary& summary, const AutoBlockPolicy& policy,
                                   const platform::NetworkAdapterSource& adapters) {
    AutoBlockOutcome outcome;
    if (summary.severity != "Critical") {
        return outcome;
    }
    // One host form throughout: the placeholder "-" and anything but one remote unicast address is no host.
    const auto canonical = canonical_remote_host(summary.top_remote_host);
    if (!canonical || !is_public_remote_host(*canonical)) {
        return outcome;
    }
    // The count, the trusted list and the blocked set are all looked up by this canonical text, so
    // one address keeps one count.
    outcome.host = *canonical;
    outcome.hits = policy.hits.count(outcome.host) + 1;
    // The stored count leaves out this snapshot: with 1 stored and a threshold of 2, hits is 2 and
    // the check passes. Host and hits are already set, so returning here still reports the
    // detection.
    if (!policy.enabled || host_in_list(policy.allowlist, outcome.host) || outcome.hits < policy.threshold) {
        return outcome;
    }
    // A host that stays the top host after its block (its SYN_SENT attempts keep showing) is not blocked
    // again at every threshold: the rules are there already.
    std::optional<std::string> reason;
    // Testing the known blocks first spares a query of the adapters.
    if (policy.blocked.count(outcome.host) > 0) {
        reason = "it is already blocked by a Tarvenix firewall rule";
    } else {
        reason = protected_host_reason(outcome.host, adapters.adapters());
    }
    if (reason) {
        outcome.kind = AutoBlockOutcome::Kind::skipped;
        outcome.payload = *reason;
        return outcome;
    }
    const FirewallResult result = policy.admin
                                      ? create_firewall_block_rule_for_host(outcome.host)
                                      : FirewallResult(false, "Administrator rights required for auto-block");
    outcome.kind = result.first ? AutoBlockOutcome::Kind::blocked : AutoBlockOutcome::Kind::failed;
    outcome.payload = result.second;
    return outcome;
}

LiveNetworkSnapshot take_live_network_snapshot(const platform::ConnectionList& connections,
                                               const platform::SystemFacilities& system,
                                               const platform::NetworkAdapterSource& adapters,
                                               std::optional<long long> previous_total,
                                               const AutoBlockPolicy& policy) {
    LiveNetworkSnapshot snapshot;
    snapshot.rows = rank_live_network_rows(parse_netstat_connections(connections, system));
    snapshot.summary = summarize_network_risk(snapshot.rows, previous_total);
    snapshot.auto_block = decide_auto_block(snapshot.summary, policy, adapters);
    return snapshot;
}

}  // namespace tarvenix::network
