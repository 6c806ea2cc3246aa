// The Live Network tab in the real window: snapshots from a scripted connection list (or the machine's
// own), the firewall played by the fake "powershell", the prompts answered by the scripted prompt object
// and the alert and the manager run by a runner that looks at them and presses their buttons.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>

#include "app/shell/constants.h"
#include "app/shell/operator_dialogs.h"
#include "app/shell/page_scroll.h"
#include "app/shell/paths.h"
#include "network/live_network_text.h"
#include "network/ui/blocked_hosts_dialog.h"
#include "network/ui/live_network_alert_dialog.h"
#include "network/ui/live_network_page.h"
#include "platform/loopback_connections.h"
#include "support/gui/live_network_probe.h"
#include "support/gui/responsiveness.h"
#include "support/gui/table_selection.h"
#include "support/gui/window_under_test.h"
#include "support/layout/layout_check.h"
#include "support/powershell_fake.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"

namespace tarvenix::test {

using namespace tarvenix::network;
using namespace tarvenix::shell;
namespace {

namespace fs = std::filesystem;
using Kind = ScriptedPrompts::Kind;

// Compared in full by the tests for blocking, lockdown and the blocked hosts manager, which all
// have to stop at this same warning.
const QString RIGHTS_WARNING = QStringLiteral(
    "Administrator rights are required for network defense actions.\n\nUse Tools > Relaunch as Administrator "
    "and try again.");
// The answer to blocking or trusting without a usable row, and to "Unblock Host" when there is
// neither a selection nor a top host.
const QString SELECT_ROW =
    QStringLiteral("Select a live network row with a valid external remote host first.");

// The connection list of the test's choosing; each read gives the rows as they are then (the page reads
// it on a short task's thread while the test waits). `unavailable`: the system gives no list, so the
// page falls back to "netstat -n".
class ScriptedConnections : public platform::ConnectionList {
public:
    // Called on a task's thread. The read is counted before the availability check, so a refused
    // read counts too. No list at all (nullopt) differs from an empty list, which is a valid
    // snapshot with 0 connections.
    std::optional<std::vector<platform::SocketConnection>> tcp_connections() const override {
        ++reads;
        if (unavailable) {
            return std::nullopt;
        }
        return rows;
    }
    // Not synchronised, so a test has to replace it while no snapshot is under way, as after
    // settle(). The timer's next read needs the event loop and therefore cannot overlap with the
    // assignment.
    std::vector<platform::SocketConnection> rows;
    std::atomic<bool> unavailable{false};
    // Mutable because the counting happens in a const method, and atomic because the test polls it
    // while a task's thread adds to it.
    mutable std::atomic<int> reads{0};
};

class ScriptedAdapters : public platform::NetworkAdapterSource {
public:
    std::vector<platform::NetworkAdapter> adapters() const override { return list; }
    // Empty unless a test fills it. The machine then has no gateway or DNS server that automatic
    // blocking would have to spare.
    std::vector<platform::NetworkAdapter> list;
};

// `count` connections in `state` from this machine to `remote` (an address, brackets for IPv6) on `port`.
std::vector<platform::SocketConnection> connections_to(const std::string& remote, int count,
                                                       const std::string& state = "SYN_SENT",
                                                       int port = 8081) {
    // The defaults, SYN_SENT on port 8081, are what makes twenty rows critical. Tests that want a
    // calm snapshot pass ESTABLISHED and a web port instead.
    std::vector<platform::SocketConnection> rows;
    for (int i = 0; i < count; ++i) {
        rows.push_back({"TCP", "10.0.0.5:" + std::to_string(50000 + rows.size()),
                        remote + ":" + std::to_string(port), state});
    }
    return rows;
}

// Puts several groups of rows into one snapshot, in the order given.
std::vector<platform::SocketConnection> joined(std::vector<std::vector<platform::SocketConnection>> parts) {
    std::vector<platform::SocketConnection> rows;
    for (auto& part : parts) {
        rows.insert(rows.end(), part.begin(), part.end());
    }
    // Local ports unique across the parts.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Each part was numbered from 50000 on its own, so two parts would share local ports.
        // Renumbered by position, the second of two parts with 30 and 25 rows starts at 50030.
        rows[i].local = "10.0.0.5:" + std::to_string(50000 + i);
    }
    return rows;
}

struct LiveNetworkFixture {
    // `show`: the tab is shown first, which builds its view.
    explicit LiveNetworkFixture(bool admin = false, bool show = true) : t(admin) {
        environment.set("FAKEBIN_LOG", log.string());
        // The fake shell keeps its firewall rules in this file, so a later listing sees what an
        // earlier block created. It lies in the test's own folder, so no rule carries over to
        // another test.
        environment.set("FAKEBIN_POWERSHELL_RULES", (dir / "rules.txt").string());
        // Variables left in the surrounding environment could change how the fake answers. Tests
        // that need one set it after the fixture is built.
        for (const char* name : {"FAKEBIN_POWERSHELL_REFUSE_REMOTE", "FAKEBIN_POWERSHELL_STDOUT_HEX",
                                 "FAKEBIN_POWERSHELL_STDERR_HEX", "FAKEBIN_POWERSHELL_EXIT",
                                 "FAKEBIN_POWERSHELL_SLEEP_MS", "FAKEBIN_POWERSHELL_OVERVIEW"}) {
            environment.unset(name);
        }
        // Both sources are replaced before the tab is shown and before any snapshot, so that the
        // machine's own connections and adapters do not get into a test.
        page().set_connection_source(connections);
        page().set_adapter_source(adapters);
        // Takes the place of running the dialog modally: the test's callback acts on the dialog
        // and its result is handed back at once. Without a callback the dialog is only recorded by
        // its object name.
        page().set_dialog_runner([this](QDialog& dialog) {
            dialogs.push_back(dialog.objectName());
            if (on_dialog) {
                on_dialog(dialog);
            }
            return dialog.result();
        });
        if (show) {
            t.window->show_page(QStringLiteral("live_network"));
        }
    }

    // The page as it is (find_page would build its view).
    LiveNetworkPage& page() {
        // The cast is dereferenced directly, so the page has to be registered under this name and
        // be of this type. Only the page object is looked up, which is what lets a test ask for it
        // while no view exists.
        return *dynamic_cast<LiveNetworkPage*>(t.window->page(QStringLiteral("live_network")));
    }
    // The widgets, by name, of the view (built by the constructor's show).
    test::LiveNetworkWidgets w() { return live_network_widgets(page().widget()); }
    // Finds a button by its exact text. It returns a value, so it cannot use ASSERT, which needs a
    // void function; it records the failure and returns null.
    QPushButton* button(const QString& text) {
        for (QPushButton* each : w().buttons) {
            if (each->text() == text) {
                return each;
            }
        }
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }
    // Waits until the page's snapshot and firewall operations have been applied.
    void settle() {
        // Both conditions are needed: the page may still have a job of its own while the window's
        // short tasks are idle, and the other way round. wait_until keeps the event loop turning,
        // which delivers the results. A timeout ends this helper only, not the test that called
        // it.
        ASSERT_TRUE(wait_until([this] {
            return !page().jobs_pending() && !t.window->short_tasks().busy(QStringLiteral("live_network"));
        }));
    }
    // Prompts are asked during the click, so their answers have to be queued before this call. To
    // look at the page while the operation is still running, call button()->click() instead,
    // without the settling.
    void click(const QString& text) {
        button(text)->click();
        settle();
    }
    // One snapshot as "Refresh Snapshot" takes it, once it was applied.
    void snapshot() {
        // The argument marks a snapshot asked for by hand; the timer's own pass false.
        page().refresh_live_network_snapshot(true);
        settle();
    }
    QStringList feed_lines() { return w().feed->toPlainText().split(QLatin1Char('\n')); }
    // The feed lines without their time stamps.
    QStringList feed_messages() {
        // Keeps the stamped lines only, so the start text, which has no stamp, drops out. The
        // first 11 characters are cut, the length of a stamp such as "[10:00:00] ", and what is
        // left begins with the level, as in "[INFO] ...".
        QStringList messages;
        for (const QString& line : feed_lines()) {
            if (line.startsWith(QLatin1Char('['))) {
                messages << line.mid(11);
            }
        }
        return messages;
    }
    // Matches a whole line, not a part of one, so callers have to give the complete message with
    // its level.
    bool fed(const QString& message) { return feed_messages().contains(message); }
    QString status() { return t.window->frame().status_label->text(); }
    QString detail() { return t.window->frame().detail_label->text(); }
    // Counts the starts of the fake shell recorded in the log. Tests use it to prove that an
    // action did, or did not, reach the firewall.
    std::size_t powershell() const { return powershell_runs(log); }
    // Selects the first row whose remote column (2) has exactly this text, port and IPv6 brackets
    // included, for example "[2001:db8::5]:443".
    void select_remote(const QString& remote) {
        QTableWidget* table = w().live_network_table;
        for (int row = 0; row < table->rowCount(); ++row) {
            if (table->item(row, 2)->text() == remote) {
                select_rows(*table, {row});
                return;
            }
        }
        ADD_FAILURE() << "no row with remote " << remote.toStdString();
    }
    // Goes through the widgets as a user would, so the view must have been built. The choices
    // start at 2 hits, so thresholds 2, 3 and 4 are indexes 0, 1 and 2.
    void set_policy(bool auto_block, int threshold) {
        w().auto_block_check->setChecked(auto_block);
        w().threshold_combo->setCurrentIndex(threshold - 2);
    }
    // A critical snapshot whose top host is `host` (twenty SYN_SENT rows on a non-standard port).
    void critical_snapshot(const std::string& host) {
        // The port is added behind the host, so an IPv6 host has to be passed in brackets. The
        // rows stay in place afterwards: a later refresh sees the same pressure again.
        connections.rows = connections_to(host, 20);
        snapshot();
    }
    void healthy_snapshot() {
        // No connections at all. This ends a run of critical snapshots, which is what allows a new
        // alert.
        connections.rows.clear();
        snapshot();
    }
    // The open threat alert, or null.
    LiveNetworkAlertDialog* alert() {
        // The cast of a null pointer is null as well, so this also serves to wait until the alert
        // has gone.
        return qobject_cast<LiveNetworkAlertDialog*>(
            t.prompts->open_alert(QStringLiteral("live_network_threat")));
    }
    // Counts the alerts that were raised, closed ones included, so it tells a refreshed alert from
    // a second one.
    int alerts_shown() const { return static_cast<int>(t.prompts->texts(Kind::Alert).size()); }

