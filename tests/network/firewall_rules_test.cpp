// Block rules end to end against the fake "powershell", which plays the firewall cmdlets from the quoted
// literals it reads in each script and keeps the rules in a file.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "network/firewall_rules.h"
#include "network/remote_host.h"
#include "support/fake_tools.h"
#include "support/hostile_inputs.h"
#include "support/powershell_fake.h"
#include "support/powershell_quotes.h"
#include "support/temp_dir.h"

namespace tarvenix::network {
namespace {

using namespace std::chrono_literals;
using systools::POWERSHELL_PRELUDE;

// Puts the fake shell's directory at the front of PATH and keeps its log and rules file in a
// temporary directory. A test either lets the fake keep rules, as set up here, or calls answer()
// to replace that with one fixed reply. gtest builds a new fixture for each test, so rules blocked
// in one are not seen by the next.
class FirewallRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so nothing is started when
        // the fake has not been built.
        ASSERT_TRUE(std::filesystem::exists(test::fake_tool_file("powershell")))
            << "build the fakebin_tools target first";
        environment.prepend_path(test::fakebin_dir());
        environment.set("FAKEBIN_LOG", log.string());
        environment.set("FAKEBIN_POWERSHELL_RULES", (dir / "rules.txt").string());
    }

    // Switches the fake from keeping rules to a fixed reply. The reply holds for each later run in
    // the test until answer() is called again, so one call can serve both a create and a remove.
    void answer(const std::string& out, const std::string& err, int code) {
        environment.unset("FAKEBIN_POWERSHELL_RULES");
        // Hex carries line breaks and bytes beyond ASCII through an environment variable
        // unchanged.
        environment.set("FAKEBIN_POWERSHELL_STDOUT_HEX", test::to_hex(out));
        environment.set("FAKEBIN_POWERSHELL_STDERR_HEX", test::to_hex(err));
        environment.set("FAKEBIN_POWERSHELL_EXIT", std::to_string(code));
    }

    std::vector<std::string> scripts() const { return test::recorded_scripts(log); }
    std::size_t runs() const { return test::powershell_runs(log); }
    // True once the log holds a line that is exactly the word injection.
    bool injected() const {
        for (const auto& line : test::read_lines(log)) {
            if (line == "injection") {
                return true;
            }
        }
        return false;
    }

    // Members are built in the order declared, and log takes its path from dir, so dir must stay
    // first.
    test::TempDir dir;
    std::filesystem::path log = dir / "fake.log";
    test::ScopedEnvironment environment;
};

TEST_F(FirewallRulesTest, BlockTwiceListRemoveIsARoundTrip) {
    EXPECT_EQ(create_firewall_block_rule_for_host("203.0.113.9"),
              FirewallResult(true, "Tarvenix-Block-203.0.113.9"));
    EXPECT_EQ(create_firewall_block_rule_for_host(" 203.0.113.9 "),
              FirewallResult(true, "Tarvenix-Block-203.0.113.9"));
    // Brackets and zone are dropped and letters lowered before the rule is named, so a listing
    // shows fe80::1.
    EXPECT_EQ(create_firewall_block_rule_for_host("[FE80::1%12]"),
              FirewallResult(true, "Tarvenix-Block-fe80::1"));

    const std::vector<BlockedHostRecord> both = {
        {"203.0.113.9", "1, 2", "4", "1", "0",
         "Tarvenix-Block-203.0.113.9\nTarvenix-Block-203.0.113.9-Outbound"},
        {"fe80::1", "1, 2", "4", "1", "0", "Tarvenix-Block-fe80::1\nTarvenix-Block-fe80::1-Outbound"},
    };
    EXPECT_EQ(list_tarvex_blocked_hosts(), both);

    EXPECT_EQ(remove_firewall_block_rule_for_host("203.0.113.9"),
              FirewallResult(true, "Tarvenix-Block-203.0.113.9"));
    EXPECT_EQ(list_tarvex_blocked_hosts(), std::vector<BlockedHostRecord>{both[1]});
    // Removing a host without rules succeeds.
    EXPECT_EQ(remove_firewall_block_rule_for_host("203.0.113.9").first, true);

    // The same text that blocked an address unblocks it, whatever its spelling.
    EXPECT_EQ(remove_firewall_block_rule_for_host("[fe80::0001%12]"),
              FirewallResult(true, "Tarvenix-Block-fe80::1"));
    EXPECT_TRUE(list_tarvex_blocked_hosts().empty());

    // Two hosts of different address families are blocked so that one remove-all call has to clear
    // both.
    create_firewall_block_rule_for_host("198.51.100.1");
    create_firewall_block_rule_for_host("2001:db8::1");
    EXPECT_EQ(list_tarvex_blocked_hosts().size(), 2u);
    EXPECT_EQ(remove_all_firewall_block_rules(), FirewallResult(true, "Tarvenix-Block-*"));
    EXPECT_TRUE(list_tarvex_blocked_hosts().empty());

    // The log holds the scripts in the order they ran, so the first is the first block and the
    // last is the listing made just above. The non-empty check must come before front() and
    // back().
    const auto recorded = scripts();
    ASSERT_FALSE(recorded.empty());
    EXPECT_EQ(recorded.front(), std::string(POWERSHELL_PRELUDE) +
                                    firewall_create_script("Tarvenix-Block-203.0.113.9", "203.0.113.9"));
    EXPECT_EQ(recorded.back(), std::string(POWERSHELL_PRELUDE) + firewall_list_script());
}

