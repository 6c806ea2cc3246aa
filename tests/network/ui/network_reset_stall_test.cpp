// The Network Reset tools against fakes that take 3 s: the window keeps turning while each runs, the
// buttons that would start another are disabled meanwhile and come back after, the status line names
// what runs, and the result arrives with the texts a quick run gives. Stop ends a sleeping lookup.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "network_reset_fixture.h"
#include "support/gui/responsiveness.h"

namespace tarvenix::test {
namespace {

// enabled_operation_buttons reports in the order of this table, and the comparisons below depend
// on it. The last test expects six names, so a change in the number of entries must reach it too.
const char* const OPERATION_BUTTONS[] = {"Load Network Details", "DNS Lookup", "Flush DNS Cache",
                                         "Release IP",           "Renew IP",   "Repair Connection"};

QStringList enabled_operation_buttons(NetworkResetFixture& f) {
    QStringList enabled;
    for (const char* text : OPERATION_BUTTONS) {
        if (f.button(QString::fromLatin1(text))->isEnabled()) {
            enabled << QString::fromLatin1(text);
        }
    }
    return enabled;
}

TEST(NetworkResetStall, EachToolRunsWhileTheWindowKeepsTurning) {
    const QStringList all_buttons = [] {
        QStringList list;
        for (const char* text : OPERATION_BUTTONS) {
            list << QString::fromLatin1(text);
        }
        return list;
    }();
    // Each row names the fakes to install, the variable that makes one of them sleep, and the
    // texts expected during and after the run. The repair row lets netsh sleep instead of
    // ipconfig, so the status to wait for belongs to a later step, reached once the flush has
    // ended.
    const struct {
        const char* button;
        std::vector<std::string> tools;
        const char* sleeping;  // the fake that takes 3 s
        const char* running;   // the status line meanwhile
        const char* status;
        const char* detail;
        const char* console;  // the console's first line after
    } cases[] = {
        {"Load Network Details",
         {"ipconfig"},
         "FAKEBIN_IPCONFIG_SLEEP_MS",
         "Load Network Details",
         "Network tools ready",
         "Adapter inventory and local network overview were refreshed",
         "Host: TEST-PC"},
        {"DNS Lookup",
         {"nslookup"},
         "FAKEBIN_NSLOOKUP_SLEEP_MS",
         "DNS Lookup",
         "DNS lookup completed for 8.8.8.8",
         "Network command completed successfully: nslookup 8.8.8.8",
         "Server:  router.lan"},
        // The overview after a command comes from the scripting shell, so only the command sleeps.
        {"Flush DNS Cache",
         {"ipconfig", "powershell"},
         "FAKEBIN_IPCONFIG_SLEEP_MS",
         "Flush DNS Cache",
         "DNS cache flush completed",
         "Network command completed successfully: ipconfig /flushdns",
         "Windows IP Configuration"},
        {"Release IP",
         {"ipconfig", "powershell"},
         "FAKEBIN_IPCONFIG_SLEEP_MS",
         "Release IP",
         "DHCP lease release completed",
         "Network command completed successfully: ipconfig /release",
         "Windows IP Configuration"},
        {"Renew IP",
         {"ipconfig", "powershell"},
         "FAKEBIN_IPCONFIG_SLEEP_MS",
         "Renew IP",
         "DHCP lease renewal completed",
         "Network command completed successfully: ipconfig /renew",
         "Windows IP Configuration"},
        {"Repair Connection",
         {"ipconfig", "netsh", "powershell"},
         "FAKEBIN_NETSH_SLEEP_MS",
         "Repair Connection: Reset Winsock",
         "Connection repair completed",
         "Network repair finished. A system restart is recommended to finalize all resets",
         "[>] Flush DNS cache: ipconfig /flushdns"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // Where the system folder's scripting shell is always found, the load never falls back to the
        // sleeping "ipconfig".
        if (SYSTEM_TOOLS_FOUND_BEFORE_PATH && c.tools == std::vector<std::string>{"ipconfig"}) {
            continue;
        }
        NetworkResetFixture f;
        f.provide(c.tools);
        f.environment.set("FAKEBIN_POWERSHELL_OVERVIEW", "object");
        f.environment.set(c.sleeping, "3000");
        // Heartbeat and clock start before the press, so a window blocked inside the click handler
        // counts as well as one blocked during the run.
        Heartbeat heartbeat;
        QElapsedTimer clock;
        clock.start();
        f.press(c.button);
        // No wait stands between the press and this check: the buttons must be off by the time
        // press returns, or a second click could start another tool.
        EXPECT_TRUE(enabled_operation_buttons(f).isEmpty());
        EXPECT_TRUE(f.button("Copy Network Report")->isEnabled());
        ASSERT_TRUE(wait_until([&] { return f.status() == c.running; }, 10000)) << f.status().toStdString();
        // Half a second into a sleep of 3 s the tool must still be running, so the next three
        // checks see the state in the middle of a run.
        QTest::qWait(500);
        EXPECT_TRUE(f.page().busy());
        EXPECT_TRUE(enabled_operation_buttons(f).isEmpty());
        EXPECT_EQ(f.detail(), "Running; the window stays usable meanwhile");

        ASSERT_TRUE(wait_until([&] { return !f.page().busy(); }, 30000));
        // The floor lies 100 ms below the 3000 ms sleep to allow for timer rounding. Without it a
        // fake that ignored its variable would finish at once, and the heartbeat check would pass
        // without proving anything.
        EXPECT_GE(clock.elapsed(), 2900) << "the fake did not sleep";
        // A window that waited for the tool would show a gap near 3000 ms; the limit of 1000 ms
        // tells that apart from ordinary delays on a loaded machine.
        EXPECT_LT(heartbeat.longest_gap().count(), 1000);
        EXPECT_EQ(enabled_operation_buttons(f), all_buttons);
        EXPECT_EQ(f.status(), c.status);
        EXPECT_EQ(f.detail(), c.detail);
        EXPECT_EQ(f.console().split('\n').front(), c.console) << f.console().toStdString();
        EXPECT_TRUE(f.t.prompts->shown.empty());
    }
}

TEST(NetworkResetStall, TheLookupTargetIsTheTextWhenPressed) {
    NetworkResetFixture f;
    f.provide({"nslookup"});
    f.environment.set("FAKEBIN_NSLOOKUP_SLEEP_MS", "1000");
    f.target_edit()->setText("example.com");
    f.press("DNS Lookup");
    // The lookup sleeps for 1 s, so the text changes while it runs. Both the recorded argument and
    // the status must keep example.com, which shows that the target was taken at the press and not
    // read again at the end.
    f.target_edit()->setText("changed.example");
    ASSERT_TRUE(wait_until([&] { return !f.page().busy(); }, 10000));
    EXPECT_EQ(f.runs("nslookup"), std::vector<std::string>{"run nslookup [example.com]"});
    EXPECT_EQ(f.status(), "DNS lookup completed for example.com");
}

TEST(NetworkResetStall, StopEndsASleepingLookupAndThePageIsUsableAgain) {
    NetworkResetFixture f;
    f.provide({"nslookup"});
    // Thirty seconds outlast the waits below, so the page can become free in time only if the stop
    // ends the process.
    f.environment.set("FAKEBIN_NSLOOKUP_SLEEP_MS", "30000");
    const QString console = f.console();
    f.press("DNS Lookup");
    // Once the fake has recorded its run, the stop meets a started process and not a lookup still
    // waiting to start.
    ASSERT_TRUE(wait_until([&] { return !f.runs("nslookup").empty(); }, 10000));
    QElapsedTimer clock;
    clock.start();
    f.t.window->request_stop();
    ASSERT_TRUE(wait_until([&] { return !f.page().busy(); }, 5000));
    EXPECT_LT(clock.elapsed(), 3000) << "the sleeping nslookup was not ended";
    // The window's console, reached through f.t, gets the stop line, while the page's own console
    // must stay as it was before the press.
    EXPECT_TRUE(f.t.console().contains("[!] Stop requested: ending DNS Lookup"))
        << f.t.console().toStdString();
    EXPECT_EQ(f.status(), "Network command stopped");
    EXPECT_EQ(f.detail(), "Stopped before it finished: nslookup 8.8.8.8");
    EXPECT_EQ(f.console(), console);
    EXPECT_TRUE(f.t.prompts->shown.empty());

    f.environment.unset("FAKEBIN_NSLOOKUP_SLEEP_MS");
    // The checks after click do not wait, so it has to return with the run finished, unlike press.
    // The sleep is removed first to keep this run quick.
    f.click("DNS Lookup");
    EXPECT_EQ(f.status(), "DNS lookup completed for 8.8.8.8");
    EXPECT_TRUE(f.console().contains("Name:    8.8.8.8"));
}

TEST(NetworkResetStall, StopDuringTheRepairEndsItsStepAndDropsTheStepsLeft) {
    // With ipconfig asleep the stop meets the first step and three queued ones are dropped, so
    // netsh never runs. With netsh asleep the stop meets Reset Winsock, after the flush has ended
    // and left its lines.
    const struct {
        const char* sleeping;
        const char* stop_line;
        std::size_t netsh_runs;
        bool keeps_console;  // nothing ended before: the console is as it was
    } cases[] = {
        {"FAKEBIN_IPCONFIG_SLEEP_MS",
         "[!] Stop requested: ending Repair Connection: Flush DNS cache and dropping 3 queued operation(s)",
         0, true},
        {"FAKEBIN_NETSH_SLEEP_MS", "[!] Stop requested: ending Repair Connection: Reset Winsock", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sleeping);
        // Where the system folder's "ipconfig" is always found, the steps after the reset still start.
        if (SYSTEM_TOOLS_FOUND_BEFORE_PATH && c.netsh_runs != 0) {
            continue;
        }
        NetworkResetFixture f;
        f.provide({"ipconfig", "netsh"});
        // The second and third steps cannot start, so only the sleeping tool's step waits.
        f.environment.set("FAKEBIN_IPCONFIG_REMOVE_AFTER_FLUSH", (f.bin / "ipconfig").string());
        f.environment.set(c.sleeping, "30000");
        const QString console = f.console();
        f.press("Repair Connection");
        const std::string tool = c.netsh_runs == 0 ? "ipconfig" : "netsh";
        ASSERT_TRUE(wait_until([&] { return !f.runs(tool).empty(); }, 10000));
        f.t.window->request_stop();
        ASSERT_TRUE(wait_until([&] { return !f.page().busy(); }, 5000));
        EXPECT_TRUE(f.t.console().contains(c.stop_line)) << f.t.console().toStdString();
        EXPECT_EQ(f.runs("netsh").size(), c.netsh_runs);
        EXPECT_EQ(f.status(), "Connection repair stopped");
        EXPECT_EQ(f.detail(), "The repair sequence was stopped; the remaining steps did not run");
        if (c.keeps_console) {
            EXPECT_EQ(f.console(), console);
        } else {
            // The steps that ended keep their lines.
            const QStringList lines = f.console().split('\n');
            ASSERT_EQ(lines.size(), 10) << f.console().toStdString();
            EXPECT_EQ(lines[0], "[>] Flush DNS cache: ipconfig /flushdns");
            EXPECT_EQ(lines[4], "[i] Exit code: 0");
            EXPECT_TRUE(lines[9].startsWith("[!] Renew DHCP lease failed to start: "));
        }
        EXPECT_EQ(enabled_operation_buttons(f).size(), 6);
    }
}

}  // namespace
}  // namespace tarvenix::test