    // The sources come before the window: a snapshot still being taken when the test ends reads them on
    // its thread until the window, going first, has joined it.
    ScriptedConnections connections;
    ScriptedAdapters adapters;
    WindowUnderTest t;
    TempDir dir;
    // Built from dir, so it has to be declared after it.
    fs::path log = dir / "fake.log";
    ScopedEnvironment environment;
    QStringList dialogs;
    // Run by the dialog runner while the page is still inside its call to open the dialog. Tests
    // press the dialog's buttons from here.
    std::function<void(QDialog&)> on_dialog;
};

// Settings, the published start, snapshots and the stop all work on a tab never shown, which builds no
// widget for them; its first show displays the state as it then stands.
TEST(LiveNetworkPage, WorksBeforeTheFirstShowWhichShowsTheStateAsItStands) {
    // Both false: no administrator rights, and the tab is not shown, so w() and the helpers that
    // use it have to wait until show_page() below.
    LiveNetworkFixture f(false, false);
    QObject& page = f.page();
    // The threshold of 3 lies above the two critical snapshots that follow, so automatic blocking
    // is on but does not act, and the hits remain to be counted.
    f.page().load_settings(QJsonObject{{"live_network_auto_start", true},
                                       {"live_network_allowlist", QJsonArray{"10.0.0.7"}},
                                       {"live_network_auto_block_enabled", true},
                                       {"live_network_auto_block_threshold", 3}});
    f.connections.rows = connections_to("203.0.113.9", 20);
    f.page().actions()[0]->trigger();  // the published start
    f.settle();
    f.page().refresh_live_network_snapshot(false);  // what a tick asks for
    f.settle();
    EXPECT_TRUE(f.page().live_network_running());
    // One hit from the snapshot taken by the start and one from the tick's snapshot.
    EXPECT_EQ(f.page().critical_hits("203.0.113.9"), 2);
    // Both snapshots are critical and follow each other, so they belong to one run and raise one
    // alert.
    EXPECT_EQ(f.alerts_shown(), 1);
    EXPECT_EQ(f.status(), "Live network critical");
    // No widget may hang below the page object yet. The next line looks for the view by name in
    // the whole window, in case it was built under another parent.
    EXPECT_TRUE(page.findChildren<QWidget*>().isEmpty());
    EXPECT_EQ(f.t.window->findChild<QWidget*>(QStringLiteral("liveNetworkPage")), nullptr);

    ASSERT_TRUE(f.t.window->show_page(QStringLiteral("live_network")));
    const LiveNetworkWidgets w = f.w();
    ASSERT_NE(w.feed, nullptr);
    EXPECT_EQ(w.status_label->text(), "Live network critical");
    EXPECT_EQ(w.badge->text(), "NETWORK RISK CRITICAL");
    // The first 20 characters of the start text are exactly "Start live monitorin", so this says
    // that the header has moved on to the snapshot's text.
    EXPECT_NE(w.header_label->text().left(20), "Start live monitorin");
    EXPECT_EQ(w.live_connections.value->text(), "20");
    EXPECT_EQ(w.top_remote_host.value->text(), "203.0.113.9");
    EXPECT_EQ(w.risk_level.value->text(), "Critical");
    EXPECT_EQ(w.live_network_table->rowCount(), 20);
    EXPECT_EQ(w.visible_count_label->text(), "20 visible connections");
    EXPECT_TRUE(w.summary_box->toPlainText().contains("203.0.113.9"));
    EXPECT_TRUE(f.fed("[INFO] Live network monitoring was enabled."));
    // One line per snapshot: the feed kept both although there was no text box to write them to.
    EXPECT_EQ(f.feed_messages().filter("Connections=20").size(), 2);
    EXPECT_TRUE(w.auto_start_check->isChecked());
    EXPECT_TRUE(w.auto_block_check->isChecked());
    EXPECT_EQ(w.threshold_combo->currentText(), "3 critical hits");
    EXPECT_TRUE(w.allowlist_box->toPlainText().contains("10.0.0.7"));

    // And the view follows what comes next.
    f.page().stop_live_network_monitoring();
    // The widgets were looked up before the stop, so the existing view has to be updated, not a
    // new one built.
    EXPECT_EQ(w.status_label->text(), "Inactive");
    EXPECT_TRUE(f.fed("[INFO] Live network monitoring was stopped."));
}

TEST(LiveNetworkPage, StartTextsPanelsAndButtons) {
    LiveNetworkFixture f;
    // The helper returns a temporary; binding it to a const reference keeps it alive to the end of
    // the test.
    const LiveNetworkWidgets& w = f.w();
    EXPECT_EQ(w.badge->text(), "NETWORK MONITOR READY");
    EXPECT_EQ(w.badge->objectName(), "chip");
    EXPECT_EQ(w.header_label->text(),
              "Start live monitoring to watch real-time connection pressure, peer "
              "concentration, and possible flood indicators.");
    EXPECT_EQ(w.status_label->text(), "Inactive");
    EXPECT_EQ(w.status_label->objectName(), "status");
    EXPECT_FALSE(w.auto_start_check->isChecked());
    const struct {
        const char* text;
        const char* style;
    } buttons[] = {{"Start Network Monitoring", "primary"},
                   {"Stop Monitoring", "danger"},
                   {"Refresh Snapshot", ""},
                   {"Copy Network Report", ""},
                   {"Block Selected Remote Host", "primary"},
                   {"Block Top Remote Host", "primary"},
                   {"Trust Selected Host", "primary"},
                   {"Unblock Host", ""},
                   {"Emergency Lockdown", "danger"},
                   {"Export Incident Report", ""},
                   {"Blocked Hosts Manager", ""},
                   {"Open Firewall Rules", ""}};
    // The count must hold before the loop below indexes the buttons. It also means that a new
    // button has to be added to the table above, in its place.
    ASSERT_EQ(w.buttons.size(), 12);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(w.buttons[i]->text(), buttons[i].text);
        // The object name is checked because it carries the button's style; an empty one is a
        // plain button.
        EXPECT_EQ(w.buttons[i]->objectName(), buttons[i].style) << buttons[i].text;
    }
    const struct {
        const Card* card;
        const char* value;
    } cards[] = {{&w.live_connections, "0"}, {&w.established, "0"},    {&w.syn_sent, "0"},
                 {&w.time_wait, "0"},        {&w.external_peers, "0"}, {&w.top_remote_host, "-"},
                 {&w.burst_growth, "0"},     {&w.listening, "0"},      {&w.risk_level, "Healthy"},
                 {&w.last_snapshot, "-"}};
    for (const auto& c : cards) {
        EXPECT_EQ(c.card->value->text(), c.value);
    }
    EXPECT_EQ(w.state_combo->count(), 5);
    EXPECT_EQ(w.state_combo->itemText(4), "Time Wait only");
    EXPECT_EQ(w.search_edit->placeholderText(), "Search remote host, local port, protocol, or state...");
    EXPECT_EQ(w.visible_count_label->text(), "0 visible connections");
    EXPECT_EQ(w.threshold_combo->currentText(), "2 critical hits");
    EXPECT_EQ(w.allowlist_box->toPlainText(), "No trusted hosts configured.");
    EXPECT_EQ(w.live_network_table->objectName(), "live_network_table");
    EXPECT_EQ(w.live_network_table->columnCount(), 4);
    EXPECT_EQ(w.feed->toPlainText(),
              "Live network monitoring ready.\n\nStart monitoring to inspect active sockets, "
              "pressure spikes, peer concentration, and unusual connection bursts.");
    EXPECT_EQ(w.summary_box->toPlainText(),
              "Executive summary will appear here after the first live network snapshot.");
    // These are the names under which other parts of the window reach the page, so renaming an
    // action fails here.
    for (const char* name : {"start_live_network_monitoring", "stop_live_network_monitoring",
                             "show_blocked_hosts_manager", "open_live_network_center"}) {
        EXPECT_NE(f.t.window->page_action(QString::fromLatin1(name)), nullptr) << name;
    }
}

TEST(LiveNetworkPage, StartingTwiceKeepsOneTimerAndEachRunStartsWithoutGrowth) {
    LiveNetworkFixture f;
    f.connections.rows = connections_to("203.0.113.9", 3, "ESTABLISHED", 443);
    f.click("Refresh Snapshot");  // a manual snapshot before the run
    EXPECT_EQ(f.status(), "Live network monitoring");
    // The timer does not exist before the first start; a manual snapshot does not create it.
    EXPECT_EQ(f.page().live_network_timer(), nullptr);

    f.connections.rows = connections_to("203.0.113.9", 8, "ESTABLISHED", 443);
    f.click("Start Network Monitoring");
    QTimer* timer = f.page().live_network_timer();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), LIVE_NETWORK_POLL_MS);
    EXPECT_NE(timer->parent(), nullptr);
    // Eight rows after the three of the manual snapshot would be a growth of 5. Zero shows that a
    // run does not measure against what was taken before it.
    EXPECT_EQ(f.w().burst_growth.value->text(), "0");
    EXPECT_EQ(f.w().badge->text(), "NETWORK MONITOR ACTIVE");
    // The snapshot's own line, then the start's.
    const QStringList messages = f.feed_messages();
    // Guards the access to the last but one entry below.
    ASSERT_GE(messages.size(), 2);
    EXPECT_EQ(messages.last(), "[INFO] Live network monitoring was enabled.");
    EXPECT_EQ(messages[messages.size() - 2],
              "[INFO] Connections=8, established=8, external_peers=1, top_remote=203.0.113.9 (8), "
              "severity=Healthy");

    f.click("Start Network Monitoring");
    EXPECT_EQ(f.t.prompts->texts(Kind::Information),
              QStringList{"Live network monitoring is already running."});
    // The same object and not just another active timer: a second one would double the snapshots.
    EXPECT_EQ(f.page().live_network_timer(), timer);

    f.click("Stop Monitoring");
    // The timer is stopped but kept, and the restart below uses it again.
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(f.w().status_label->text(), "Inactive");
    EXPECT_EQ(f.w().badge->text(), "NETWORK MONITOR READY");
    EXPECT_EQ(f.detail(), "Live network monitoring is not running");
    EXPECT_EQ(f.feed_messages().last(), "[INFO] Live network monitoring was stopped.");

    f.connections.rows = connections_to("203.0.113.9", 12, "ESTABLISHED", 443);
    f.page().actions()[0]->trigger();  // the published start
    f.settle();
    EXPECT_EQ(f.page().live_network_timer(), timer);
    // The run before ended with 8 connections, so 4 would show here if the old total had survived
    // the stop.
    EXPECT_EQ(f.w().burst_growth.value->text(), "0");
    // While the run goes on the timer's snapshots measure growth.
    f.connections.rows = connections_to("203.0.113.9", 15, "ESTABLISHED", 443);
    // Taken after settling, so the next higher count has to come from a tick of the timer.
    const int reads = f.connections.reads;
    ASSERT_TRUE(wait_until([&] { return f.connections.reads > reads; }, 8000));
    // A counted read only means that the list was fetched. The figures reach the cards once the
    // result has been applied, which is what this waits for.
    f.settle();
    // Now the run goes on, so 15 against the 12 of its first snapshot gives 3. Further ticks would
    // bring this back to 0, so it has to be read straight away.
    EXPECT_EQ(f.w().burst_growth.value->text(), "3");
    f.page().stop_live_network_monitoring();
}