// Each hostile text is refused with nothing started, or the script run is exactly the expected text and
// every literal in it reads back, by the shell's quote rule, as the value and ends with its statement.
TEST_F(FirewallRulesTest, HostileHostsNeverReachTheScriptOutsideALiteral) {
    // Counts the hosts that passed as addresses, so the test cannot succeed by having everything
    // refused.
    int accepted = 0;
    for (const auto& host : test::hostile_inputs()) {
        // Clearing the log before each call makes the run and script counts below belong to that
        // call alone.
        std::filesystem::remove(log);
        const auto canonical = canonical_remote_host(host);
        const auto created = create_firewall_block_rule_for_host(host);
        if (!canonical) {
            EXPECT_EQ(created,
                      FirewallResult(false, "Only a single remote IP address can be blocked: " + host));
            EXPECT_EQ(runs(), 0u) << host;
        } else {
            ++accepted;
            const std::string name = firewall_rule_name_for_host(*canonical);
            EXPECT_EQ(created, FirewallResult(true, name));
            const auto recorded = scripts();
            // Exactly one script must exist before element 0 is read; a fatal check stops here
            // instead of indexing an empty vector.
            ASSERT_EQ(recorded.size(), 1u) << host;
            EXPECT_EQ(recorded[0],
                      std::string(POWERSHELL_PRELUDE) + firewall_create_script(name, *canonical));
            for (const auto& [assignment, value] :
                 {std::pair<std::string, std::string>{"$ruleName = ", name}, {"$remote = ", *canonical}}) {
                // Gives the offset of the literal's opening quote: the assignment "$ruleName = "
                // is 12 characters long, so a match at offset 100 makes at 112.
                const std::size_t at = recorded[0].find(assignment) + assignment.size();
                const auto literal = test::read_single_quoted(recorded[0], at);
                ASSERT_TRUE(literal.has_value()) << host;
                EXPECT_EQ(literal->first, value) << host;
                // The second part of the result is the offset just after the closing quote.
                // Finding the statement's "; " there shows that the literal ends where the script
                // meant it to, with no text of the host left outside it.
                EXPECT_EQ(recorded[0].compare(literal->second, 2, "; "), 0) << host;
            }
        }

        std::filesystem::remove(log);
        // Removal also takes text that is no address, so for a refused host the expected name is
        // built from the raw text instead of the canonical form.
        const std::string name = firewall_rule_name_for_host(canonical ? *canonical : host);
        const auto removed = remove_firewall_block_rule_for_host(host);
        // A name equal to the bare prefix identifies no host. Such a removal has to fail before a
        // shell is started, which the run count of 0 confirms.
        if (name == FIREWALL_RULE_PREFIX) {
            EXPECT_FALSE(removed.first) << host;
            EXPECT_EQ(runs(), 0u) << host;
        } else {
            EXPECT_EQ(removed, FirewallResult(true, name));
            const auto recorded = scripts();
            ASSERT_EQ(recorded.size(), 1u) << host;
            EXPECT_EQ(recorded[0], std::string(POWERSHELL_PRELUDE) + firewall_remove_script(name));
            const std::string assignment = "$ruleName = ";
            const auto literal =
                test::read_single_quoted(recorded[0], recorded[0].find(assignment) + assignment.size());
            ASSERT_TRUE(literal.has_value()) << host;
            EXPECT_EQ(literal->first, name);
        }
        EXPECT_FALSE(injected()) << host;
    }
    EXPECT_GT(accepted, 0);
    // Only the one address the corpus names was ever blocked.
    const auto listed = list_tarvex_blocked_hosts();
    for (const auto& record : listed) {
        EXPECT_TRUE(canonical_remote_host(record.host).has_value()) << record.host;
    }
}

