/*
 * Pins the exact text of the firewall scripts, the rule names put into them and the grouping of
 * what the listing prints. A host becomes a rule name, the name is quoted into a create or remove
 * script, and the listing's JSON goes through parse_powershell_json into
 * blocked_hosts_from_records. No shell is started, so a change of wording shows up here as a plain
 * text difference. The scripts depend on one naming scheme: a common prefix, and the suffix
 * -Outbound for the second rule of a pair.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "network/firewall_rules.h"
#include "systools/powershell_runner.h"

namespace tarvenix::network {
namespace {

// Letters, digits, dot, colon, underscore and dash are kept, and a run of anything else becomes
// one dash. In "a-/b" the dash is kept and the slash adds its own, giving "a--b". Dashes at both
// ends are then cut, so "[fe80::1]" loses its brackets without a trace. The two bytes of é and the
// blank after it form one run.
TEST(FirewallRuleName, RunsOfOtherCharactersBecomeOneDash) {
    const struct {
        std::string host;
        std::string name;
    } cases[] = {
        {"203.0.113.9", "Tarvenix-Block-203.0.113.9"},
        {"fe80::1", "Tarvenix-Block-fe80::1"},
        {"[fe80::1]", "Tarvenix-Block-fe80::1"},
        {"a b//c", "Tarvenix-Block-a-b-c"},
        {"a-/b", "Tarvenix-Block-a--b"},
        {"--x_y--", "Tarvenix-Block-x_y"},
        {"caf\xC3\xA9 bar", "Tarvenix-Block-caf-bar"},
        {"", "Tarvenix-Block-"},
        {"*", "Tarvenix-Block-"},
        {"' ; $(x)", "Tarvenix-Block-x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(firewall_rule_name_for_host(c.host), c.name) << c.host;
    }
}

TEST(FirewallScripts, CreateIsTheFixedOneLineScript) {
    // The apostrophe is doubled, which is how a single-quoted PowerShell literal holds one. Both
    // old rules are deleted before the new pair is added, so blocking again replaces rules instead
    // of piling them up. Stop ends the script when a New-NetFirewallRule fails, while
    // SilentlyContinue exempts the lookups and deletions.
    EXPECT_EQ(
        firewall_create_script("Tarvenix-Block-it's", "203.0.113.9"),
        "$ErrorActionPreference = 'Stop'; "
        "$ruleName = 'Tarvenix-Block-it''s'; "
        "$remote = '203.0.113.9'; "
        "Get-NetFirewallRule -DisplayName $ruleName -ErrorAction SilentlyContinue | Remove-NetFirewallRule "
        "-ErrorAction SilentlyContinue; "
        "Get-NetFirewallRule -DisplayName ($ruleName + '-Outbound') -ErrorAction SilentlyContinue | "
        "Remove-NetFirewallRule -ErrorAction SilentlyContinue; "
        "New-NetFirewallRule -DisplayName $ruleName -Direction Inbound -Action Block -RemoteAddress $remote "
        "-Profile Any -Group 'Tarvenix' | Out-Null; "
        "New-NetFirewallRule -DisplayName ($ruleName + '-Outbound') -Direction Outbound -Action Block "
        "-RemoteAddress $remote -Profile Any -Group 'Tarvenix' | Out-Null; "
        "Write-Output 'ok';");
}

TEST(FirewallScripts, RemoveAndRemoveAllAreTheFixedOneLineScripts) {
    // The outbound name is put together by the shell from $ruleName, so the value is quoted just
    // once and both lookups follow it.
    EXPECT_EQ(
        firewall_remove_script("Tarvenix-Block-fe80::1"),
        "$ErrorActionPreference = 'Stop'; "
        "$ruleName = 'Tarvenix-Block-fe80::1'; "
        "Get-NetFirewallRule -DisplayName $ruleName -ErrorAction SilentlyContinue | Remove-NetFirewallRule "
        "-ErrorAction SilentlyContinue; "
        "Get-NetFirewallRule -DisplayName ($ruleName + '-Outbound') -ErrorAction SilentlyContinue | "
        "Remove-NetFirewallRule -ErrorAction SilentlyContinue; "
        "Write-Output 'ok';");
    // Two passes, by group and by name pattern, so a rule carrying either mark is removed. After
    // the first pass the second may find nothing, which SilentlyContinue allows.
    EXPECT_EQ(firewall_remove_all_script(),
              "$ErrorActionPreference = 'Stop'; "
              "Get-NetFirewallRule -Group 'Tarvenix' -ErrorAction SilentlyContinue | Remove-NetFirewallRule "
              "-ErrorAction SilentlyContinue; "
              "Get-NetFirewallRule -DisplayName 'Tarvenix-Block-*' -ErrorAction SilentlyContinue | "
              "Remove-NetFirewallRule -ErrorAction SilentlyContinue; "
              "Write-Output 'ok';");
}

TEST(FirewallScripts, ListingIsTheFixedMultiLineScript) {
    // A rule can hold several remote addresses; they are joined with ", " into one text, and the
    // grouping splits that text again. ConvertTo-Json prints a single row as a bare object, not as
    // an array of one.
    EXPECT_EQ(firewall_list_script(),
              "\n"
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
              "-join ', ') } else { '' }\n"
              "    }\n"
              "}\n"
              "$rows | ConvertTo-Json -Compress\n");
}

TEST(BlockedHosts, RecordsGroupByHostSortedCaseBlind) {
    const auto records = systools::parse_powershell_json(
        "[{\"DisplayName\":\"Tarvenix-Block-fe80::B\",\"Direction\":1,\"Action\":4,\"Enabled\":1,\"Profile\":"
        "0,"
        "\"RemoteAddress\":\"FE80::B\"},"
        "{\"DisplayName\":\"Tarvenix-Block-2.2.2.2\",\"Direction\":\"Inbound\",\"Action\":\"Block\","
        "\"Enabled\":true,\"Profile\":\"Any\",\"RemoteAddress\":\" 2.2.2.2 , 3.3.3.3\"},"
        "{\"DisplayName\":\"Tarvenix-Block-2.2.2.2-Outbound\",\"Direction\":\"Outbound\",\"Action\":"
        "\"Allow\","
        "\"Enabled\":false,\"Profile\":\"Domain\",\"RemoteAddress\":\"2.2.2.2\"},"
        "{\"DisplayName\":\"Tarvenix-Block-2.2.2.2-Outbound\",\"Direction\":\"Outbound\",\"RemoteAddress\":"
        "\"2.2.2.2\"},"
        "{\"DisplayName\":\"Tarvenix-Block-empty\",\"Direction\":1,\"RemoteAddress\":\"\"},"
        "{\"DisplayName\":\"Tarvenix-Block-comma\",\"Direction\":1,\"RemoteAddress\":\" , 4.4.4.4\"},"
        "{\"DisplayName\":\"Tarvenix-Block-a\",\"Direction\":1,\"RemoteAddress\":\"a.example\"}]");
    // Action, enabled and profile come from the first rule of a host, so Block stays despite the
    // later Allow. Directions and names are listed once each, although the outbound rule appears
    // twice. A JSON true reads "True", and missing fields are empty. Ignoring case puts a.example
    // before FE80::B, where byte order would reverse them.
    const std::vector<BlockedHostRecord> expected = {
        {"2.2.2.2", "Inbound, Outbound", "Block", "True", "Any",
         "Tarvenix-Block-2.2.2.2\nTarvenix-Block-2.2.2.2-Outbound"},
        {"a.example", "1", "", "", "", "Tarvenix-Block-a"},
        {"FE80::B", "1", "4", "1", "0", "Tarvenix-Block-fe80::B"},
    };
    EXPECT_EQ(blocked_hosts_from_records(records), expected);
    EXPECT_TRUE(blocked_hosts_from_records({}).empty());
}

}  // namespace
}  // namespace tarvenix::network