TEST(LiveNetworkPage, OneAlertPerUnbrokenRunOfCriticalSnapshots) {
    LiveNetworkFixture f;
    f.critical_snapshot("203.0.113.9");
    EXPECT_EQ(f.alerts_shown(), 1);
    LiveNetworkAlertDialog* alert = f.alert();
    ASSERT_NE(alert, nullptr);
    // A modal alert would hold up the window and with it the monitoring behind it.
    EXPECT_FALSE(alert->isModal());
    EXPECT_EQ(alert->windowTitle(), "Tarvenix Network Threat Alert");
    EXPECT_EQ(alert->size(), QSize(720, 520));
    EXPECT_EQ(alert->connections_value()->text(), "20");
    EXPECT_EQ(alert->syn_sent_value()->text(), "20");
    EXPECT_EQ(alert->banner()->text(), "Severity: Critical. Top remote host: 203.0.113.9 (20 connections).");
    EXPECT_TRUE(alert->details()->toPlainText().contains("Top remote peers:\n203.0.113.9: 20\n"));
    EXPECT_EQ(f.status(), "Live network critical");
    EXPECT_EQ(f.w().badge->text(), "NETWORK RISK CRITICAL");
    EXPECT_TRUE(
        f.fed("[CRITICAL] Potential flood or DDoS-style network pressure detected. Immediate review is "
              "recommended. Source: 203.0.113.9 (20 connections)."));
    alert->close_button()->click();
    // Closing does not remove the alert at once; the event loop has to turn before it is gone.
    ASSERT_TRUE(wait_until([&] { return f.alert() == nullptr; }));
    f.critical_snapshot("203.0.113.9");
    // Closing the alert does not end the run. Only a snapshot that is not critical does, as the
    // next lines show.
    EXPECT_EQ(f.alerts_shown(), 1);  // the same run
    f.healthy_snapshot();
    EXPECT_FALSE(f.page().live_network_alert_active());
    f.critical_snapshot("203.0.113.9");
    EXPECT_EQ(f.alerts_shown(), 2);
}

// The alert opened by a monitoring tick stays open while the timer goes on: snapshots and the automatic
// block continue, and later critical ticks refresh the one alert instead of stacking more.
TEST(LiveNetworkPage, SnapshotsAndAutoBlockContinueWhileTheAlertIsOpen) {
    LiveNetworkFixture f(true);
    // With a threshold of 3, the snapshot taken by the start is only the first hit and leaves two
    // for the timer.
    f.set_policy(true, 3);
    f.connections.rows = connections_to("203.0.113.9", 20);
    f.click("Start Network Monitoring");
    ASSERT_NE(f.alert(), nullptr);
    LiveNetworkAlertDialog* alert = f.alert();
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->connections_value()->text(), "20");
    // Counted from after the first snapshot, so the two further reads expected below are the ticks
    // that brought hits two and three.
    const int reads = f.connections.reads;
    // More pressure from the same host: the timer's snapshots reach the threshold and block it.
    f.connections.rows = connections_to("203.0.113.9", 25);
    // Waits for the shell to be started, not for its result; the settle() that follows covers
    // that. Two ticks of the timer have to fit into the limit.
    ASSERT_TRUE(wait_until([&] { return f.powershell() >= 1u; }, 20000));
    f.settle();
    EXPECT_GE(f.connections.reads - reads, 2);
    EXPECT_TRUE(
        f.fed("[CRITICAL] Auto-block applied to 203.0.113.9 after 3 critical detection(s). "
              "Rule=Tarvenix-Block-203.0.113.9"));
    // Still the one alert, open, showing the newest figures.
    EXPECT_EQ(f.alert(), alert);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(f.alerts_shown(), 1);
    EXPECT_EQ(alert->connections_value()->text(), "25");
    // Even after a healthy tick ends the run, the next critical one refreshes the open alert.
    f.connections.rows.clear();
    const int before_healthy = f.connections.reads;
    // Waiting for one more read makes sure that a healthy snapshot really took place between the
    // two critical ones.
    ASSERT_TRUE(wait_until([&] { return f.connections.reads > before_healthy; }, 8000));
    f.settle();
    f.connections.rows = connections_to("198.51.100.4", 22);
    const int before_critical = f.connections.reads;
    ASSERT_TRUE(wait_until([&] { return f.connections.reads > before_critical; }, 8000));
    f.settle();
    // A new run would normally raise a new alert. An alert that is still open takes over the new
    // figures instead.
    EXPECT_EQ(f.alerts_shown(), 1);
    EXPECT_EQ(f.alert(), alert);
    EXPECT_EQ(alert->banner()->text(), "Severity: Critical. Top remote host: 198.51.100.4 (22 connections).");
    f.page().stop_live_network_monitoring();
}

TEST(LiveNetworkPage, AlertAndManagerAreSoundWithLongContent) {
    LiveNetworkFixture f;
    NetworkRiskSummary summary;
    summary.total = 123456;
    summary.established = 98765;
    summary.syn_sent = 45678;
    summary.growth = -123456;
    summary.severity = "Critical";
    summary.top_remote_host = "2001:db8:85a3:1234:5678:8a2e:370:7334";
    summary.top_remote_count = 99999;
    summary.summary =
        "Potential flood or DDoS-style network pressure detected. Immediate review is recommended.";
    // Four hundred letters without a space leave no place to break between words, the hardest case
    // for a label that wraps.
    summary.reason = std::string(400, 'r');
    // Built directly from a made-up summary, since no scripted snapshot has to produce such
    // figures. The window is its parent, as for the real alert's setting.
    LiveNetworkAlertDialog alert(summary, "2027-01-01 10:00:00", {}, f.t.window.get());
    alert.show();
    EXPECT_EQ(check_layout(alert), QStringList{});

    BlockedHostsDialog manager(f.t.window.get());
    std::vector<BlockedHostRecord> records;
    for (int i = 0; i < 40; ++i) {
        // Long IPv6 addresses, and two rule names for each, give the table its widest content, and
        // 40 of them make it scroll.
        const std::string host = "2001:db8:85a3:1234:5678:8a2e:370:" + std::to_string(7000 + i);
        records.push_back({host, "1, 2", "4", "1", "0",
                           "Tarvenix-Block-" + host + "\nTarvenix-Block-" + host + "-Outbound"});
    }
    manager.show_records(records);
    manager.show();
    EXPECT_EQ(check_layout(manager), QStringList{});
    EXPECT_EQ(manager.counter()->text(), "40 blocked host(s)");
    // The summary lists the first twelve.
    EXPECT_EQ(manager.summary_box()->toPlainText().count(QStringLiteral("\n- ")), 12);
}

TEST(LiveNetworkPage, OpenLiveNetworkInTheAlertShowsTheTab) {
    LiveNetworkFixture f;
    // Another tab has to be in front first, otherwise the button would have nothing to change.
    f.t.window->show_page(QStringLiteral("console"));
    f.critical_snapshot("203.0.113.9");
    ASSERT_NE(f.alert(), nullptr);
    f.alert()->open_button()->click();
    // The tab holds the view inside a scroll area, so its content has to be taken out before it
    // can be compared.
    EXPECT_EQ(scrolled_content(f.t.window->frame().tabs->currentWidget()), f.page().widget());
    ASSERT_TRUE(wait_until([&] { return f.alert() == nullptr; }));
}

TEST(LiveNetworkPage, AutoBlockAtTheThresholdOverNonConsecutiveSnapshots) {
    const struct {
        int threshold;
        int blocked_at;
    } cases[] = {{2, 2}, {3, 3}};
    for (const auto& c : cases) {
        // A new fixture per case, so hits, rules and the log start from nothing.
        LiveNetworkFixture f(true);
        f.set_policy(true, c.threshold);
        for (int critical = 1; critical <= c.threshold; ++critical) {
            f.critical_snapshot("203.0.113.9");
            // Hits are kept per host over the page's life. Neither another top host nor a healthy
            // snapshot in between sets them back, which is what this order of snapshots shows.
            f.critical_snapshot("198.51.100.4");  // another top host in between
            f.healthy_snapshot();
            const bool blocked = critical >= c.blocked_at;
            EXPECT_EQ(host_in_list(f.page().live_network_last_blocked_hosts(), "203.0.113.9"), blocked)
                << c.threshold;
            // A successful block clears the host's hits. With threshold 3 the values after the
            // three rounds are 1, 2 and 0.
            EXPECT_EQ(f.page().critical_hits("203.0.113.9"), blocked ? 0 : critical);
        }
        EXPECT_TRUE(f.fed(QStringLiteral("[CRITICAL] Auto-block applied to 203.0.113.9 after %1 critical "
                                         "detection(s). Rule=Tarvenix-Block-203.0.113.9")
                              .arg(c.threshold)))
            << c.threshold;
        // The other host reached the threshold in the same snapshots and was blocked too.
        EXPECT_EQ(f.page().live_network_last_blocked_hosts(),
                  (std::vector<std::string>{"203.0.113.9", "198.51.100.4"}));
        // One shell run per blocked host. The snapshots below the threshold started none.
        EXPECT_EQ(f.powershell(), 2u);
        EXPECT_GE(f.alerts_shown(), 1);
        // What was shown is only the alerts: an automatic block must not open a box that waits for
        // an answer.
        EXPECT_EQ(f.t.prompts->shown.size(),
                  static_cast<std::size_t>(f.alerts_shown()));  // no box either way
    }
}