TEST_F(FirewallRulesTest, FailuresComeBackAsMessages) {
    // The message is taken from the error output first, then from standard output, then from a
    // fixed sentence. It arrives trimmed, and CLIXML is reduced to its error text, where
    // _x000D__x000A_ stands for a line break. Exit code 0 counts as success even when nothing was
    // printed. Create and remove differ only in the fixed sentence.
    const struct {
        std::string name;
        std::string out;
        std::string err;
        int code;
        FirewallResult created;
        FirewallResult removed;
    } cases[] = {
        {"plain error",
         "",
         "  Access is denied.\r\n",
         1,
         {false, "Access is denied."},
         {false, "Access is denied."}},
        {"CLIXML error",
         "",
         "#< CLIXML\r\n<Objs Version=\"1.1.0.1\"><S S=\"Error\">New-NetFirewallRule : Acc\xC3\xA8s "
         "refus\xC3\xA9."
         "_x000D__x000A_</S></Objs>",
         1,
         {false, "New-NetFirewallRule : Acc\xC3\xA8s refus\xC3\xA9."},
         {false, "New-NetFirewallRule : Acc\xC3\xA8s refus\xC3\xA9."}},
        {"output only", "partial\r\n", "", 2, {false, "partial"}, {false, "partial"}},
        {"nothing at all",
         "",
         "",
         1,
         {false, "Windows Firewall rule creation failed."},
         {false, "Windows Firewall rule removal failed."}},
        {"exit 0 without ok",
         "",
         "",
         0,
         {true, "Tarvenix-Block-203.0.113.9"},
         {true, "Tarvenix-Block-203.0.113.9"}},
    };
    for (const auto& c : cases) {
        answer(c.out, c.err, c.code);
        EXPECT_EQ(create_firewall_block_rule_for_host("203.0.113.9"), c.created) << c.name;
        EXPECT_EQ(remove_firewall_block_rule_for_host("203.0.113.9"), c.removed) << c.name;
    }
    // The last case left exit code 0 in force, so the failing reply has to be set again for the
    // remove-all call.
    answer("", "", 1);
    EXPECT_EQ(remove_all_firewall_block_rules(),
              FirewallResult(false, "Windows Firewall rule removal failed."));
}

TEST_F(FirewallRulesTest, AShellPastItsLimitFailsTheChange) {
    // The reply itself would be a success, so a failed result can only come from the time limit:
    // the fake sleeps 20 seconds against a limit of 1.
    answer("", "", 0);
    environment.set("FAKEBIN_POWERSHELL_SLEEP_MS", "20000");
    const auto result = create_firewall_block_rule_for_host("203.0.113.9", 1s);
    EXPECT_FALSE(result.first);
    EXPECT_NE(result.second.find("did not finish"), std::string::npos) << result.second;
}

TEST_F(FirewallRulesTest, WithoutAShellChangesFailAndTheListingRaises) {
    // Emptying PATH proves nothing on a platform that finds its system tools without it, so the
    // test is skipped there.
    TARVENIX_SKIP_WHERE_SYSTEM_TOOLS_ARE_ALWAYS_FOUND("powershell");
    // Nothing creates this directory, so the search for the shell ends without a match.
    environment.set("PATH", (dir / "empty").string());
    const auto created = create_firewall_block_rule_for_host("203.0.113.9");
    EXPECT_FALSE(created.first);
    EXPECT_NE(created.second.find("powershell"), std::string::npos) << created.second;
    const auto removed = remove_firewall_block_rule_for_host("203.0.113.9");
    EXPECT_FALSE(removed.first);
    EXPECT_NE(removed.second.find("powershell"), std::string::npos) << removed.second;
    // Changes return their error in the message half of the pair. The listing returns only
    // records, and an empty list would read as no blocked hosts, so it throws instead.
    EXPECT_THROW(list_tarvex_blocked_hosts(), systools::PowerShellError);
}

TEST_F(FirewallRulesTest, AFailedListingRaisesTheShellsMessage) {
    answer("", "Get-NetFirewallRule : Invalid class\r\n", 1);
    // The message has to be compared as well as the type, hence a catch block. FAIL is reached
    // only when the call returns normally, and the shell's trailing line break must be gone from
    // the text.
    try {
        list_tarvex_blocked_hosts();
        FAIL() << "no error";
    } catch (const systools::PowerShellError& error) {
        EXPECT_STREQ(error.what(), "Get-NetFirewallRule : Invalid class");
    }
}

}  // namespace
}  // namespace tarvenix::network
