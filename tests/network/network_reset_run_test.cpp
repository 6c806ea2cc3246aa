// The overview and the repair sequence against the fake "powershell", "ipconfig" and "netsh", each test
// choosing which of them a folder of its own (the whole search path) holds.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "network/network_commands.h"
#include "network/network_overview.h"
#include "support/fake_tools.h"
#include "support/powershell_fake.h"
#include "support/temp_dir.h"
#include "systools/powershell_runner.h"

namespace tarvenix::network {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Adapters chosen by the test, standing in for the machine's own.
class ListedAdapters : public platform::NetworkAdapterSource {
public:
    std::vector<platform::NetworkAdapter> list;
    std::vector<platform::NetworkAdapter> adapters() const override { return list; }
};

// Fills the record in its member order: name, IPv4, gateway, DNS, status. The arguments are taken
// by value and moved in, so callers can pass literals. A field with nothing in it is expected as
// "-", as in the VPN row of the ipconfig list.
NetworkAdapterRecord record(std::string name, std::string ipv4, std::string gateway, std::string dns,
                            std::string status) {
    return {std::move(name), std::move(ipv4), std::move(gateway), std::move(dns), std::move(status)};
}

class NetworkResetRun : public ::testing::Test {
protected:
    // PATH names only the empty bin folder, so a tool that a test did not provide() cannot be
    // found through it. FAKEBIN_LOG must point at the same file that runs() and recorded_scripts()
    // read back.
    void SetUp() override {
        fs::create_directory(bin);
        environment.set("PATH", bin.string());
        environment.set("FAKEBIN_LOG", log.string());
        system.host = "TEST-PC";
        system.encoding = "utf-8";
        // The one adapter of the fake machine. Its name and its 192.0.2.x addresses occur in no
        // fake tool's expected output here, so a result holding eth9 can only have come from this
        // list.
        adapters.list = {{"eth9",
                          "",
                          {"192.0.2.9"},
                          {},
                          {"192.0.2.1"},
                          {"192.0.2.53"},
                          platform::AdapterState::connected}};
    }

    // Puts these fakes on the (otherwise empty) search path: links, or copies where links cannot be made
    // (Wine makes none). On Windows the system folder, searched first, holds them anyway.
    void provide(const std::vector<std::string>& tools) {
        for (const std::string& tool : tools) {
            const fs::path fake = test::fake_tool_file(tool);
            ASSERT_TRUE(fs::exists(fake)) << "build the fakebin_tools target first";
            // The error_code overload reports a failed link instead of throwing, which is what
            // lets the copy below take over. The copy uses the throwing overload, so a failure
            // there does end the test.
            std::error_code error;
            fs::create_symlink(fake, bin / fake.filename(), error);
            if (error) {
                fs::copy_file(fake, bin / fake.filename());
            }
        }
    }
    // The logged command lines of one tool, in the order they were run. An entry looks like "run
    // netsh [winsock] [reset]", with the arguments in brackets, so a comparison checks the
    // arguments too.
    std::vector<std::string> runs(const std::string& tool) const {
        std::vector<std::string> found;
        for (const std::string& line : test::read_lines(log)) {
            // rfind with position 0 can match only at the start of the line, so this is a prefix
            // test.
            if (line.rfind("run " + tool, 0) == 0) {
                found.push_back(line);
            }
        }
        return found;
    }
    // The limits are the PowerShell query's first and ipconfig's second: {1s, 15s} cuts the query
    // short, {15s, 1s} cuts ipconfig short.
    NetworkOverview overview(OverviewLimits limits = {}) {
        return network_overview(system, adapters, limits);
    }

