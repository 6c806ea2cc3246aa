// The Network Reset tab in the real window, its tools run against the fake "powershell", "ipconfig",
// "nslookup" and "netsh" (network_reset_fixture.h).
#include <gtest/gtest.h>

#include <chrono>

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTextEdit>

#include "network/network_overview.h"
#include "network/ui/network_reset_page.h"
#include "network_reset_fixture.h"
#include "platform/network_adapters.h"
#include "support/gui/window_under_test.h"
#include "support/powershell_fake.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"
#include "systools/powershell_runner.h"

namespace tarvenix::test {

using namespace tarvenix::network;
using namespace tarvenix::shell;
namespace {

namespace fs = std::filesystem;
using Kind = ScriptedPrompts::Kind;

// Whole console text before any tool has run. It is compared in full twice: once for the freshly
// built tab, and once after refused lookups, where finding it unchanged shows that they wrote
// nothing to the console.
const QString START_TEXT =
    "Manual-only network module ready.\n\nNothing in this tab runs automatically.\n"
    "Use 'Load Network Details' only when you want to inspect adapters and IP data.\n"
    "Use 'Repair Connection' only when you want to run the full Windows network reset sequence.";

// Builds one expected table row in the form the fixture's rows() returns. Cells are decoded as
// UTF-8, so accented names in the literals compare as characters with what the page decoded from a
// tool's own code page.
QStringList row(std::initializer_list<const char*> cells) {
    QStringList list;
    for (const char* cell : cells) {
        list << QString::fromUtf8(cell);
    }
    return list;
}

// Checks the layout and starting values with an empty search path and without a click, so that the
// empty run log at the end speaks for construction alone.
TEST(NetworkReset, TheTabAsBuilt) {
    NetworkResetFixture f;
    EXPECT_EQ(f.cards(), (QStringList{"-", "-", "0"}));
    QStringList captions;
    // Each caption is reached through its value label's parent, so the test ties "Host Name" to
    // the host name value and would notice captions swapped between cards.
    for (const char* value : {"host_name_label", "primary_ipv4_label", "active_adapters_label"}) {
        captions << f.named<QLabel>(value)->parentWidget()->findChild<QLabel*>("muted")->text();
    }
    EXPECT_EQ(captions, (QStringList{"Host Name", "Primary IPv4", "Active Adapters"}));

    QLineEdit* target = f.target_edit();
    EXPECT_EQ(target->objectName(), "network_target_edit");
    EXPECT_EQ(target->text(), "8.8.8.8");
    EXPECT_EQ(target->placeholderText(), "Host or IP for manual DNS lookup");
    EXPECT_GE(target->minimumHeight(), 32);
    // The grid has to be the third item in the layout of the panel holding the target edit. An
    // item put in before it makes the cast give null, and the assertion then stops the test before
    // the lambda below uses the pointer.
    auto* grid = qobject_cast<QGridLayout*>(target->parentWidget()->layout()->itemAt(2)->layout());
    ASSERT_NE(grid, nullptr);
    // Returns row, column, row span and column span. The starting values -1, -1, 0, 0 match no
    // expected place, so a widget that is not in the grid fails the comparison.
    const auto place = [grid](QWidget* widget) {
        int row = -1, column = -1, rows = 0, columns = 0;
        grid->getItemPosition(grid->indexOf(widget), &row, &column, &rows, &columns);
        return std::vector<int>{row, column, rows, columns};
    };
    // Row 0, column 1, one row high and five columns wide: the edit fills columns 1 to 5 beside
    // its label in column 0. That makes six columns, which the last button row shares out as three
    // buttons of two columns each.
    EXPECT_EQ(place(target), (std::vector<int>{0, 1, 1, 5}));
    EXPECT_EQ(qobject_cast<QLabel*>(grid->itemAtPosition(0, 0)->widget())->text(), "Network Target");
    const struct {
        const char* text;
        std::vector<int> place;
        bool primary;
    } buttons[] = {
        {"Load Network Details", {1, 0, 1, 1}, true},
        {"DNS Lookup", {1, 1, 1, 1}, false},
        {"Flush DNS Cache", {1, 2, 1, 1}, false},
        {"Release IP", {1, 3, 1, 1}, false},
        {"Renew IP", {1, 4, 1, 1}, false},
        {"Repair Connection", {2, 0, 1, 2}, true},
        {"Copy Network Report", {2, 2, 1, 2}, false},
        {"Open Network Connections", {2, 4, 1, 2}, false},
    };
    for (const auto& each : buttons) {
        QPushButton* button = f.button(each.text);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(place(button), each.place) << each.text;
        // Compared as two booleans, so the check works both ways: a main button without the
        // "primary" object name fails, and so does an ordinary button that has it.
        EXPECT_EQ(button->objectName() == "primary", each.primary) << each.text;
        EXPECT_GE(button->minimumHeight(), 32) << each.text;
    }

    QTableWidget* table = f.table();
    EXPECT_EQ(table->objectName(), "network_table");
    QStringList headers;
    for (int column = 0; column < table->columnCount(); ++column) {
        headers << table->horizontalHeaderItem(column)->text();
    }
    EXPECT_EQ(headers, (QStringList{"Adapter", "IPv4", "Gateway", "DNS", "Status"}));
    // Indexed by column in the order of the headers above: Adapter and DNS share the spare width,
    // while the other three take the width of their contents.
    const QHeaderView::ResizeMode modes[] = {QHeaderView::Stretch, QHeaderView::ResizeToContents,
                                             QHeaderView::ResizeToContents, QHeaderView::Stretch,
                                             QHeaderView::ResizeToContents};
    for (int column = 0; column < 5; ++column) {
        EXPECT_EQ(table->horizontalHeader()->sectionResizeMode(column), modes[column]) << column;
    }
    EXPECT_EQ(table->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(table->alternatingRowColors());
    EXPECT_EQ(table->verticalHeader()->defaultSectionSize(), 28);

    auto* splitter = qobject_cast<QSplitter*>(table->parentWidget());
    ASSERT_NE(splitter, nullptr);
    EXPECT_EQ(splitter->orientation(), Qt::Horizontal);
    // QSplitter keeps a child's stretch factor in that child's size policy, so the 4 to 3 division
    // between table and console side is read back from there.
    EXPECT_EQ(splitter->widget(0)->sizePolicy().horizontalStretch(), 4);
    EXPECT_EQ(splitter->widget(1)->sizePolicy().horizontalStretch(), 3);
    EXPECT_TRUE(splitter->widget(1)->isAncestorOf(f.console_box()));
    EXPECT_EQ(f.console_box()->objectName(), "detailBox");
    EXPECT_TRUE(f.console_box()->isReadOnly());
    EXPECT_EQ(f.console(), START_TEXT);
    // Nothing ran while the tab was built.
    EXPECT_TRUE(read_lines(f.log).empty());
}

// ipconfig is on the path too, so its empty run list shows that a successful PowerShell answer
// makes the fallback unnecessary, not that the fallback was unavailable.
TEST(NetworkReset, LoadRunsTheOverviewScriptAndListsASingleObject) {
    NetworkResetFixture f;
    f.provide({"powershell", "ipconfig"});
    f.environment.set("FAKEBIN_POWERSHELL_OVERVIEW", "object");
    f.click("Load Network Details");
    const auto scripts = recorded_scripts(f.log);
    ASSERT_EQ(scripts.size(), 1u);
    // The recorded script must be the shared prelude followed directly by the overview script; a
    // change to either constant is followed here without editing the test.
    EXPECT_EQ(scripts[0], std::string(systools::POWERSHELL_PRELUDE) + std::string(NETWORK_OVERVIEW_SCRIPT));
    EXPECT_TRUE(f.runs("ipconfig").empty());
    EXPECT_EQ(f.rows(), (std::vector<QStringList>{
                            row({"Ethernet", "10.0.0.5", "10.0.0.1", "10.0.0.1, 8.8.8.8", "Connected"})}));
    EXPECT_EQ(f.cards(), (QStringList{"TEST-PC", "10.0.0.5", "1"}));
    EXPECT_EQ(f.console(),
              "Host: TEST-PC\nPrimary IPv4: 10.0.0.5\nDetected adapters: 1\n\nAvailable tools:\n"
              "1. DNS Lookup for name resolution checks.\n2. Flush DNS Cache for stale resolver state.\n"
              "3. Release / Renew IP for DHCP repair.\n"
              "4. Repair Connection for a full Windows network recovery sequence.\n"
              "5. Copy the visible network report for operator handoff.");
    EXPECT_EQ(f.status(), "Network tools ready");
    EXPECT_EQ(f.detail(), "Adapter inventory and local network overview were refreshed");
}

// Covers the text put in place of missing values: "Unknown adapter" for a name, "-" for a gateway
// or DNS server, "Unknown" for a status, and "Status 9" for a status number without a name of its
// own.
TEST(NetworkReset, AnAdapterWithoutAnyAddressIsDroppedAndEmptyMembersFilled) {
    NetworkResetFixture f;
    f.provide({"powershell", "ipconfig"});
    f.environment.set("FAKEBIN_POWERSHELL_OVERVIEW", "array");
    f.click("Load Network Details");
    EXPECT_EQ(f.rows(), (std::vector<QStringList>{
                            row({"Conexión de área local", "192.168.1.20, 192.168.1.21", "192.168.1.1",
                                 "192.168.1.1", "Connected"}),
                            row({"Unknown adapter", "172.16.0.4", "-", "-", "Unknown"}),
                            row({"Ethernet 3", "10.1.0.9", "-", "-", "Status 9"}),
                        }));
    // The address card repeats the first row's whole IPv4 cell, here two addresses, and the count
    // is that of the rows left after dropping: 3.
    EXPECT_EQ(f.cards(), (QStringList{"TEST-PC", "192.168.1.20, 192.168.1.21", "3"}));
}

// PowerShell is present but fails, which sends the page on to "ipconfig /all". The encoding has to
// be set before the click, because the accented adapter name comes out right only when the output
// is decoded as cp850.
TEST(NetworkReset, TheSpanishFallbackIsReadInTheOemCodePage) {
    NetworkResetFixture f;
    f.provide({"powershell", "ipconfig"});
    f.environment.set("FAKEBIN_POWERSHELL_OVERVIEW", "exit1");
    f.environment.set("FAKEBIN_IPCONFIG_SCRIPT", "es");
    f.t.system.encoding = "cp850";
    f.click("Load Network Details");
    EXPECT_EQ(f.runs("ipconfig"), std::vector<std::string>{"run ipconfig [/all]"});
    // The "(Preferido)" mark stays attached to the address, as "(Preferred)" does in the English
    // output; the page shows the value as ipconfig printed it.
    EXPECT_EQ(f.rows(), (std::vector<QStringList>{
                            row({"Adaptador de LAN inalámbrica Wi-Fi de la oficina",
                                 "192.168.1.20(Preferido)", "192.168.1.1", "192.168.1.1", "Connected"})}));
}

// Neither PowerShell nor ipconfig can be found, so the rows have to come from the platform's
// adapter list. The test is skipped where PowerShell is found whatever the path says, since this
// last resort is then not reached.
TEST(NetworkReset, WithNothingOnThePathTheMachinesOwnAdaptersAreListed) {
    TARVENIX_SKIP_WHERE_SYSTEM_TOOLS_ARE_ALWAYS_FOUND("powershell");
    NetworkResetFixture f;
    f.click("Load Network Details");
    // The expected rows come from the running machine through the same conversion, so the test
    // fixes no adapter names or number; on a machine with no adapters both sides are empty and the
    // card reads 0.
    std::vector<QStringList> expected;
    for (const NetworkAdapterRecord& record :
         records_from_adapters(platform::system_network_adapters().adapters())) {
        expected.push_back({QString::fromStdString(record.name), QString::fromStdString(record.ipv4),
                            QString::fromStdString(record.gateway), QString::fromStdString(record.dns),
                            QString::fromStdString(record.status)});
    }
    EXPECT_EQ(f.rows(), expected);
    EXPECT_EQ(f.cards()[2], QString::number(static_cast<int>(expected.size())));
    EXPECT_EQ(f.status(), "Network tools ready");
}

// nslookup is provided, so an empty run list means the page refused the target itself. A leading
// "-" matters because nslookup would read such an argument as an option.
TEST(NetworkReset, HostileLookupTargetsStartNothing) {
    NetworkResetFixture f;
    f.provide({"nslookup"});
    const struct {
        QString target;
        QString message;
    } cases[] = {
        {"", "Enter a host or IP address first."},
        {"   \t ", "Enter a host or IP address first."},
        {"-type=any", "Enter a valid host name or IP address."},
        {"-", "Enter a valid host name or IP address."},
        {"/?", "Enter a valid host name or IP address."},
        {"a b", "Enter a valid host name or IP address."},
        {"example.com\n-type=any", "Enter a valid host name or IP address."},
        {"example.com & calc", "Enter a valid host name or IP address."},
        {"$(whoami).example", "Enter a valid host name or IP address."},
        {"-host.example", "Enter a valid host name or IP address."},
    };
    for (const auto& c : cases) {
        // Clearing first leaves just this case's message in the list, which is compared as a
        // whole; a second prompt for one target would fail too.
        f.t.prompts->clear();
        f.target_edit()->setText(c.target);
        f.click("DNS Lookup");
        EXPECT_EQ(f.t.prompts->texts(Kind::Information), QStringList{c.message}) << c.target.toStdString();
    }
    // The log gathers runs from the whole loop, so one check at the end covers every target.
    EXPECT_TRUE(f.runs("nslookup").empty());
    EXPECT_EQ(f.console(), START_TEXT);
}

// The blanks around the target are gone from the argument, the status and the detail. The error
// stream's "Non-authoritative answer:" follows the complete standard output, whatever order the
// tool wrote them in.
TEST(NetworkReset, ALookupShowsOutputThenErrorStreamAndItsExitCode) {
    NetworkResetFixture f;
    f.provide({"nslookup"});
    f.target_edit()->setText("  example.com ");
    f.click("DNS Lookup");
    EXPECT_EQ(f.runs("nslookup"), std::vector<std::string>{"run nslookup [example.com]"});
    EXPECT_EQ(f.console(),
              "Server:  router.lan\nAddress:  10.0.0.1\n\nName:    example.com\nAddress:  93.184.215.14\n\n\n"
              "Non-authoritative answer:");
    EXPECT_EQ(f.status(), "DNS lookup completed for example.com");
    EXPECT_EQ(f.detail(), "Network command completed successfully: nslookup example.com");

    // A non-zero exit is a result, not a failure to run: the output is still shown and the code
    // goes into the detail line, without a prompt.
    f.target_edit()->setText("fail.example");
    f.click("DNS Lookup");
    EXPECT_TRUE(f.console().endsWith("*** router.lan can't find fail.example: Non-existent domain"));
    EXPECT_EQ(f.status(), "Network command finished with warnings");
    EXPECT_EQ(f.detail(), "Exit code 1: nslookup fail.example");
    EXPECT_TRUE(f.t.prompts->shown.empty());
}

// The steps build on each other: the load gives the leased address, the release replaces it, and
// the renewal brings it back. The fake's state file, set by the fixture, lies in this test's own
// folder, so a release does not carry over into another test.
TEST(NetworkReset, AfterReleaseTheConsoleKeepsTheOutputWhileCardsAndTableChange) {
    NetworkResetFixture f;
    f.provide({"ipconfig"});
    f.click("Load Network Details");
    EXPECT_EQ(
        f.rows(),
        (std::vector<QStringList>{
            row({"Ethernet adapter Ethernet", "10.0.0.5(Preferred)", "10.0.0.1", "10.0.0.1", "Connected"}),
            row({"Unknown adapter VPN", "172.16.4.2(Preferred)", "-", "-", "Connected"}),
        }));
    EXPECT_EQ(f.cards(), (QStringList{"TEST-PC", "10.0.0.5(Preferred)", "2"}));

    f.click("Release IP");
    EXPECT_TRUE(f.console().startsWith("Windows IP Configuration\n\n\nEthernet adapter Ethernet:"))
        << f.console().toStdString();
    // "Available tools:" belongs to the text that a load writes. Its absence shows that the
    // refresh after the command updated cards and table but left the command's output in the
    // console.
    EXPECT_FALSE(f.console().contains("Available tools:"));
    EXPECT_EQ(f.rows()[0], row({"Ethernet adapter Ethernet", "169.254.33.7(Preferred)", "-",
                                "fec0:0:0:ffff::1%1", "Connected"}));
    EXPECT_EQ(f.cards(), (QStringList{"TEST-PC", "169.254.33.7(Preferred)", "2"}));
    EXPECT_EQ(f.status(), "DHCP lease release completed");
    EXPECT_EQ(f.detail(), "Network command completed successfully: ipconfig /release");

    f.click("Renew IP");
    EXPECT_TRUE(f.console().contains("IPv4 Address. . . . . . . . . . . : 10.0.0.5"));
    EXPECT_EQ(f.cards()[1], "10.0.0.5(Preferred)");
    EXPECT_EQ(f.status(), "DHCP lease renewal completed");

    // The fake prints its success text but exits with 1. The page goes by the exit code, so the
    // status speaks of warnings although the console reports success.
    f.environment.set("FAKEBIN_IPCONFIG_EXIT_FLUSHDNS", "1");
    f.click("Flush DNS Cache");
    EXPECT_EQ(f.console(), "Windows IP Configuration\n\nSuccessfully flushed the DNS Resolver Cache.");
    EXPECT_EQ(f.status(), "Network command finished with warnings");
    EXPECT_EQ(f.detail(), "Exit code 1: ipconfig /flushdns");
    EXPECT_TRUE(f.t.prompts->shown.empty());
}

TEST(NetworkReset, ACommandThatCannotStartOrRunsOutOfTimeWarnsAndRefreshesNothing) {
    NetworkResetFixture f;
    f.provide({"ipconfig"});
    f.click("Load Network Details");
    // These copies are taken after a load has filled the page, so a refresh or a cleared console
    // after either failure below would show as a difference.
    const QString console = f.console();
    const QStringList cards = f.cards();
    const std::vector<QStringList> rows = f.rows();
    f.t.window->set_status("Before");

    NetworkResetLimits limits;
    // The limit is 1 second against a fake that sleeps for 10, so the command is ended by the
    // limit; the message gives it as 1000 ms.
    limits.command = std::chrono::seconds(1);
    f.page().set_time_limits(limits);
    f.environment.set("FAKEBIN_IPCONFIG_SLEEP_MS", "10000");
    f.click("Release IP");
    ASSERT_EQ(f.t.prompts->texts(Kind::Warning),
              QStringList{"Network command failed.\n\nipconfig did not finish within 1000 ms."});

    f.t.prompts->clear();
    // With the fake removed, the same tool now fails at the start instead of at the limit. The
    // text after the heading depends on how the start failed, so only the heading and the tool's
    // name are checked.
    fs::remove(f.bin / "ipconfig");
    f.click("Flush DNS Cache");
    const QStringList warnings = f.t.prompts->texts(Kind::Warning);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith("Network command failed.\n\n")) << warnings[0].toStdString();
    EXPECT_TRUE(warnings[0].contains("ipconfig")) << warnings[0].toStdString();

    EXPECT_EQ(f.console(), console);
    EXPECT_EQ(f.cards(), cards);
    EXPECT_EQ(f.rows(), rows);
    // The status line no longer names the command that ran: it says how it ended.
    EXPECT_EQ(f.status(), "Network command failed");
    // The detail line carries the same reason as the prompt, without the heading and the blank
    // line after it.
    EXPECT_EQ("Network command failed.\n\n" + f.detail(), warnings[0]);
    // The load's overview was the only one.
    EXPECT_EQ(f.runs("ipconfig [/all]").size(), 1u);
}

// The fake ipconfig deletes itself after the flush, so the release and the renewal cannot start,
// while netsh still can. The repair has to go on past both and still end as completed.
TEST(NetworkReset, ARepairWhoseSecondStepCannotStartGoesOn) {
    TARVENIX_SKIP_WHERE_SYSTEM_TOOLS_ARE_ALWAYS_FOUND("ipconfig");
    NetworkResetFixture f;
    f.provide({"ipconfig", "netsh"});
    f.environment.set("FAKEBIN_IPCONFIG_REMOVE_AFTER_FLUSH", (f.bin / "ipconfig").string());
    f.click("Repair Connection");
    const QStringList lines = f.console().split('\n');
    // Asserted, not just expected, because the checks below index up to lines[13] and would read
    // past the end of a shorter list.
    ASSERT_EQ(lines.size(), 14) << f.console().toStdString();
    EXPECT_EQ(lines[0], "[>] Flush DNS cache: ipconfig /flushdns");
    EXPECT_EQ(lines[1], "Windows IP Configuration");
    EXPECT_EQ(lines[3], "Successfully flushed the DNS Resolver Cache.");
    EXPECT_EQ(lines[4], "[i] Exit code: 0");
    EXPECT_EQ(lines[5], "");
    EXPECT_EQ(lines[6], "[>] Release DHCP lease: ipconfig /release");
    // A step that could not start leaves a single line in place of output and exit code, and the
    // next heading follows at once. A step that ran, like the flush above, is followed by an empty
    // line.
    EXPECT_TRUE(lines[7].startsWith("[!] Release DHCP lease failed to start: ")) << lines[7].toStdString();
    EXPECT_EQ(lines[8], "[>] Renew DHCP lease: ipconfig /renew");
    EXPECT_TRUE(lines[9].startsWith("[!] Renew DHCP lease failed to start: "));
    EXPECT_EQ(lines[10], "[>] Reset Winsock: netsh winsock reset");
    EXPECT_EQ(lines[11], "Successfully reset the Winsock Catalog.");
    EXPECT_EQ(lines[12], "You must restart the computer in order to complete the reset.");
    EXPECT_EQ(lines[13], "[i] Exit code: 0");
    EXPECT_EQ(f.status(), "Connection repair completed");
    EXPECT_EQ(f.detail(), "Network repair finished. A system restart is recommended to finalize all resets");
    EXPECT_EQ(f.runs("netsh"), std::vector<std::string>{"run netsh [winsock] [reset]"});
}

// The advice to restart depends on what netsh printed: the English and Spanish outputs lead to it,
// while the quiet one gives the plain closing detail, though all three repairs complete.
TEST(NetworkReset, RestartAndReinicieMarkTheRestart) {
    const struct {
        const char* netsh;
        const char* encoding;
        const char* detail;
    } cases[] = {
        {"en", "utf-8", "Network repair finished. A system restart is recommended to finalize all resets"},
        {"es", "cp850", "Network repair finished. A system restart is recommended to finalize all resets"},
        {"quiet", "utf-8", "Tarvenix completed the Windows network repair sequence"},
    };
    for (const auto& c : cases) {
        // A new fixture for each case gives it an empty log, so the count of four ipconfig runs
        // below belongs to one repair.
        NetworkResetFixture f;
        f.provide({"ipconfig", "netsh"});
        f.environment.set("FAKEBIN_NETSH_SCRIPT", c.netsh);
        f.t.system.encoding = c.encoding;
        f.click("Repair Connection");
        EXPECT_EQ(f.status(), "Connection repair completed") << c.netsh;
        EXPECT_EQ(f.detail(), c.detail) << c.netsh;
        EXPECT_TRUE(f.console().endsWith("[i] Exit code: 0")) << c.netsh;
        EXPECT_EQ(f.runs("ipconfig").size(), 4u) << c.netsh;  // three steps and the silent refresh
    }
    // Checks the Spanish text itself, which the loop does not: the accents in "catálogo" and
    // "restableció" survive only if netsh's output is decoded as cp850.
    NetworkResetFixture f;
    f.provide({"ipconfig", "netsh"});
    f.environment.set("FAKEBIN_NETSH_SCRIPT", "es");
    f.t.system.encoding = "cp850";
    f.click("Repair Connection");
    EXPECT_TRUE(f.console().contains("Reinicie el equipo para completar el restablecimiento."));
    EXPECT_TRUE(f.console().contains("El catálogo de Winsock se restableció correctamente."));
}

TEST(NetworkReset, CopyPutsTheConsoleOnTheClipboard) {
    NetworkResetFixture f;
    f.provide({"nslookup"});
    f.click("DNS Lookup");
    f.click("Copy Network Report");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), f.console());
    EXPECT_TRUE(f.console().contains("Name:    8.8.8.8"));
    EXPECT_EQ(f.status(), "Network report copied");
    EXPECT_EQ(f.detail(), "The current Network Console output was copied to the clipboard");
}

// Unlike a failed network command, which rewrites the status line, a failed opening only shows its
// warning, so the "Before" set beforehand has to survive.
TEST(NetworkReset, NetworkConnectionsAreNotAvailableHere) {
    TARVENIX_SKIP_WHERE_SYSTEM_TOOLS_ARE_ALWAYS_FOUND("control.exe");
    NetworkResetFixture f;
    f.t.window->set_status("Before");
    f.click("Open Network Connections");
    EXPECT_EQ(
        f.t.prompts->texts(Kind::Warning),
        QStringList{
            "Network Connections could not be opened.\n\ncontrol.exe is not available on this system."});
    EXPECT_EQ(f.status(), "Before");
}

}  // namespace
}  // namespace tarvenix::test