TEST(LiveNetworkPage, HitsCountedWhileAutoBlockWasOffCountOnceItIsOn) {
    LiveNetworkFixture f(true);
    f.critical_snapshot("203.0.113.9");
    f.critical_snapshot("203.0.113.9");
    EXPECT_EQ(f.page().critical_hits("203.0.113.9"), 2);
    // Two hits would be enough for the threshold, but the policy is off, so nothing was started.
    EXPECT_EQ(f.powershell(), 0u);
    f.set_policy(true, 2);
    f.critical_snapshot("203.0.113.9");
    // The message gives the hits counted so far, 3, and not the threshold of 2. Switching the
    // policy on did not block by itself; the next critical snapshot did.
    EXPECT_TRUE(
        f.fed("[CRITICAL] Auto-block applied to 203.0.113.9 after 3 critical detection(s). "
              "Rule=Tarvenix-Block-203.0.113.9"));
}

TEST(LiveNetworkPage, AutoBlockNeverTakesATrustedHostOrOneTheMachineNeeds) {
    LiveNetworkFixture f(true);
    platform::NetworkAdapter eth;
    eth.name = "eth0";
    eth.ipv4 = {"10.0.0.5"};
    eth.gateways = {"10.0.0.1"};
    eth.dns_servers = {"10.0.0.53"};
    f.adapters.list = {eth};
    // No threshold is given, so the start value of 2 applies, and three rounds take both hosts
    // beyond it.
    f.page().load_settings(QJsonObject{{"live_network_allowlist", QJsonArray{"203.0.113.9"}},
                                       {"live_network_auto_block_enabled", true}});
    for (int i = 0; i < 3; ++i) {
        f.critical_snapshot("203.0.113.9");
        f.critical_snapshot("10.0.0.1");
    }
    EXPECT_EQ(f.page().critical_hits("203.0.113.9"), 3);  // counted, never blocked
    EXPECT_EQ(f.powershell(), 0u);
    EXPECT_TRUE(
        f.fed("[INFO] Auto-block skipped for 10.0.0.1: it is a default gateway of this machine (eth0)"));
    EXPECT_TRUE(f.page().live_network_last_blocked_hosts().empty());
}

TEST(LiveNetworkPage, AutoBlockWithoutRightsFeedsItsFailureAtEveryCriticalSnapshot) {
    LiveNetworkFixture f(false);
    f.set_policy(true, 2);
    for (int i = 0; i < 3; ++i) {
        f.critical_snapshot("203.0.113.9");
    }
    const QString failure = QStringLiteral(
        "[WARNING] Auto-block failed for 203.0.113.9: Administrator rights required for auto-block");
    // Hits 2 and 3 both meet the threshold and both fail, which makes two lines from three
    // snapshots. A failed block leaves the hits as they are, so the third snapshot tries again.
    EXPECT_EQ(f.feed_messages().count(failure), 2);
    EXPECT_EQ(f.page().critical_hits("203.0.113.9"), 3);
    // The rights are checked before the shell is started.
    EXPECT_EQ(f.powershell(), 0u);
    EXPECT_EQ(f.t.prompts->shown.size(), static_cast<std::size_t>(f.alerts_shown()));  // no box
}

// A blocked host can stay the top host (its connection attempts keep showing as SYN_SENT): it is blocked
// once, not again at every threshold, whether this run blocked it or the firewall listing says so.
TEST(LiveNetworkPage, AutoBlockPassesByHostsThatAreAlreadyBlocked) {
    LiveNetworkFixture f(true);
    f.set_policy(true, 2);
    // The block comes at the second snapshot and clears the hits. The other four count 1 to 4
    // again, and those at 2, 3 and 4 each give a "skipped" line, hence three lines and four hits
    // below.
    for (int i = 0; i < 6; ++i) {
        f.critical_snapshot("203.0.113.9");
    }
    EXPECT_EQ(f.powershell(), 1u);
    EXPECT_EQ(
        f.feed_messages().count(QStringLiteral("[CRITICAL] Auto-block applied to 203.0.113.9 after 2 "
                                               "critical detection(s). Rule=Tarvenix-Block-203.0.113.9")),
        1);
    EXPECT_EQ(
        f.feed_messages().count(QStringLiteral(
            "[INFO] Auto-block skipped for 203.0.113.9: it is already blocked by a Tarvenix firewall rule")),
        3);
    EXPECT_EQ(f.page().critical_hits("203.0.113.9"), 4);  // still counted

    // Once unblocked it is blocked again at the next critical snapshot at the threshold.
    f.t.prompts->yes_no_answers = {true};
    // Takes the selection away, so "Unblock Host" falls back to the host on the top host card.
    f.w().live_network_table->setCurrentCell(-1, -1);
    f.click("Unblock Host");
    EXPECT_EQ(f.powershell(), 2u);
    // Unblocking left the four hits standing, so this is the fifth and the threshold is met at
    // once.
    f.critical_snapshot("203.0.113.9");
    EXPECT_EQ(f.powershell(), 3u);
    EXPECT_TRUE(
        f.fed("[CRITICAL] Auto-block applied to 203.0.113.9 after 5 critical detection(s). "
              "Rule=Tarvenix-Block-203.0.113.9"));

    // A host the operator blocked by hand, and one an earlier run blocked, as the manager's listing of the
    // firewall shows it.
    f.t.prompts->yes_no_answers = {true};
    f.connections.rows = connections_to("198.51.100.4", 20);
    f.click("Refresh Snapshot");
    f.click("Block Top Remote Host");
    // Creates the rule past the page, as an earlier run of the program would have done. The page
    // can learn of it only from the firewall listing.
    ASSERT_TRUE(create_firewall_block_rule_for_host("2001:db8::5").first);
    // Opening the manager fetches that listing. No callback is set, so the runner returns at once,
    // but the hosts found are now known as blocked.
    f.click("Blocked Hosts Manager");
    // The listing and the blocks so far are counted in, so that any further run below would come
    // from an automatic block.
    const std::size_t runs = f.powershell();
    for (int i = 0; i < 4; ++i) {
        f.critical_snapshot("198.51.100.4");
        f.critical_snapshot("[2001:db8::5]");
    }
    EXPECT_EQ(f.powershell(), runs);
    // The snapshot spells the host with brackets and a port, the rule without. Both have to be
    // brought to the same form for this skip.
    EXPECT_TRUE(f.fed(
        "[INFO] Auto-block skipped for 2001:db8::5: it is already blocked by a Tarvenix firewall rule"));
    EXPECT_EQ(f.page().live_network_blocked_hosts(),
              (std::set<std::string>{"198.51.100.4", "2001:db8::5", "203.0.113.9"}));
}

TEST(LiveNetworkPage, ACriticalSnapshotWithoutAPeerCountsNoPlaceholder) {
    LiveNetworkFixture f(true);
    f.set_policy(true, 2);
    // Loopback pressure: critical, but no counted remote host (the top host is "-").
    f.connections.rows =
        joined({connections_to("127.0.0.1", 40, "ESTABLISHED"), connections_to("127.0.0.1", 12, "SYN_SENT")});
    f.snapshot();
    f.snapshot();
    ASSERT_EQ(f.w().risk_level.value->text(), "Critical");
    EXPECT_EQ(f.w().top_remote_host.value->text(), "-");
    // The "-" shown on the card means no host. Counting it would build up hits for something that
    // cannot be blocked.
    EXPECT_EQ(f.page().critical_hits("-"), 0);
    EXPECT_EQ(f.powershell(), 0u);

    // Nor does "Unblock Host" take the placeholder from the card.
    f.click("Unblock Host");
    EXPECT_EQ(f.t.prompts->texts(Kind::Information), QStringList{SELECT_ROW});
    EXPECT_EQ(f.powershell(), 0u);
}

// Loopback in any spelling is this machine talking to itself: never the top host, a peer of the reports or
// a lockdown candidate, so Block Top takes the busiest outside host.
TEST(LiveNetworkPage, LoopbackIsNeverTheTopPeer) {
    LiveNetworkFixture f(true);
    // The three loopback spellings have 30, 25 and 20 rows against 4 for the outside host, so any
    // spelling taken for a peer would come out on top.
    f.connections.rows = joined({connections_to("[::1]", 30, "ESTABLISHED", 5000),
                                 connections_to("127.5.6.7", 25, "ESTABLISHED", 5001),
                                 connections_to("[::ffff:127.0.0.1]", 20, "ESTABLISHED", 5002),
                                 connections_to("203.0.113.9", 4, "ESTABLISHED", 443)});
    f.click("Refresh Snapshot");
    EXPECT_EQ(f.w().top_remote_host.value->text(), "203.0.113.9");
    EXPECT_EQ(f.w().external_peers.value->text(), "1");
    const QString summary = f.w().summary_box->toPlainText();
    EXPECT_TRUE(summary.contains("Top remote host: 203.0.113.9 (4)")) << summary.toStdString();
    // The blank line straight after the single entry shows that the list ends there.
    EXPECT_TRUE(summary.contains("Top remote sources:\n- 203.0.113.9: 4 connection(s)\n\n"))
        << summary.toStdString();
    EXPECT_FALSE(summary.contains("::1")) << summary.toStdString();
    EXPECT_FALSE(summary.contains("127.")) << summary.toStdString();

    // One Yes for the block and one for the lockdown, used in that order.
    f.t.prompts->yes_no_answers = {true, true};
    f.click("Block Top Remote Host");
    EXPECT_EQ(f.t.prompts->texts(Kind::Information), QStringList{});
    ASSERT_EQ(f.t.prompts->texts(Kind::Question).size(), 1);
    EXPECT_TRUE(f.t.prompts->texts(Kind::Question)[0].startsWith(
        "Block remote host 203.0.113.9 in Windows Firewall?\n\nSource: Top remote peer with 4 "
        "connection(s)"));
    f.click("Emergency Lockdown");
    // The first question is still in the record, so the lockdown's is the second. Its ending shows
    // that one host was on the list, although the same host had just been blocked by hand.
    ASSERT_EQ(f.t.prompts->texts(Kind::Question).size(), 2);
    EXPECT_TRUE(f.t.prompts->texts(Kind::Question)[1].endsWith("\n\n- 203.0.113.9 (4 connection(s))"))
        << f.t.prompts->texts(Kind::Question)[1].toStdString();
}

