#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "systools/powershell_runner.h"

namespace tarvenix::network {

// Every rule the program creates has a display name beginning with this, and belongs to this group.
inline constexpr std::string_view FIREWALL_RULE_PREFIX = "Tarvenix-Block-";
inline constexpr std::string_view FIREWALL_RULE_GROUP = "Tarvenix";

inline constexpr int FIREWALL_CHANGE_TIMEOUT_S = 40;
inline constexpr int FIREWALL_LIST_TIMEOUT_S = 30;

// One host blocked by the program's rules, as listed.
struct BlockedHostRecord {
    std::string host;
    std::string directions;  // distinct directions in the order met, joined by ", "
    std::string action;
    std::string enabled;
    std::string profile;
    std::string rules;  // distinct display names in the order met, joined by line breaks

    bool operator==(const BlockedHostRecord&) const = default;
};

// (success, payload): the inbound rule's name on success, else a message for the operator.
using FirewallResult = std::pair<bool, std::string>;

// FIREWALL_RULE_PREFIX and the host with each run of characters other than ASCII letters, digits, ".",
// "_", ":" and "-" made one "-", leading and trailing "-" removed.
std::string firewall_rule_name_for_host(std::string_view host);

// The scripts, exactly as run after the runner's prelude. The name and the host enter as shell literals.
std::string firewall_create_script(std::string_view rule_name, std::string_view remote);
std::string firewall_remove_script(std::string_view rule_name);
std::string firewall_remove_all_script();
std::string firewall_list_script();

// Blocks one unicast IP address (see canonical_remote_host) in and out with a pair of named rules, after
// removing an earlier pair of the same names. A text that is not such an address gives (false, "Only a
// single remote IP address can be blocked: {host}") and nothing is started.
FirewallResult create_firewall_block_rule_for_host(
    std::string_view host, std::chrono::seconds limit = std::chrono::seconds(FIREWALL_CHANGE_TIMEOUT_S));

// Removes the host's pair of rules; a host without rules succeeds. A host that is an address is named by
// its canonical form (so "[fe80::1%12]" removes what blocking it made); a host whose rule name would be
// the bare prefix is refused unstarted.
FirewallResult remove_firewall_block_rule_for_host(
    std::string_view host, std::chrono::seconds limit = std::chrono::seconds(FIREWALL_CHANGE_TIMEOUT_S));

// Removes every rule of the program's group and every rule whose name has the prefix.
FirewallResult remove_all_firewall_block_rules(
    std::chrono::seconds limit = std::chrono::seconds(FIREWALL_CHANGE_TIMEOUT_S));

// The blocked hosts, sorted by lower-cased host. Throws systools::PowerShellError when the shell fails.
std::vector<BlockedHostRecord> list_tarvex_blocked_hosts(
    std::chrono::seconds limit = std::chrono::seconds(FIREWALL_LIST_TIMEOUT_S));

// The listing's records turned into blocked hosts (steps 2 to 5 of the listing).
std::vector<BlockedHostRecord> blocked_hosts_from_records(
    const std::vector<systools::PowerShellRecord>& records);

}  // namespace tarvenix::network
