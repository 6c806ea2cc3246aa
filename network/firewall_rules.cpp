/*
 * Blocks and unblocks remote hosts in Windows Firewall by building PowerShell scripts and running
 * them, and turns the listing of the program's rules into one record per host. Each block is a
 * pair of rules, inbound and outbound, tied to the host only through a display name derived from
 * it. Creation and removal must therefore derive the same name, which is why both go through
 * canonical_remote_host and firewall_rule_name_for_host. Changes run through run_change, which
 * reduces every outcome to a success flag and a text; the listing goes through the JSON runner and
 * is grouped here.
 */
#include "network/firewall_rules.h"

#include <algorithm>

#include "network/connection_table.h"
#include "network/remote_host.h"
#include "platform/ascii_text.h"

namespace tarvenix::network {

namespace {

using systools::powershell_literal;

// Expects $ruleName to be set earlier in the same script. The lookup is silenced for itself, so a
// missing rule doesn't stop a script whose general setting is 'Stop'.
constexpr std::string_view REMOVE_INBOUND =
    "Get-NetFirewallRule -DisplayName $ruleName -ErrorAction SilentlyContinue | Remove-NetFirewallRule "
    "-ErrorAction SilentlyContinue";
// The '-Outbound' suffix must match the one used in firewall_create_script, or old outbound rules
// would no longer be found. The inbound lookup asks for the exact name and doesn't cover this
// rule.
constexpr std::string_view REMOVE_OUTBOUND =
    "Get-NetFirewallRule -DisplayName ($ruleName + '-Outbound') -ErrorAction SilentlyContinue | "
    "Remove-NetFirewallRule -ErrorAction SilentlyContinue";

bool allowed_in_rule_name(char c) {
    // Each byte of a multi-byte UTF-8 character fails these tests, so such a character counts as
    // disallowed. "*" is refused too, which matters because -DisplayName takes wildcards.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == ':' || c == '-';
}

// Statements joined by "; ", the last one followed by ";".
std::string one_line(const std::vector<std::string>& statements) {
    std::string script;
    for (std::size_t i = 0; i < statements.size(); ++i) {
        script += statements[i];
        script += i + 1 < statements.size() ? "; " : ";";
    }
    return script;
}

FirewallResult run_change(const std::string& script, std::chrono::seconds limit, const std::string& payload,
                          const char* fallback) {
    const auto run = systools::run_powershell(script, limit);
    // A run that didn't finish has no exit code to judge, so the runner's own error text is passed
    // on.
    if (run.outcome != platform::TimedRun::Outcome::finished) {
        return {false, run.error};
    }
    if (run.exit_code != 0) {
        // The first text that isn't blank wins: error output, then normal output, then the
        // caller's fallback, so a failure still carries a message when the shell printed nothing.
        std::string message = platform::trimmed(run.error_output);
        if (message.empty()) {
            message = platform::trimmed(run.output);
        }
        if (message.empty()) {
            message = fallback;
        }
        return {false, message};
    }
    return {true, payload};
}

void add_distinct(std::vector<std::string>& values, std::string value) {
    // A linear search instead of a set keeps the values in the order met, which the joined texts
    // show.
    if (!value.empty() && std::find(values.begin(), values.end(), value) == values.end()) {
        values.push_back(std::move(value));
    }
}

}  // namespace

// Examples: "fe80::1%12" gives "Tarvenix-Block-fe80::1-12", and "%%" gives the bare prefix. A "-"
// of the host itself is an allowed character and ends a run, so "a-%b" becomes "a--b".
std::string firewall_rule_name_for_host(std::string_view host) {
    std::string name;
    bool in_run = false;
    for (const char c : host) {
        if (allowed_in_rule_name(c)) {
            name += c;
            in_run = false;
        } else if (!in_run) {
            name += '-';
            in_run = true;
        }
    }
    const std::size_t first = name.find_first_not_of('-');
    // When only "-" or nothing is left, `first` is npos and the name becomes empty; otherwise a
    // last character other than "-" surely exists and the length is valid.
    name = first == std::string::npos ? std::string()
                                      : name.substr(first, name.find_last_not_of('-') - first + 1);
    return std::string(FIREWALL_RULE_PREFIX) + name;
}

std::string firewall_create_script(std::string_view rule_name, std::string_view remote) {
    const std::string group = powershell_literal(FIREWALL_RULE_GROUP);
    // The removals come before the creations because Windows Firewall accepts several rules with
    // one display name; blocking a host twice would otherwise leave two pairs. With 'Stop' set, a
    // failing New-NetFirewallRule ends the script before 'ok' is written.
    return one_line({
        "$ErrorActionPreference = 'Stop'",
        "$ruleName = " + powershell_literal(rule_name),
        "$remote = " + powershell_literal(remote),
        std::string(REMOVE_INBOUND),
        std::string(REMOVE_OUTBOUND),
        "New-NetFirewallRule -DisplayName $ruleName -Direction Inbound -Action Block -RemoteAddress $remote "
        "-Profile Any -Group " +
            group + " | Out-Null",
        "New-NetFirewallRule -DisplayName ($ruleName + '-Outbound') -Direction Outbound -Action Block "
        "-RemoteAddress $remote -Profile Any -Group " +
            group + " | Out-Null",
        "Write-Output 'ok'",
    });
}

std::string firewall_remove_script(std::string_view rule_name) {
    return one_line({
        "$ErrorActionPreference = 'Stop'",
        "$ruleName = " + powershell_literal(rule_name),
        std::string(REMOVE_INBOUND),
        std::string(REMOVE_OUTBOUND),
        "Write-Output 'ok'",
    });
}

std::string firewall_remove_all_script() {
    // Two passes, because a rule may carry the group without the prefix or the prefix without the
    // group. The trailing "*" makes the second lookup a wildcard match.
    return one_line({
        "$ErrorActionPreference = 'Stop'",
        "Get-NetFirewallRule -Group " + powershell_literal(FIREWALL_RULE_GROUP) +
            " -ErrorAction SilentlyContinue | Remove-NetFirewallRule -ErrorAction SilentlyContinue",
        "Get-NetFirewallRule -DisplayName " + powershell_literal(std::string(FIREWALL_RULE_PREFIX) + "*") +
            " -ErrorAction SilentlyContinue | Remove-NetFirewallRule -ErrorAction SilentlyContinue",
        "Write-Output 'ok'",
    });
}

std::string firewall_list_script() {
    // The prefix is written out here, so it has to change together with FIREWALL_RULE_PREFIX. The
    // property names are the keys blocked_hosts_from_records reads, and several addresses of a
    // rule arrive as one text joined by ", ".
    return "\n"
           "$rules = Get-NetFirewallRule -DisplayName 'Tarvenix-Block-*' -ErrorAction SilentlyContinue\n"
           "$rows = foreach ($rule in $rules) {\n"
           "    $address = Get-NetFirewallAddressFilter -AssociatedNetFirewallRule $rule -ErrorAction "
           "SilentlyContinue | Select-Object -First 1\n"
           "    [PSCustomObject]@{\n"
           "        DisplayName = $rule.DisplayName\n"
           "        Direction = $rule.Direction\n"
           "        Action = $rule.Action\n"
           "        Enabled = $rule.Enabled\n"
           "        Profile = $rule.Profile\n"
           "        RemoteAddress = if ($address -and $address.RemoteAddress) { ($address.RemoteAddress "
           "-join "
           "', ') } else { '' }\n"
           "    }\n"
           "}\n"
           "$rows | ConvertTo-Json -Compress\n";
}

FirewallResult create_firewall_block_rule_for_host(std::string_view host, std::chrono::seconds limit) {
    const auto remote = canonical_remote_host(host);
    if (!remote) {
        return {false, "Only a single remote IP address can be blocked: " + std::string(host)};
    }
    // Named from the canonical form, so two spellings of one address lead to the same pair of
    // rules and the second block replaces the first.
    const std::string name = firewall_rule_name_for_host(*remote);
    return run_change(firewall_create_script(name, *remote), limit, name,
                      "Windows Firewall rule creation failed.");
}

FirewallResult remove_firewall_block_rule_for_host(std::string_view host, std::chrono::seconds limit) {
    // An address names its rules by its canonical form, as creation did; any other text (rules of older
    // versions, hosts as the listing shows them) by the text itself.
    const auto canonical = canonical_remote_host(host);
    const std::string name = firewall_rule_name_for_host(canonical ? std::string_view(*canonical) : host);
    // Happens when the host has no character a rule name may keep, such as an empty text.
    if (name == FIREWALL_RULE_PREFIX) {
        return {false, "No firewall rule name can be made from the host: " + std::string(host)};
    }
    return run_change(firewall_remove_script(name), limit, name, "Windows Firewall rule removal failed.");
}

FirewallResult remove_all_firewall_block_rules(std::chrono::seconds limit) {
    return run_change(firewall_remove_all_script(), limit, std::string(FIREWALL_RULE_PREFIX) + "*",
                      "Windows Firewall rule removal failed.");
}

// Merges the rules of one host, normally its inbound and outbound rule, into one record. Action,
// enabled and profile come from the first rule met; later rules add only their direction and name.
std::vector<BlockedHostRecord> blocked_hosts_from_records(
    const std::vector<systools::PowerShellRecord>& records) {
    struct Gathered {
        BlockedHostRecord record;
        std::vector<std::string> directions;
        std::vector<std::string> rules;
    };
    std::vector<Gathered> hosts;
    for (const auto& record : records) {
        const std::string remote = platform::trimmed(record.text("RemoteAddress"));
        if (remote.empty()) {
            continue;
        }
        const std::string host = platform::trimmed(remote.substr(0, remote.find(',')));
        if (host.empty()) {
            continue;
        }
        auto it =
            std::find_if(hosts.begin(), hosts.end(), [&](const auto& h) { return h.record.host == host; });
        if (it == hosts.end()) {
            hosts.push_back(
                {{host, "", record.text("Action"), record.text("Enabled"), record.text("Profile"), ""},
                 {},
                 {}});
            // push_back may move the elements, so the iterator is taken anew before it is used
            // below.
            it = std::prev(hosts.end());
        }
        add_distinct(it->directions, platform::trimmed(record.text("Direction")));
        add_distinct(it->rules, platform::trimmed(record.text("DisplayName")));
    }
    std::vector<BlockedHostRecord> result;
    for (auto& gathered : hosts) {
        gathered.record.directions = platform::join(gathered.directions, ", ");
        gathered.record.rules = platform::join(gathered.rules, "\n");
        result.push_back(std::move(gathered.record));
    }
    // Hosts that differ only in letter case are separate records but sort as equal; the stable
    // sort leaves them in the order met.
    std::stable_sort(result.begin(), result.end(), [](const auto& a, const auto& b) {
        return platform::lower_ascii(a.host) < platform::lower_ascii(b.host);
    });
    return result;
}

std::vector<BlockedHostRecord> list_tarvex_blocked_hosts(std::chrono::seconds limit) {
    return blocked_hosts_from_records(systools::run_powershell_json(firewall_list_script(), limit));
}

}  // namespace tarvenix::network