TEST(LiveNetworkPage, FiltersShowTwoHundredRowsColouredByState) {
    LiveNetworkFixture f;
    // 240 and 10 rows exceed the table's limit of 200, so the label has to give the full count and
    // the number shown.
    f.connections.rows = joined({connections_to("203.0.113.9", 240, "ESTABLISHED", 443),
                                 connections_to("198.51.100.4", 10, "SYN_SENT", 8443)});
    f.click("Refresh Snapshot");
    QTableWidget* table = f.w().live_network_table;
    EXPECT_EQ(table->rowCount(), 200);
    EXPECT_EQ(f.w().visible_count_label->text(), "250 visible connections, showing first 200");
    // SYN_SENT rows come first, in their colours.
    EXPECT_EQ(table->item(0, 3)->text(), "SYN_SENT");
    EXPECT_EQ(table->item(0, 0)->foreground().color(), QColor("#ffffff"));
    EXPECT_EQ(table->item(0, 2)->background().color(), QColor("#7a5a22"));
    // Rows 0 to 9 are the ten SYN_SENT ones, so row 10 is the first ESTABLISHED row and has the
    // other colour. The SYN_SENT rows were added last, so the order comes from the state.
    EXPECT_EQ(table->item(10, 1)->background().color(), QColor("#143348"));

    f.w().state_combo->setCurrentIndex(2);  // SYN Sent only
    EXPECT_EQ(table->rowCount(), 10);
    EXPECT_EQ(f.w().visible_count_label->text(), "10 visible connections");
    f.w().state_combo->setCurrentIndex(0);
    // The blanks around the number are ignored. The port occurs in the remote column of the ten
    // SYN_SENT rows only.
    f.w().search_edit->setText(QStringLiteral(" 8443 "));
    EXPECT_EQ(table->rowCount(), 10);
    f.w().search_edit->setText(QStringLiteral("ESTABLISHED"));
    EXPECT_EQ(f.w().visible_count_label->text(), "240 visible connections, showing first 200");
    EXPECT_TRUE(f.w().summary_box->toPlainText().startsWith("Severity: "));
}

TEST(LiveNetworkPage, SelectedRowsWithoutARemoteHostAreRefused) {
    LiveNetworkFixture f(true);
    f.connections.rows = joined({connections_to("127.0.0.1", 2, "ESTABLISHED", 80),
                                 connections_to("224.0.0.251", 1, "ESTABLISHED", 5353)});
    f.click("Refresh Snapshot");
    // A loopback and a multicast address: both are valid rows in the table, but neither is a
    // single outside host that a rule could name.
    for (const QString& remote : {QStringLiteral("127.0.0.1:80"), QStringLiteral("224.0.0.251:5353")}) {
        f.select_remote(remote);
        f.click("Block Selected Remote Host");
        f.click("Trust Selected Host");
    }
    f.w().live_network_table->setCurrentCell(-1, -1);
    f.click("Block Selected Remote Host");
    // Two buttons for each of the two rows, and one click without a selection, make five refusals.
    EXPECT_EQ(f.t.prompts->texts(Kind::Information), QStringList(5, SELECT_ROW));
    EXPECT_EQ(f.powershell(), 0u);
}

TEST(LiveNetworkPage, BlockingTheSelectedHostAsksRightsAndYesThenBlocks) {
    LiveNetworkFixture f(false);
    f.connections.rows = connections_to("203.0.113.9", 3, "ESTABLISHED", 443);
    f.click("Refresh Snapshot");
    f.select_remote("203.0.113.9:443");
    f.click("Block Selected Remote Host");
    EXPECT_EQ(f.t.prompts->texts(Kind::Warning), QStringList{RIGHTS_WARNING});
    // The rights are checked before the question, so nobody confirms a block that cannot be
    // carried out.
    EXPECT_TRUE(f.t.prompts->texts(Kind::Question).isEmpty());

    // The rights are asked for at each click and not remembered, so the same page goes on with the
    // new answer.
    f.t.system.admin = true;
    f.t.prompts->clear();
    // No answer is queued, and the scripted prompt then says No.
    f.click("Block Selected Remote Host");  // answered No
    EXPECT_EQ(
        f.t.prompts->texts(Kind::Question),
        QStringList{"Block remote host 203.0.113.9 in Windows Firewall?\n\nSource: Selected live network "
                    "row\n\nThis will create inbound and outbound block rules for that remote address."});
    EXPECT_EQ(f.powershell(), 0u);

    f.t.prompts->yes_no_answers = {true};
    f.click("Block Selected Remote Host");
    // One shell run, although the question speaks of inbound and outbound rules: both are created
    // by the same script.
    EXPECT_EQ(f.powershell(), 1u);
    EXPECT_TRUE(f.fed("[CRITICAL] Remote host blocked in Windows Firewall: 203.0.113.9"));
    EXPECT_EQ(f.status(), "Remote host blocked");
    EXPECT_EQ(f.detail(), "Windows Firewall now blocks traffic for 203.0.113.9");
    const auto& shown = f.t.prompts->shown.back();
    EXPECT_EQ(shown.kind, Kind::Success);
    EXPECT_EQ(shown.title, "Remote Host Blocked");
    EXPECT_EQ(shown.details, (QStringList{"Remote host: 203.0.113.9", "Rule name: Tarvenix-Block-203.0.113.9",
                                          "Source: Selected live network row"}));
    EXPECT_EQ(f.page().live_network_last_blocked_hosts(), std::vector<std::string>{"203.0.113.9"});
}

TEST(LiveNetworkPage, AnIpv6TopPeerIsBlockedBareThenRefusedOnceTrusted) {
    LiveNetworkFixture f(true);
    f.connections.rows = joined({connections_to("[2001:db8::5]", 4, "ESTABLISHED", 443),
                                 connections_to("203.0.113.9", 1, "ESTABLISHED", 443)});
    f.click("Refresh Snapshot");
    f.t.prompts->yes_no_answers = {true};
    f.click("Block Top Remote Host");
    EXPECT_EQ(
        f.t.prompts->texts(Kind::Question),
        QStringList{"Block remote host 2001:db8::5 in Windows Firewall?\n\nSource: Top remote peer with 4 "
                    "connection(s)\n\nThis will create inbound and outbound block rules for that remote "
                    "address."});
    ASSERT_FALSE(f.t.prompts->shown.empty());
    // The rule is named after the bare address, without the brackets of the connection list. An
    // unblock has to find it by that same name.
    EXPECT_EQ(f.t.prompts->shown.back().details[1], "Rule name: Tarvenix-Block-2001:db8::5");
    EXPECT_TRUE(fs::exists(f.dir / "rules.txt"));

    f.t.prompts->clear();
    f.select_remote("[2001:db8::5]:443");
    f.t.prompts->yes_no_answers = {true};
    f.click("Trust Selected Host");
    // Stored in the same bare form, which is why the refusals below recognise the host whether it
    // comes from the row or from the top host.
    EXPECT_EQ(f.page().live_network_allowlist(), std::vector<std::string>{"2001:db8::5"});
    EXPECT_EQ(f.w().allowlist_box->toPlainText(), "- 2001:db8::5");
    EXPECT_TRUE(f.fed("[INFO] Trusted host added to allowlist: 2001:db8::5"));
    EXPECT_EQ(f.status(), "Trusted host added");
    f.click("Trust Selected Host");
    // The allowlist comes before the question and before the shell: the two block buttons only
    // inform, and the run count stays at the 1 of the first block.
    f.click("Block Top Remote Host");
    f.click("Block Selected Remote Host");
    EXPECT_EQ(f.t.prompts->texts(Kind::Information),
              (QStringList{"2001:db8::5 is already present in the trusted host list.",
                           "2001:db8::5 is currently trusted in the Tarvenix allowlist.",
                           "2001:db8::5 is currently trusted in the Tarvenix allowlist."}));
    EXPECT_EQ(f.powershell(), 1u);

    // Without any peer there is nothing to block.
    f.healthy_snapshot();
    f.t.prompts->clear();
    f.click("Block Top Remote Host");
    EXPECT_EQ(f.t.prompts->texts(Kind::Information),
              QStringList{"No external remote host concentration is available yet."});
}

TEST(LiveNetworkPage, NoHostIsTrustedBeyondTheLimit) {
    LiveNetworkFixture f(true);
    QJsonArray full;
    // The names are no addresses, but loading keeps them, so they serve to fill the list right up
    // to its limit.
    for (std::size_t i = 0; i < LIVE_NETWORK_MAX_TRUSTED_HOSTS; ++i) {
        full.append(QStringLiteral("trusted-%1").arg(i));
    }
    f.page().load_settings(QJsonObject{{"live_network_allowlist", full}});
    f.connections.rows = connections_to("203.0.113.9", 3, "ESTABLISHED", 443);
    f.click("Refresh Snapshot");
    f.select_remote("203.0.113.9:443");
    // A Yes is waiting, so it is the limit and not a refused question that keeps the host out. No
    // question may be asked at all.
    f.t.prompts->yes_no_answers = {true};
    f.click("Trust Selected Host");
    EXPECT_EQ(f.t.prompts->texts(Kind::Information),
              QStringList{"The trusted host list holds at most 10000 hosts; 203.0.113.9 was not added."});
    EXPECT_TRUE(f.t.prompts->texts(Kind::Question).isEmpty());
    EXPECT_EQ(f.page().live_network_allowlist().size(), LIVE_NETWORK_MAX_TRUSTED_HOSTS);
    EXPECT_FALSE(f.page().host_is_allowlisted("203.0.113.9"));
}

TEST(LiveNetworkPage, AShellErrorIsShownAsText) {
    LiveNetworkFixture f(true);
    // The fake refuses rules for this address and answers with an error text that contains markup,
    // which the page then has to show.
    f.environment.set("FAKEBIN_POWERSHELL_REFUSE_REMOTE", "203.0.113.9");
    f.connections.rows = connections_to("203.0.113.9", 3, "ESTABLISHED", 443);
    f.click("Refresh Snapshot");
    f.select_remote("203.0.113.9:443");
    f.t.prompts->yes_no_answers = {true};
    f.click("Block Selected Remote Host");
    const QString message = QStringLiteral("New-NetFirewallRule : <b>Access is denied</b> for 203.0.113.9");
    EXPECT_EQ(f.t.prompts->texts(Kind::Warning),
              QStringList{QStringLiteral("The remote host could not be blocked.\n\n%1").arg(message)});
    EXPECT_TRUE(f.fed(QStringLiteral("[WARNING] Failed to block remote host 203.0.113.9: %1").arg(message)));
    // In the feed's HTML the message's own tags must be escaped. Finding a real <b> before the
    // word would mean that tool output had been taken as formatting.
    EXPECT_FALSE(f.w().feed->toHtml().contains(QStringLiteral("<b>Access")));
    EXPECT_TRUE(f.page().live_network_last_blocked_hosts().empty());
    // The failure ends with a status of its own, not the wait text of the block.
    EXPECT_EQ(f.status(), "Remote host not blocked");
    EXPECT_EQ(f.detail(), "Windows Firewall rules could not be created for 203.0.113.9");

    // The success dialog's lines and the prompt object's boxes show such text as it is.
    const auto dialog = build_operation_success_dialog(nullptr, "Title", "Subtitle", {message});
    // Without this flag the loop would pass even if no label carried the message.
    bool found = false;
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        if (label->text().contains(QStringLiteral("Access is denied"))) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            found = true;
        }
    }
    EXPECT_TRUE(found);
    // Text with tags could otherwise be taken for rich text, since a Qt message box guesses the
    // format by default.
    EXPECT_EQ(build_message_box(nullptr, QMessageBox::Warning, message)->textFormat(), Qt::PlainText);
}