    test::TempDir dir;
    // bin and log are built from dir, so they have to stay declared after it.
    fs::path bin = dir / "bin";
    fs::path log = dir / "fake.log";
    test::ScopedEnvironment environment;
    test::FakeSystem system;
    ListedAdapters adapters;
};

TEST_F(NetworkResetRun, TheQueryRunsTheScriptAfterThePreludeAndOneObjectIsListed) {
    provide({"powershell", "ipconfig"});
    environment.set("FAKEBIN_POWERSHELL_OVERVIEW", "object");
    const NetworkOverview result = overview();
    EXPECT_EQ(result.host, "TEST-PC");
    EXPECT_EQ(result.adapters, (std::vector<NetworkAdapterRecord>{record("Ethernet", "10.0.0.5", "10.0.0.1",
                                                                         "10.0.0.1, 8.8.8.8", "Connected")}));
    const auto scripts = test::recorded_scripts(log);
    ASSERT_EQ(scripts.size(), 1u);
    // The whole script is compared, so a change to the prelude, to the query or to the way they
    // are joined shows up here.
    EXPECT_EQ(scripts[0], std::string(systools::POWERSHELL_PRELUDE) + std::string(NETWORK_OVERVIEW_SCRIPT));
    EXPECT_TRUE(runs("ipconfig").empty());
}

TEST_F(NetworkResetRun, AQueryThatGivesNothingUsableFallsBackToIpconfig) {
    provide({"powershell", "ipconfig"});
    const std::vector<NetworkAdapterRecord> from_ipconfig = {
        record("Ethernet adapter Ethernet", "10.0.0.5(Preferred)", "10.0.0.1", "10.0.0.1", "Connected"),
        record("Unknown adapter VPN", "172.16.4.2(Preferred)", "-", "-", "Connected"),
    };
    for (const char* recording : {"blank", "invalid", "exit1"}) {
        // The log goes on growing from run to run. Removing it makes the ipconfig count below
        // belong to this recording alone.
        fs::remove(log);
        environment.set("FAKEBIN_POWERSHELL_OVERVIEW", recording);
        EXPECT_EQ(overview().adapters, from_ipconfig) << recording;
        EXPECT_EQ(runs("ipconfig"), std::vector<std::string>{"run ipconfig [/all]"}) << recording;
    }
    // A query past its limit is ended and the fallback still runs.
    fs::remove(log);
    // This recording is a usable answer. Had the query been allowed to finish, the result would be
    // the single "Ethernet" record of the test above and not the two from ipconfig.
    environment.set("FAKEBIN_POWERSHELL_OVERVIEW", "object");
    environment.set("FAKEBIN_POWERSHELL_SLEEP_MS", "10000");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(overview({1s, 15s}).adapters, from_ipconfig);
    // The bound lies below the 10 s the fake sleeps, so it holds only if the query was really
    // ended and not waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 8s);
}

TEST_F(NetworkResetRun, TheSpanishFallbackIsReadInTheConsoleCodePage) {
    provide({"ipconfig"});
    environment.set("FAKEBIN_IPCONFIG_SCRIPT", "es");
    // The encoding must match the recording: the "á" in the adapter name comes out right only when
    // the bytes are decoded as code page 850.
    system.encoding = "cp850";
    EXPECT_EQ(overview().adapters,
              (std::vector<NetworkAdapterRecord>{record("Adaptador de LAN inalámbrica Wi-Fi de la oficina",
                                                        "192.168.1.20(Preferido)", "192.168.1.1",
                                                        "192.168.1.1", "Connected")}));
}

TEST_F(NetworkResetRun, WithoutTheWindowsToolsTheMachinesAdaptersAreListed) {
    TARVENIX_SKIP_WHERE_SYSTEM_TOOLS_ARE_ALWAYS_FOUND("ipconfig");
    // Nothing was provided, so neither PowerShell nor ipconfig is on the path and the adapter from
    // SetUp is what remains.
    EXPECT_EQ(overview().adapters, (std::vector<NetworkAdapterRecord>{
                                       record("eth9", "192.0.2.9", "192.0.2.1", "192.0.2.53", "Connected")}));
    // An ipconfig past its limit gives none: the machine's list stands in only for a missing ipconfig.
    provide({"ipconfig"});
    environment.set("FAKEBIN_IPCONFIG_SLEEP_MS", "10000");
    EXPECT_TRUE(overview({15s, 1s}).adapters.empty());
}

TEST_F(NetworkResetRun, RepairRunsEveryStepAndNotesOneThatCannotStart) {
    TARVENIX_SKIP_WHERE_SYSTEM_TOOLS_ARE_ALWAYS_FOUND("ipconfig");
    // The fake ipconfig vanishes after the flush: release and renew cannot start, Winsock still resets.
    provide({"ipconfig", "netsh"});
    // The fake gets the path of its own file in bin, so that the next lookup of ipconfig fails.
    environment.set("FAKEBIN_IPCONFIG_REMOVE_AFTER_FLUSH", (bin / "ipconfig").string());
    const RepairReport report = run_network_repair("utf-8", 20s);
    // Twelve lines are four for the flush, two each for release and renew, and four for Winsock. A
    // step that ran gives heading, output, exit code and a blank line; one that could not start
    // gives heading and error only.
    ASSERT_EQ(report.lines.size(), 12u) << report.text();
    EXPECT_EQ(report.lines[0], "[>] Flush DNS cache: ipconfig /flushdns");
    EXPECT_EQ(report.lines[1], "Windows IP Configuration\n\nSuccessfully flushed the DNS Resolver Cache.");
    EXPECT_EQ(report.lines[2], "[i] Exit code: 0");
    EXPECT_EQ(report.lines[3], "");
    EXPECT_EQ(report.lines[4], "[>] Release DHCP lease: ipconfig /release");
    // Only the start is fixed, because the rest is the reason for the failed start. The next check
    // asks merely that it names the tool.
    EXPECT_EQ(report.lines[5].rfind("[!] Release DHCP lease failed to start: ", 0), 0u) << report.lines[5];
    EXPECT_NE(report.lines[5].find("ipconfig"), std::string::npos);
    EXPECT_EQ(report.lines[6], "[>] Renew DHCP lease: ipconfig /renew");
    EXPECT_EQ(report.lines[7].rfind("[!] Renew DHCP lease failed to start: ", 0), 0u);
    EXPECT_EQ(report.lines[8], "[>] Reset Winsock: netsh winsock reset");
    EXPECT_EQ(
        report.lines[9],
        "Successfully reset the Winsock Catalog.\nYou must restart the computer in order to complete the "
        "reset.");
    EXPECT_EQ(report.lines[10], "[i] Exit code: 0");
    EXPECT_EQ(report.lines[11], "");
    // The reset printed its restart sentence here. With the "quiet" netsh of the next test the
    // same step leaves this false.
    EXPECT_TRUE(report.restart_needed);
    EXPECT_EQ(runs("netsh"), std::vector<std::string>{"run netsh [winsock] [reset]"});
}

TEST_F(NetworkResetRun, AFailedOrSlowStepNeverStopsTheRest) {
    provide({"ipconfig", "netsh"});
    environment.set("FAKEBIN_IPCONFIG_EXIT_FLUSHDNS", "1");
    environment.set("FAKEBIN_NETSH_SCRIPT", "quiet");
    RepairReport report = run_network_repair("utf-8", 20s);
    EXPECT_EQ(report.lines[2], "[i] Exit code: 1");
    // Three runs are flush, release and renew: exit code 1 from the flush did not keep the other
    // two from running.
    EXPECT_EQ(runs("ipconfig").size(), 3u);
    EXPECT_EQ(runs("netsh").size(), 1u);
    EXPECT_FALSE(report.restart_needed);

    // Without this the runs of the first repair would be counted again below.
    fs::remove(log);
    environment.set("FAKEBIN_IPCONFIG_SLEEP_MS", "10000");
    // The limit applies to a step, not to the whole repair: ipconfig sleeps 10 s and is cut off
    // after 1 s, and netsh still gets its turn.
    report = run_network_repair("utf-8", 1s);
    EXPECT_EQ(report.lines[1],
              "[!] Flush DNS cache failed to start: ipconfig did not finish within 1000 ms.");
    EXPECT_EQ(runs("netsh").size(), 1u);
}

}  // namespace
}  // namespace tarvenix::network
