// The texts of the network reset tools: the overview query's script and the reading of its JSON, the
// ipconfig fallback (English and Spanish labels, IPv6 values before IPv4 ones), the platform adapters as
// records, the lookup targets that may reach nslookup, and the command outputs as the console shows them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "network/network_commands.h"
#include "network/network_overview.h"
#include "systools/powershell_runner.h"

namespace tarvenix::network {
namespace {

// Builds an expected row in the order name, IPv4, gateway, DNS, status. The placeholders "-" and
// "Unknown" must be passed in, since nothing is filled in here.
NetworkAdapterRecord record(std::string name, std::string ipv4, std::string gateway, std::string dns,
                            std::string status) {
    return {std::move(name), std::move(ipv4), std::move(gateway), std::move(dns), std::move(status)};
}

// Compares the script with a second, separately written copy, so a change to either text must be
// made in both.
TEST(NetworkOverviewScript, IsTheSeventeenLinesBetweenLineBreaks) {
    const std::vector<std::string> lines = {
        "$configs = Get-CimInstance Win32_NetworkAdapterConfiguration | Where-Object { $_.IPEnabled }",
        "$rows = foreach ($cfg in $configs) {",
        "    $adapter = Get-CimInstance Win32_NetworkAdapter | Where-Object { $_.Index -eq $cfg.Index } | "
        "Select-Object -First 1",
        "    $name = if ($adapter -and $adapter.NetConnectionID) { $adapter.NetConnectionID } elseif "
        "($adapter "
        "-and $adapter.Name) { $adapter.Name } else { $cfg.Description }",
        "    $status = if ($adapter -and $adapter.NetConnectionStatus -eq 2) { \"Connected\" } elseif "
        "($adapter "
        "-and $adapter.NetConnectionStatus -eq 7) { \"Media disconnected\" } elseif ($adapter -and "
        "$adapter.NetConnectionStatus) { \"Status \" + $adapter.NetConnectionStatus } else { \"Unknown\" }",
        "    $ipv4 = @($cfg.IPAddress | Where-Object { $_ -match '^\\d+\\.\\d+\\.\\d+\\.\\d+$' })",
        "    $gateway = @($cfg.DefaultIPGateway | Where-Object { $_ -match '^\\d+\\.\\d+\\.\\d+\\.\\d+$' })",
        "    $dns = @($cfg.DNSServerSearchOrder | Where-Object { $_ -match '^\\d+\\.\\d+\\.\\d+\\.\\d+$' })",
        "    [pscustomobject]@{",
        "        name = $name",
        "        ipv4 = ($ipv4 -join ', ')",
        "        gateway = ($gateway -join ', ')",
        "        dns = ($dns -join ', ')",
        "        status = $status",
        "    }",
        "}",
        "$rows | ConvertTo-Json -Depth 4 -Compress",
    };
    // Neighbouring literals without a comma join into one entry, so the long lines count once
    // each. A comma lost between two entries would join them and give 16.
    ASSERT_EQ(lines.size(), 17u);
    // The script opens with a line break and ends with one, so 17 lines carry 18 breaks. The
    // opening one keeps the first statement on a line of its own when the prelude is put directly
    // before it.
    std::string expected = "\n";
    for (const std::string& line : lines) {
        expected += line + "\n";
    }
    EXPECT_EQ(NETWORK_OVERVIEW_SCRIPT, expected);
    // One backslash before each d and each dot of the expressions.
    EXPECT_NE(NETWORK_OVERVIEW_SCRIPT.find(R"('^\d+\.\d+\.\d+\.\d+$')"), std::string_view::npos);
}

// A row is kept when at least one of IPv4, gateway and DNS has a value: B in the second case has
// only a name and a status and is dropped, while the nameless row after it stays for its DNS
// server. Missing, empty and blank members are then treated alike: "-" for an address, "Unknown
// adapter" for the name, "Unknown" for the status.
TEST(NetworkOverviewJson, ObjectsAndArraysGiveRecordsWithEmptyValuesFilledIn) {
    const struct {
        const char* name;
        std::string json;
        std::vector<NetworkAdapterRecord> expected;
    } cases[] = {
        {"one object is a list of one",
         R"({"name":"Ethernet","ipv4":"10.0.0.5","gateway":"10.0.0.1","dns":"10.0.0.1, 8.8.8.8","status":"Connected"})",
         {record("Ethernet", "10.0.0.5", "10.0.0.1", "10.0.0.1, 8.8.8.8", "Connected")}},
        {"an array keeps its order; addressless dropped; missing and empty members filled",
         R"([{"name":"A","ipv4":"10.0.0.5"},{"name":"B","ipv4":"","gateway":"","dns":"","status":"Connected"},)"
         R"({"name":"","ipv4":"","gateway":"","dns":"192.168.1.1","status":""}])",
         {record("A", "10.0.0.5", "-", "-", "Unknown"),
          record("Unknown adapter", "-", "-", "192.168.1.1", "Unknown")}},
        {"an address-only adapter is listed",
         R"({"name":"VPN","ipv4":"172.16.4.2","status":"Status 9"})",
         {record("VPN", "172.16.4.2", "-", "-", "Status 9")}},
        {"connection status 0 reads Unknown",
         R"({"name":"E","gateway":"10.0.0.1","status":"Status 0"})",
         {record("E", "-", "10.0.0.1", "-", "Unknown")}},
        {"white space is no value",
         R"({"name":"  ","ipv4":" 10.0.0.5 ","dns":"  "})",
         {record("Unknown adapter", "10.0.0.5", "-", "-", "Unknown")}},
        {"blank output", "  \r\n", {}},
        {"null", "null", {}},
        {"a bare number", "7", {}},
    };
    // The name is printed with a failure, since the loop gives every case the same source line.
    for (const auto& c : cases) {
        EXPECT_EQ(records_from_overview_json(c.json), c.expected) << c.name;
    }
    // Text cut off in the middle of an object throws, whereas blank output, null and a bare number
    // are read as an empty list. A caller has to deal with both outcomes.
    EXPECT_THROW(records_from_overview_json(R"({"name":"Ethernet","ipv4":)"), systools::PowerShellError);
}

// ipconfig /all as Windows prints it: an empty line after every header as well as between sections.
constexpr std::string_view IPCONFIG_EN =
    "\r\nWindows IP Configuration\r\n\r\n"
    "   Host Name . . . . . . . . . . . . : TEST-PC\r\n"
    "   DNS Suffix Search List. . . . . . : lan\r\n"
    "\r\nEthernet adapter Ethernet:\r\n\r\n"
    "   Connection-specific DNS Suffix  . : lan\r\n"
    "   Link-local IPv6 Address . . . . . : fe80::5%12(Preferred)\r\n"
    "   IPv4 Address. . . . . . . . . . . : 10.0.0.5(Preferred)\r\n"
    "   Lease Obtained. . . . . . . . . . : Monday, December 14, 2026 9:02:11 AM\r\n"
    "   Default Gateway . . . . . . . . . : fe80::1%12\r\n"
    "                                       10.0.0.1\r\n"
    "   DHCP Server . . . . . . . . . . . : 10.0.0.1\r\n"
    "   DNS Servers . . . . . . . . . . . : 10.0.0.1\r\n"
    "                                       8.8.8.8\r\n"
    "\r\nWireless LAN adapter Wi-Fi:\r\n\r\n"
    "   Media State . . . . . . . . . . . : Media disconnected\r\n"
    "\r\nEthernet adapter Released:\r\n\r\n"
    "   Autoconfiguration IPv4 Address. . : 169.254.33.7(Preferred)\r\n"
    "   Default Gateway . . . . . . . . . : \r\n"
    "   DNS Servers . . . . . . . . . . . : fec0:0:0:ffff::1%1\r\n"
    "                                       fec0:0:0:ffff::2%1\r\n"
    "   NetBIOS over Tcpip. . . . . . . . : Enabled\r\n"
    "\r\nTunnel adapter DNS only::\r\n\r\n"
    "   DNS Servers . . . . . . . . . . . : 192.168.5.1\r\n";

// Three of the four adapter sections give a record. Wi-Fi has only a media state, so it is
// dropped, and the "Windows IP Configuration" block holds no address either. The empty line after
// a header does not end its section. Both colons of "DNS only::" are taken off the name, and
// "(Preferred)" stays on the address. The empty gateway of "Released" becomes "-" and does not
// pick up the DNS value below it.
TEST(IpconfigFallback, ReadsEverySectionOfTheRealLayout) {
    EXPECT_EQ(
        parse_ipconfig_all(IPCONFIG_EN),
        (std::vector<NetworkAdapterRecord>{
            // The IPv4 gateway under the IPv6 one; only the DNS value's first line.
            record("Ethernet adapter Ethernet", "10.0.0.5(Preferred)", "10.0.0.1", "10.0.0.1", "Connected"),
            // No IPv4 under the IPv6 DNS value: the first value stays whole.
            record("Ethernet adapter Released", "169.254.33.7(Preferred)", "-", "fec0:0:0:ffff::1%1",
                   "Connected"),
            // The last section, without an empty line after it; status only with an IPv4 text.
            record("Tunnel adapter DNS only", "-", "-", "192.168.5.1", "Unknown"),
        }));
}

// These texts end their lines with a bare line feed, while the recording above uses carriage
// returns too, so both endings must be read. The separator is the colon with a space on each side.
// Splitting at the last colon is only for lines without it: done on "Default Gateway . . :
// fe80::1%3", it would leave just "1%3". In case Y the DHCP server's IPv4 address does not replace
// the IPv6 gateway, because a line with its own label is no continuation of the value before it.
TEST(IpconfigFallback, LabelsValuesAndSectionsEdgeCases) {
    const struct {
        const char* name;
        std::string text;
        std::vector<NetworkAdapterRecord> expected;
    } cases[] = {
        {"Spanish labels",
         "Adaptador de Ethernet Ethernet:\n\n"
         "   Dirección IPv4. . . . . . . . . . . . . . : 192.168.1.20(Preferido)\n"
         "   Puerta de enlace predeterminada . . . . . : fe80::1%7\n"
         "                                               192.168.1.1\n"
         "   Servidores DNS. . . . . . . . . . . . . . : 192.168.1.1\n"
         "                                               1.1.1.1\n",
         {record("Adaptador de Ethernet Ethernet", "192.168.1.20(Preferido)", "192.168.1.1", "192.168.1.1",
                 "Connected")}},
        {"a line without the separator gives the text after its last colon",
         "Adapter X:\n   IPv4 Address:10.1.1.1\n   Gateway: 10.1.1.254\n",
         {record("Adapter X", "10.1.1.1", "10.1.1.254", "-", "Connected")}},
        {"an IPv6 gateway with no IPv4 after it is kept whole",
         "Adapter Y:\n   IPv4 Address. . : 10.2.0.3\n   Default Gateway . . : fe80::1%3\n"
         "   DHCP Server . . : 10.2.0.1\n",
         {record("Adapter Y", "10.2.0.3", "fe80::1%3", "-", "Connected")}},
        {"an IPv4 value is never replaced by a later line",
         "Adapter Z:\n   DNS Servers . . : 10.3.0.1\n                     10.3.0.2\n",
         {record("Adapter Z", "-", "-", "10.3.0.1", "Unknown")}},
        {"indented lines before any header belong to no adapter",
         "   IPv4 Address. . : 10.4.0.1\n\nAdapter W:\n   IPv4 Address. . : 10.4.0.2\n",
         {record("Adapter W", "10.4.0.2", "-", "-", "Connected")}},
        {"nothing at all", "", {}},
    };
    // An empty text is among the cases and must give an empty list without throwing.
    for (const auto& c : cases) {
        EXPECT_EQ(parse_ipconfig_all(c.text), c.expected) << c.name;
    }
}

TEST(AdapterRecords, ThePlatformListAsOverviewRecords) {
    using platform::AdapterState;
    std::vector<platform::NetworkAdapter> adapters(5);
    // Both IPv4 addresses are joined with ", ", while the IPv6 gateway and DNS server are left
    // out. The lists keep their order.
    adapters[0] = {"eth0",
                   "",
                   {"192.0.2.2", "192.0.2.3"},
                   {"fd00::2"},
                   {"192.0.2.1", "fe80::1%4"},
                   {"10.255.255.53", "fd00::53"},
                   AdapterState::connected};
    // Has only an IPv6 address, so no column would hold a value and the adapter is dropped.
    adapters[1] = {"wlan0", "", {}, {"fe80::9%5"}, {}, {}, AdapterState::disconnected};
    // An empty name is replaced by the second text of the adapter.
    adapters[2] = {"", "Intel(R) Ethernet", {"10.9.0.4"}, {}, {}, {}, AdapterState::disconnected};
    adapters[3] = {"tun0", "", {"172.16.4.2"}, {}, {}, {}, AdapterState::unknown};
    // Dropped although it is connected and has an address, a gateway and a DNS server: all of them
    // are IPv6, and being connected is not enough to be listed.
    adapters[4] = {
        "v6only", "", {}, {"2001:db8::4"}, {"2001:db8::1"}, {"2001:db8::53"}, AdapterState::connected};
    EXPECT_EQ(records_from_adapters(adapters),
              (std::vector<NetworkAdapterRecord>{
                  record("eth0", "192.0.2.2, 192.0.2.3", "192.0.2.1", "10.255.255.53", "Connected"),
                  record("Intel(R) Ethernet", "10.9.0.4", "-", "-", "Media disconnected"),
                  record("tun0", "172.16.4.2", "-", "-", "Unknown"),
              }));
}

TEST(LookupTarget, OnlyOneAddressOrOneHostNameReachesTheTool) {
    // Both length limits at once: labels of 63, 63, 63 and 61 characters and three dots make 63 +
    // 63 + 63 + 61 + 3 = 253.
    const std::string longest = std::string(63, 'a') + "." + std::string(63, 'b') + "." +
                                std::string(63, 'c') + "." + std::string(61, 'd');
    ASSERT_EQ(longest.size(), 253u);
    // Accepted forms include a name of one label, a closing dot, underscores, hyphens inside a
    // label, and IPv6 addresses, also with an IPv4 tail.
    for (const std::string& target :
         {std::string("8.8.8.8"), std::string("127.0.0.1"), std::string("example.com"),
          std::string("EXAMPLE.com."), std::string("my_host.lan"), std::string("a-b.c-d"),
          std::string("localhost"), std::string("::1"), std::string("2001:db8::5"),
          std::string("::ffff:10.0.0.1"), longest}) {
        EXPECT_TRUE(is_lookup_target(target)) << target;
    }
    // A leading hyphen or slash would be read by nslookup as an option, not a name, and blanks or
    // line breaks would make more than one argument or line. Hyphens may not begin or end any
    // label, as "a.-b" shows, and no label may be empty except after one closing dot. IPv6
    // addresses in brackets or with a zone such as %12 are refused, and so are letters outside
    // ASCII. The last entry has a final label of only 62 characters and fails on its total of 254.
    for (const std::string& target : {std::string(""),
                                      std::string("-type=any"),
                                      std::string("-"),
                                      std::string("/?"),
                                      std::string("a b"),
                                      std::string("a\nb"),
                                      std::string("example.com\r"),
                                      std::string("host-"),
                                      std::string("-host.lan"),
                                      std::string("a.-b"),
                                      std::string("a..b"),
                                      std::string("."),
                                      std::string(".example.com"),
                                      std::string("ex;ample"),
                                      std::string("`whoami`"),
                                      std::string("$(hostname)"),
                                      std::string("a|b"),
                                      std::string("a&b"),
                                      std::string("%TEMP%"),
                                      std::string("[::1]"),
                                      std::string("fe80::1%12"),
                                      std::string("m\xC3\xBCnchen.de"),
                                      std::string("8.8.8.8 8.8.4.4"),
                                      std::string("server=1.1.1.1"),
                                      longest + "e"}) {
        EXPECT_FALSE(is_lookup_target(target)) << target;
    }
}

// Follows one run from raw streams to shown text: combined_output joins the streams and turns CRLF
// into LF, and shown_output then trims the result or puts a sentence in place of nothing.
TEST(CommandOutput, StreamsJoinedTrimmedAndReadForARestart) {
    platform::TimedRun run;
    run.output = "Server:  router.lan\r\nAddress:  10.0.0.1\r\n\r\n";
    run.error_output = "Non-authoritative answer:\r\n";
    // Three line breaks meet here: two end the standard output, and one is put between the
    // streams.
    EXPECT_EQ(combined_output(run),
              "Server:  router.lan\nAddress:  10.0.0.1\n\n\nNon-authoritative answer:\n");
    // Only the end is trimmed; the empty lines between the two streams stay.
    EXPECT_EQ(shown_output(combined_output(run)),
              "Server:  router.lan\nAddress:  10.0.0.1\n\n\nNon-authoritative answer:");
    // With no error output the joining line break is left out too, so the text keeps just its own
    // two.
    run.error_output.clear();
    EXPECT_EQ(combined_output(run), "Server:  router.lan\nAddress:  10.0.0.1\n\n");
    // White space alone counts as no output, so the user never faces an empty result.
    EXPECT_EQ(shown_output(" \r\n\t"), "No output returned.");
    EXPECT_EQ(command_text({"netsh", "winsock", "reset"}), "netsh winsock reset");

    // Letter case is ignored: "RESTART REQUIRED" matches as well as "restart". In Spanish the form
    // "Reinicie" counts but "reiniciar" does not, so a looser match on the common stem would break
    // the fifth case.
    const struct {
        const char* output;
        bool restart;
    } cases[] = {
        {"You must restart the computer in order to complete the reset.", true},
        {"RESTART REQUIRED", true},
        {"Please Reboot now", true},
        {"Reinicie el equipo para completar el restablecimiento.", true},
        {"Debe reiniciar el equipo.", false},
        {"Successfully flushed the DNS Resolver Cache.", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(output_asks_for_restart(c.output), c.restart) << c.output;
    }
}

// The order matters: the lease has to be released before it is renewed, or the machine would be
// left without an address.
TEST(RepairSteps, FourStepsInOrder) {
    const auto& steps = network_repair_steps();
    // Must stop the test on failure, because the loop below runs over steps and indexes expected:
    // a fifth step would read past its end.
    ASSERT_EQ(steps.size(), 4u);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Flush DNS cache", "ipconfig /flushdns"},
        {"Release DHCP lease", "ipconfig /release"},
        {"Renew DHCP lease", "ipconfig /renew"},
        {"Reset Winsock", "netsh winsock reset"},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].label, expected[i].first);
        EXPECT_EQ(command_text(steps[i].command), expected[i].second);
    }
    // text() drops the empty lines at both ends and joins the rest with line breaks. The empty
    // line that closes a finished step therefore does not end the whole text.
    RepairReport report;
    report.lines = {"", "[>] a", "b", ""};
    EXPECT_EQ(report.text(), "[>] a\nb");
}

}  // namespace
}  // namespace tarvenix::network