TEST(LiveNetworkPage, LockdownWithOneFailureGoesOnAndReportsBoth) {
    LiveNetworkFixture f(true);
    f.environment.set("FAKEBIN_POWERSHELL_REFUSE_REMOTE", "198.51.100.4");
    // This host has the second most connections but is on the allowlist, so the question below
    // leaves it out and keeps the others in order of their counts.
    f.page().load_settings(QJsonObject{{"live_network_allowlist", QJsonArray{"192.0.2.50"}}});
    f.connections.rows = joined({connections_to("203.0.113.9", 5, "ESTABLISHED", 443),
                                 connections_to("192.0.2.50", 4, "ESTABLISHED", 443),
                                 connections_to("198.51.100.4", 3, "ESTABLISHED", 443),
                                 connections_to("[2001:db8::5]", 2, "ESTABLISHED", 443)});
    f.click("Refresh Snapshot");
    f.t.prompts->yes_no_answers = {true};
    f.click("Emergency Lockdown");
    EXPECT_EQ(
        f.t.prompts->texts(Kind::Question),
        QStringList{"Run emergency network lockdown for the current top remote peers?\n\nThis creates "
                    "Windows Firewall block rules for the most concentrated external hosts in the current "
                    "snapshot.\n\n- 203.0.113.9 (5 connection(s))\n- 198.51.100.4 (3 connection(s))\n- "
                    "2001:db8::5 (2 connection(s))"});
    // One run per host: the refused second one is counted too and does not keep the third from
    // being blocked.
    EXPECT_EQ(f.powershell(), 3u);
    EXPECT_TRUE(f.fed("[CRITICAL] Emergency lockdown applied to 2 remote host(s)."));
    EXPECT_TRUE(f.fed("[WARNING] Emergency lockdown had 1 failure(s)."));
    EXPECT_EQ(f.status(), "Emergency lockdown completed");
    EXPECT_EQ(f.detail(), "Blocked 2 host(s) with 1 failure(s)");
    const auto& shown = f.t.prompts->shown.back();
    EXPECT_EQ(shown.title, "Emergency Lockdown Completed");
    EXPECT_EQ(shown.details, (QStringList{"Blocked remote hosts: 2", "Failed block actions: 1",
                                          "Successful rules:", "203.0.113.9 (Tarvenix-Block-203.0.113.9)",
                                          "2001:db8::5 (Tarvenix-Block-2001:db8::5)", "Failed rules:",
                                          "198.51.100.4: New-NetFirewallRule : <b>Access is denied</b> for "
                                          "198.51.100.4"}));
    // A lockdown does not enter its hosts in the list of last blocked hosts, unlike the single and
    // the automatic block.
    EXPECT_TRUE(f.page().live_network_last_blocked_hosts().empty());
}

TEST(LiveNetworkPage, LockdownRefusalsAndTheDialogWhenEveryBlockFails) {
    LiveNetworkFixture f(false);
    f.page().load_settings(QJsonObject{{"live_network_allowlist", QJsonArray{"203.0.113.9"}}});
    f.connections.rows = connections_to("203.0.113.9", 5, "ESTABLISHED", 443);
    f.click("Refresh Snapshot");
    // Without rights the answer is still the missing candidates and not the rights warning, so the
    // candidates are looked up first.
    f.click("Emergency Lockdown");
    EXPECT_EQ(
        f.t.prompts->texts(Kind::Information),
        QStringList{"No suspicious external peers are available for emergency lockdown outside the trusted "
                    "allowlist."});
    f.connections.rows = connections_to("198.51.100.4", 5, "ESTABLISHED", 443);
    f.click("Refresh Snapshot");
    f.click("Emergency Lockdown");
    // With a candidate on hand the next check is the one for rights.
    EXPECT_EQ(f.t.prompts->texts(Kind::Warning), QStringList{RIGHTS_WARNING});

    f.t.system.admin = true;
    f.environment.set("FAKEBIN_POWERSHELL_REFUSE_REMOTE", "198.51.100.4");
    f.t.prompts->yes_no_answers = {true};
    f.click("Emergency Lockdown");
    ASSERT_EQ(f.t.prompts->shown.back().kind, Kind::Success);
    // With no success the heading "Successful rules:" is left out and the failures follow the two
    // counts directly. The dialog is the same one as for a success.
    EXPECT_EQ(f.t.prompts->shown.back().details.mid(0, 3),
              (QStringList{"Blocked remote hosts: 0", "Failed block actions: 1", "Failed rules:"}));
    EXPECT_FALSE(f.fed("[CRITICAL] Emergency lockdown applied to 0 remote host(s)."));
}

TEST(LiveNetworkPage, UnblockUsesTheTopHostCardWithoutASelection) {
    LiveNetworkFixture f(true);
    f.connections.rows = connections_to("203.0.113.9", 3, "ESTABLISHED", 443);
    f.click("Refresh Snapshot");
    // The first Yes is for the block, the second for the unblock.
    f.t.prompts->yes_no_answers = {true, true};
    f.click("Block Top Remote Host");
    ASSERT_EQ(f.page().live_network_last_blocked_hosts().size(), 1u);
    f.w().live_network_table->setCurrentCell(-1, -1);
    f.click("Unblock Host");
    EXPECT_EQ(f.t.prompts->texts(Kind::Question).last(),
              "Remove Tarvenix firewall block rules for 203.0.113.9?");
    EXPECT_TRUE(f.fed("[INFO] Remote host unblocked in Windows Firewall: 203.0.113.9"));
    EXPECT_EQ(f.status(), "Remote host unblocked");
    EXPECT_EQ(f.t.prompts->shown.back().details,
              (QStringList{"Remote host: 203.0.113.9", "Rule base name: Tarvenix-Block-203.0.113.9"}));
    // The unblock also takes the host off this list, so it no longer counts as blocked by this
    // run.
    EXPECT_TRUE(f.page().live_network_last_blocked_hosts().empty());
}

TEST(LiveNetworkPage, BlockedHostsManagerListsUnblocksAndKeepsItsTableOnAFailedListing) {
    LiveNetworkFixture f(true);
    f.connections.rows = joined({connections_to("203.0.113.9", 3, "ESTABLISHED", 443),
                                 connections_to("198.51.100.4", 2, "ESTABLISHED", 443)});
    f.click("Refresh Snapshot");
    f.t.prompts->yes_no_answers = {true};
    // Gives the manager two rules to list. The prompts are then cleared so that the checks inside
    // the dialog see only its own.
    f.click("Emergency Lockdown");
    f.t.prompts->clear();

    // Runs while the manager is open. An ASSERT in here leaves the callback only, not the test
    // around it.
    f.on_dialog = [&](QDialog& dialog) {
        auto* manager = qobject_cast<BlockedHostsDialog*>(&dialog);
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->windowTitle(), "Tarvenix - Blocked Hosts Manager");
        EXPECT_EQ(manager->size(), QSize(980, 640));
        QTableWidget* table = manager->table();
        ASSERT_EQ(table->rowCount(), 2);
        EXPECT_EQ(table->item(0, 0)->text(), "198.51.100.4");
        EXPECT_EQ(table->item(0, 1)->text(), "1, 2");
        EXPECT_EQ(manager->counter()->text(), "2 blocked host(s)");
        EXPECT_EQ(manager->summary_box()->toPlainText(),
                  "Tarvenix firewall blocks currently active:\n\n- 198.51.100.4 (1, 2)\n- 203.0.113.9 (1, "
                  "2)\n\nUse Unblock Selected Host to remove the selected Tarvenix rule set.");

        // Nothing is selected when the manager opens, so this has to be refused without a
        // question.
        manager->unblock_button()->click();
        EXPECT_EQ(f.t.prompts->texts(Kind::Information), QStringList{"Select a blocked host first."});

        // A double click on a cell asks to unblock that row's host.
        table->setCurrentCell(1, 2);
        f.t.prompts->yes_no_answers = {true};
        emit table->cellDoubleClicked(1, 2);
        // Turns the event loop while the manager is still open, so the removal and the new listing
        // reach its table.
        f.settle();
        EXPECT_EQ(f.t.prompts->texts(Kind::Question),
                  QStringList{"Remove Tarvenix firewall rules for blocked host 203.0.113.9?"});
        EXPECT_EQ(table->rowCount(), 1);
        EXPECT_EQ(manager->counter()->text(), "1 blocked host(s)");
        EXPECT_TRUE(f.fed("[INFO] Blocked host manager removed firewall rules for: 203.0.113.9"));
        EXPECT_EQ(f.status(), "Blocked host removed");

        // A listing that fails leaves the table as it was.
        f.environment.unset("FAKEBIN_POWERSHELL_RULES");
        f.environment.set("FAKEBIN_POWERSHELL_STDERR_HEX", to_hex("Get-NetFirewallRule : denied"));
        f.environment.set("FAKEBIN_POWERSHELL_EXIT", "1");
        manager->refresh_button()->click();
        f.settle();
        ASSERT_EQ(f.t.prompts->texts(Kind::Warning).size(), 1);
        EXPECT_TRUE(
            f.t.prompts->texts(Kind::Warning)[0].startsWith("Blocked hosts could not be loaded.\n\n"));
        // One row, as before the failure: an error must not look like an empty firewall.
        EXPECT_EQ(table->rowCount(), 1);
        EXPECT_EQ(table->item(0, 0)->text(), "198.51.100.4");

        // With the rules file back the fake works from it again, although the error text and the
        // exit code are still set.
        f.environment.set("FAKEBIN_POWERSHELL_RULES", (f.dir / "rules.txt").string());
        f.t.prompts->yes_no_answers = {true};
        manager->unblock_all_button()->click();
        f.settle();
        EXPECT_EQ(f.t.prompts->texts(Kind::Question).last(), "Remove every Tarvenix firewall block rule?");
        EXPECT_EQ(table->rowCount(), 0);
        EXPECT_EQ(manager->counter()->text(), "0 blocked host(s)");
        EXPECT_TRUE(manager->summary_box()->toPlainText().startsWith(
            "No Tarvenix firewall block rules are currently active on this endpoint.\n\n"));
        EXPECT_TRUE(f.fed("[INFO] Blocked host manager removed all Tarvenix firewall rules."));
        manager->close_button()->click();
    };
    f.click("Blocked Hosts Manager");
    EXPECT_EQ(f.dialogs, QStringList{"blockedHostsManager"});
    // The page must not keep a pointer to the manager after it was closed.
    EXPECT_EQ(f.page().blocked_hosts_manager(), nullptr);

    // The published action opens it too, and without rights its changes stop at the warning.
    f.t.system.admin = false;
    f.t.prompts->clear();
    f.on_dialog = [&](QDialog& dialog) {
        auto* manager = qobject_cast<BlockedHostsDialog*>(&dialog);
        // Only the rights warning may follow: no Yes is queued and the rights have been taken
        // away.
        manager->unblock_all_button()->click();
    };
    f.t.window->page_action(QStringLiteral("show_blocked_hosts_manager"))->trigger();
    f.settle();
    EXPECT_EQ(f.dialogs.size(), 2);
    EXPECT_EQ(f.t.prompts->texts(Kind::Warning), QStringList{RIGHTS_WARNING});
}

// Every firewall script and the netstat fallback run off the GUI thread: against tools that take 3 s the
// window keeps beating, the buttons that would start another operation are disabled meanwhile, and the
// result and its texts are those of the quick tools.
TEST(LiveNetworkPage, SlowToolsNeverStallTheWindow) {
    // prepare runs with quick tools, start begins the slow operation without waiting for it, and
    // check looks at the result after everything has settled.
    const struct Case {
        const char* name;
        const char* slow_tool;  // the fake's sleep variable
        const char* disabled;   // a button disabled while it runs; empty: a snapshot (none disabled)
        std::function<void(LiveNetworkFixture&)> prepare;
        std::function<void(LiveNetworkFixture&)> start;
        std::function<void(LiveNetworkFixture&)> check;
    } cases[] = {
        {"block", "FAKEBIN_POWERSHELL_SLEEP_MS", "Block Top Remote Host",
         [](LiveNetworkFixture& f) {
             f.connections.rows = connections_to("203.0.113.9", 3, "ESTABLISHED", 443);
         },
         [](LiveNetworkFixture& f) {
             // Clicks the button directly, because f.click() would wait for the end and there
             // would be nothing left to observe.
             f.t.prompts->yes_no_answers = {true};
             f.button("Block Top Remote Host")->click();
         },
         [](LiveNetworkFixture& f) {
             EXPECT_TRUE(f.fed("[CRITICAL] Remote host blocked in Windows Firewall: 203.0.113.9"));
             EXPECT_EQ(f.status(), "Remote host blocked");
             EXPECT_EQ(f.t.prompts->shown.back().title, "Remote Host Blocked");
         }},
        {"unblock", "FAKEBIN_POWERSHELL_SLEEP_MS", "Unblock Host",
         [](LiveNetworkFixture& f) {
             f.connections.rows = connections_to("203.0.113.9", 3, "ESTABLISHED", 443);
         },
         [](LiveNetworkFixture& f) {
             f.t.prompts->yes_no_answers = {true};
             f.button("Unblock Host")->click();
         },
         [](LiveNetworkFixture& f) {
             EXPECT_TRUE(f.fed("[INFO] Remote host unblocked in Windows Firewall: 203.0.113.9"));
             EXPECT_EQ(f.status(), "Remote host unblocked");
             EXPECT_EQ(f.t.prompts->shown.back().title, "Remote Host Unblocked");
         }},
        {"list", "FAKEBIN_POWERSHELL_SLEEP_MS", "Blocked Hosts Manager",
         [](LiveNetworkFixture& f) {
             // The rule is made before the delay is set, so this direct call returns quickly and
             // the listing has one host to find.
             ASSERT_TRUE(create_firewall_block_rule_for_host("198.51.100.4").first);
             f.on_dialog = [&f](QDialog& dialog) {
                 auto* manager = qobject_cast<BlockedHostsDialog*>(&dialog);
                 ASSERT_NE(manager, nullptr);
                 EXPECT_EQ(manager->counter()->text(), "1 blocked host(s)");
             };
         },
         [](LiveNetworkFixture& f) { f.button("Blocked Hosts Manager")->click(); },
         [](LiveNetworkFixture& f) { EXPECT_EQ(f.dialogs, QStringList{"blockedHostsManager"}); }},
        {"lockdown of three hosts", "FAKEBIN_POWERSHELL_SLEEP_MS", "Emergency Lockdown",
         [](LiveNetworkFixture& f) {
             f.connections.rows = joined({connections_to("203.0.113.9", 5, "ESTABLISHED", 443),
                                          connections_to("198.51.100.4", 3, "ESTABLISHED", 443),
                                          connections_to("[2001:db8::5]", 2, "ESTABLISHED", 443)});
         },
         [](LiveNetworkFixture& f) {
             f.t.prompts->yes_no_answers = {true};
             f.button("Emergency Lockdown")->click();
         },
         [](LiveNetworkFixture& f) {
             EXPECT_EQ(f.powershell(), 3u);
             EXPECT_TRUE(f.fed("[CRITICAL] Emergency lockdown applied to 3 remote host(s)."));
             EXPECT_EQ(f.status(), "Emergency lockdown completed");
             EXPECT_EQ(f.detail(), "Blocked 3 host(s) with 0 failure(s)");
             EXPECT_EQ(f.t.prompts->shown.back().details,
                       (QStringList{"Blocked remote hosts: 3", "Failed block actions: 0",
                                    "Successful rules:", "203.0.113.9 (Tarvenix-Block-203.0.113.9)",
                                    "198.51.100.4 (Tarvenix-Block-198.51.100.4)",
                                    "2001:db8::5 (Tarvenix-Block-2001:db8::5)"}));
         }},
        {"auto-block", "FAKEBIN_POWERSHELL_SLEEP_MS", "",
         [](LiveNetworkFixture& f) {
             f.set_policy(true, 2);
             // The first of the two hits needed. The snapshot in start brings the second, so the
             // block falls into the slow part.
             f.critical_snapshot("203.0.113.9");
         },
         [](LiveNetworkFixture& f) { f.page().refresh_live_network_snapshot(true); },
         [](LiveNetworkFixture& f) {
             EXPECT_EQ(f.powershell(), 1u);
             EXPECT_TRUE(
                 f.fed("[CRITICAL] Auto-block applied to 203.0.113.9 after 2 critical detection(s). "
                       "Rule=Tarvenix-Block-203.0.113.9"));
             EXPECT_EQ(f.status(), "Live network critical");
         }},
        {"netstat fallback", "FAKEBIN_NETSTAT_SLEEP_MS", "",
         [](LiveNetworkFixture& f) { f.connections.unavailable = true; },
         [](LiveNetworkFixture& f) { f.page().refresh_live_network_snapshot(true); },
         [](LiveNetworkFixture& f) {
             EXPECT_EQ(f.w().live_connections.value->text(), "6");
             EXPECT_TRUE(f.feed_messages().last().startsWith("[INFO] Connections=6, established=2, "));
             EXPECT_EQ(f.status(), "Live network monitoring");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LiveNetworkFixture f(true);
        c.prepare(f);
        // The block, unblock and lockdown cases need a snapshot for their top hosts. The automatic
        // block must not get one: a further critical snapshot would reach the threshold before the
        // tool is slow.
        if (!f.connections.rows.empty() && std::string(c.name) != "auto-block") {
            f.snapshot();
        }
        // Set after prepare, so that only the operation under observation is slowed down.
        f.environment.set(c.slow_tool, "3000");
        const Heartbeat heartbeat;
        QElapsedTimer clock;
        clock.start();
        c.start(f);
        // True right after the start: the call came back while the tool was still at work.
        ASSERT_TRUE(f.page().jobs_pending());
        // An empty name marks the cases that take a snapshot, for which a skipped tick is checked
        // instead of a button.
        if (*c.disabled != '\0') {
            EXPECT_FALSE(f.button(QString::fromLatin1(c.disabled))->isEnabled());
        } else {
            // A tick while the snapshot is being taken is skipped, not queued.
            const int reads = f.connections.reads;
            f.page().refresh_live_network_snapshot();
            QTest::qWait(1500);
            // One more read is allowed, because the snapshot under way may reach the list only
            // after the count was taken. A second would mean that the extra tick had been carried
            // out.
            EXPECT_LE(f.connections.reads, reads + 1);
        }
        // Long enough for the lockdown, whose three hosts take a shell run of 3 s each.
        ASSERT_TRUE(wait_until([&] { return !f.page().jobs_pending(); }, 30000));
        // A little under 3000 ms, to leave room for the timers' rounding.
        EXPECT_GE(clock.elapsed(), 2900);  // the slow tool was waited for
        // The tool takes 3 s, so a window that waited for it would show a gap of about that
        // length. One second leaves room for a busy machine.
        EXPECT_LT(heartbeat.longest_gap(), std::chrono::milliseconds(1000));
        if (*c.disabled != '\0') {
            EXPECT_TRUE(f.button(QString::fromLatin1(c.disabled))->isEnabled());
        }
        f.settle();
        c.check(f);
    }
}

TEST(LiveNetworkPage, IncidentReportIsWrittenBesideTheReportFile) {
    LiveNetworkFixture f;
    // The folder of the report file is what the export proposes as its starting place.
    f.t.window->workspace().set_report_file(path_to_qstring(f.dir / "reports" / "tarvex_report.txt"));
    fs::create_directory(f.dir / "reports");
    f.connections.rows = connections_to("203.0.113.9", 3, "ESTABLISHED", 443);
    f.click("Refresh Snapshot");
    const fs::path target = f.dir / "reports" / "incident.txt";
    // The chooser's answer. It is used up by one export, so a further export without a new entry
    // counts as cancelled.
    f.t.prompts->path_answers = {path_to_qstring(target)};
    f.click("Export Incident Report");
    ASSERT_EQ(f.t.prompts->save_requests.size(), 1u);
    const SaveFileRequest& request = f.t.prompts->save_requests[0];
    EXPECT_EQ(request.title, "Export Live Network Incident Report");
    EXPECT_EQ(path_from_qstring(request.directory), f.dir / "reports");
    EXPECT_TRUE(request.proposed_name.startsWith("tarvex_live_network_incident_"));
    EXPECT_EQ(request.filters, (QStringList{"Text files (*.txt)", "All files (*.*)"}));

    // Opened in binary mode so that the line ends are seen as they were written; text mode would
    // turn CR LF into LF on Windows.
    std::ifstream in(target, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string text = bytes.str();
    EXPECT_EQ(text.rfind("Tarvenix Live Network Incident Report\r\nGenerated: ", 0), 0u);
    EXPECT_NE(text.find("\r\nStatus: Live network monitoring\r\nSeverity: Healthy\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nTop Remote Peers:\r\n- 203.0.113.9: 3 connection(s)\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nTrusted Hosts:\r\nNo trusted hosts configured.\r\n"), std::string::npos);
    // With CR LF an empty line is "\r\n\r\n", where the two LF never touch. A pair of them would
    // come from a line end written without its CR.
    EXPECT_EQ(text.find("\n\n"), std::string::npos);  // every line end is CR LF
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    EXPECT_TRUE(f.fed(QStringLiteral("[INFO] Incident report exported: %1").arg(path_to_qstring(target))));
    EXPECT_EQ(f.status(), "Incident report exported");
    EXPECT_EQ(f.detail(), "Live network incident report saved to incident.txt");

    // A write that fails: a critical box, the feed and the status as they were.
    const QString feed = f.w().feed->toPlainText();
    // The folder "missing" was not created, so the file cannot be opened for writing.
    f.t.prompts->path_answers = {path_to_qstring(f.dir / "missing" / "incident.txt")};
    f.click("Export Incident Report");
    EXPECT_EQ(f.t.prompts->texts(Kind::Critical).size(), 1);
    EXPECT_EQ(f.w().feed->toPlainText(), feed);
    EXPECT_EQ(f.status(), "Incident report exported");

    // Without a report file the data folder is proposed; a cancelled chooser writes nothing.
    f.t.window->workspace().set_report_file(QString());
    f.click("Export Incident Report");
    // The path answers are used up, so this export is a cancelled one, but the request with its
    // proposed folder has still been recorded.
    EXPECT_EQ(path_from_qstring(f.t.prompts->save_requests.back().directory), USER_DATA_DIR());
    EXPECT_EQ(f.w().feed->toPlainText(), feed);
}

TEST(LiveNetworkPage, CopyReportQuotesTheTab) {
    LiveNetworkFixture f;
    f.click("Copy Network Report");
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith("Status: Inactive\nSeverity: Healthy\nLast Snapshot: -\nConnections: 0\n"));
    // The report ends with the feed, which still holds its start text because no snapshot was
    // taken.
    EXPECT_TRUE(copied.endsWith("unusual connection bursts."));
    EXPECT_EQ(f.status(), "Live network report copied");
    EXPECT_EQ(f.detail(), "The live network report was copied to the clipboard");
}

TEST(LiveNetworkPage, SettingsLoadAndSave) {
    LiveNetworkFixture f;
    // Accepted are numbers from 2 to 4, cut to whole ones (4.9 gives 4), and text made of digits
    // alone, leading zeros included. Anything else gives 2: out of range, "3.5", a leading blank,
    // a boolean, null, or a number too long for an integer.
    const struct {
        QJsonValue threshold;
        int expected;
    } thresholds[] = {{3, 3},
                      {4.9, 4},
                      {QStringLiteral("4"), 4},
                      {QStringLiteral("3.5"), 2},
                      {0, 2},
                      {5, 2},
                      {QJsonValue::Null, 2},
                      {QJsonValue::Undefined, 2},
                      {true, 2},
                      {QStringLiteral("000000000000000000000000000003"), 3},
                      {QStringLiteral("99999999999999999999999999999"), 2},
                      {QStringLiteral(" 3"), 2}};
    for (const auto& c : thresholds) {
        QJsonObject settings{{"live_network_auto_block_enabled", true}};
        // An undefined value stands for a settings file without the key, so the key is left out.
        if (!c.threshold.isUndefined()) {
            settings.insert("live_network_auto_block_threshold", c.threshold);
        }
        f.page().load_settings(settings);
        EXPECT_EQ(f.page().live_network_auto_block_threshold(), c.expected);
        EXPECT_EQ(f.w().threshold_combo->currentIndex(), c.expected - 2);
        EXPECT_TRUE(f.w().auto_block_check->isChecked());
    }
    f.page().load_settings(
        QJsonObject{{"live_network_auto_start", true},
                    {"live_network_allowlist", QJsonArray{" 9.9.9.9 ", "", "1.1.1.1", "9.9.9.9", 7}}});
    EXPECT_TRUE(f.w().auto_start_check->isChecked());
    // The key is missing from this object, so the flag goes back to off although the loop above
    // had switched it on.
    EXPECT_FALSE(f.page().live_network_auto_block_enabled());
    EXPECT_EQ(f.page().live_network_allowlist(), (std::vector<std::string>{"1.1.1.1", "7", "9.9.9.9"}));
    EXPECT_EQ(f.w().allowlist_box->toPlainText(), "- 1.1.1.1\n- 7\n- 9.9.9.9");
    // A value that is not a list leaves the list alone.
    f.page().load_settings(QJsonObject{{"live_network_allowlist", "8.8.8.8"}});
    EXPECT_EQ(f.page().live_network_allowlist().size(), 3u);

    f.w().auto_start_check->setChecked(true);
    // Set through the widgets, so the payload below shows that a change in the view reaches the
    // saved settings.
    f.set_policy(true, 4);
    const QJsonObject saved = f.t.window->settings_payload();
    EXPECT_EQ(saved.value("live_network_auto_start"), QJsonValue(true));
    EXPECT_EQ(saved.value("live_network_allowlist"), QJsonValue(QJsonArray{"1.1.1.1", "7", "9.9.9.9"}));
    EXPECT_EQ(saved.value("live_network_auto_block_enabled"), QJsonValue(true));
    EXPECT_EQ(saved.value("live_network_auto_block_threshold"), QJsonValue(4));

    // No settings at all: the start values.
    f.page().load_settings(QJsonObject{});
    EXPECT_FALSE(f.w().auto_start_check->isChecked());
    EXPECT_TRUE(f.page().live_network_allowlist().empty());
    EXPECT_EQ(f.page().live_network_auto_block_threshold(), 2);
    EXPECT_EQ(f.w().allowlist_box->toPlainText(), "No trusted hosts configured.");
}

TEST(LiveNetworkPage, AutoStartBeginsMonitoringOnceTheServicesAreReady) {
    LiveNetworkFixture f;
    f.page().load_settings(QJsonObject{{"live_network_auto_start", true}});
    f.t.window->ensure_runtime_services_ready();
    // The start is only queued at this point, so the call itself comes back before monitoring
    // begins.
    EXPECT_FALSE(f.page().live_network_running());  // on the event loop's next turn
    ASSERT_TRUE(wait_until([&] { return f.page().live_network_running(); }, 3000));
    f.page().stop_live_network_monitoring();
}

TEST(LiveNetworkPage, EndingTheApplicationStopsMonitoring) {
    LiveNetworkFixture f;
    f.click("Start Network Monitoring");
    ASSERT_TRUE(f.page().live_network_timer()->isActive());
    // The event loop ends as Exit or a real close of the window ends it.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    EXPECT_FALSE(f.page().live_network_running());
    EXPECT_FALSE(f.page().live_network_timer()->isActive());
    // The ordinary stop was carried out, with its line in the feed, and not merely the timer
    // switched off.
    EXPECT_EQ(f.feed_messages().last(), "[INFO] Live network monitoring was stopped.");
}

TEST(LiveNetworkPage, FirewallConsoleIsNotHereOnThisSystem) {
    LiveNetworkFixture f(true);
    f.click("Open Firewall Rules");
#ifdef _WIN32
    GTEST_SKIP() << "the console exists on Windows";
#else
    const QStringList warnings = f.t.prompts->texts(Kind::Warning);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith("Windows Firewall could not be opened.\n\n"));
    // Longer than the fixed opening, so a reason has to follow it.
    EXPECT_GT(warnings[0].size(), QStringLiteral("Windows Firewall could not be opened.\n\n").size());
#endif
}

#ifndef _WIN32
TEST(LiveNetworkPage, TheMachinesOwnSocketsWithASearchForTheListenerPort) {
    LiveNetworkFixture f;
    // Replaces the scripted list with the one that reads the real system.
    f.page().set_connection_source(platform::system_connection_list());
    // Thirty connections of the machine to itself. The object holds them open, so it has to live
    // until the snapshot has been taken.
    const auto loopback = platform::LoopbackConnections::open(30);
    f.click("Refresh Snapshot");
    // Each connection shows up twice, once from either end: 30 pairs give at least 60 rows. Other
    // sockets of the machine may add to that.
    EXPECT_GE(f.page().live_network_rows().size(), 60u);
    // All pairs were accepted on the same listener, so the first one's server port finds them all.
    const QString port = QString::number(loopback.pairs().front().server_port);
    f.w().search_edit->setText(port);
    // Local and remote address together, because the two ends of a connection differ only in which
    // of them stands first.
    std::set<std::pair<QString, QString>> shown;
    QTableWidget* table = f.w().live_network_table;
    for (int row = 0; row < table->rowCount(); ++row) {
        shown.insert({table->item(row, 1)->text(), table->item(row, 2)->text()});
    }
    for (const auto& pair : loopback.pairs()) {
        // Both ends: the connecting one, and the one the listener accepted on its port.
        const QString client = QStringLiteral("127.0.0.1:%1").arg(pair.client_port);
        const QString server = QStringLiteral("127.0.0.1:%1").arg(pair.server_port);
        EXPECT_EQ(shown.count({client, server}), 1u) << pair.client_port;
        EXPECT_EQ(shown.count({server, client}), 1u) << pair.client_port;
    }
    // At least, not exactly: the search may also match a socket of another program with the same
    // digits in it.
    EXPECT_GE(table->rowCount(), 60);
    EXPECT_TRUE(f.w().visible_count_label->text().startsWith(QString::number(table->rowCount())));
}
#endif

}  // namespace
}  // namespace tarvenix::test
