// The system tools' scripting-shell runs against a fake "powershell" that takes 3 s over each run: the
// window keeps answering (a heartbeat never misses a second), the status line names what runs, the
// controls that would start another are off meanwhile and on again after, and the result arrives with
// the texts it always had. One case per call that runs the shell.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <QAction>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "support/gui/responsiveness.h"
#include "support/gui/table_selection.h"
#include "support/gui/window_under_test.h"
#include "support/powershell_fake.h"
#include "support/temp_dir.h"
#include "systools/restore_points.h"
#include "systools/ui/event_log_page.h"
#include "systools/ui/restore_points_page.h"
#include "systools/ui/startup_manager_page.h"
#include "systools/ui/view_finder.h"

namespace tarvenix::test {

using namespace tarvenix::systools;
using namespace std::chrono_literals;
using Kind = shell::ScriptedPrompts::Kind;
namespace fs = std::filesystem;

namespace {

// Kept as a std::string so that prepare_creation can join it to a raw JSON literal with +.
const std::string MARKER(RESTORE_RESULT_MARKER);
const std::string RUN_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// Two points, newest first. check_restore_points_listed expects two rows and takes the latest
// snapshot's time from the first, sequence 42. prepare_creation names the same 42 and 41, so
// change these together.
const std::string POINTS =
    R"([{"sequence":"42","description":"Before","created":"01/01/2027 14:40:00","type":"12","event":"100"},)"
    R"({"sequence":"41","description":"Older","created":"12/31/2026 09:15:02","type":"12","event":"100"}])";
// One entry at Warning level, which is why check_events_loaded expects one row and the health text
// "Warnings detected".
const std::string EVENTS =
    R"([{"time":"2026-12-15 10:00:00","log":"System","level":"Warning","source":"Disk","event_id":"51",)"
    R"("message":"m"}])";

// One window with its own scripted shell, built afresh for each case. The cases script the fake
// through environment variables, then drive the pages through the lookups here.
struct StallFixture {
    StallFixture() {
        t.environment.set("FAKEBIN_LOG", (dir / "fake.log").string());
        // Variables left over from elsewhere would change what the fake does. Unsetting the sleep
        // matters most: the runs that a prepare step makes must be quick, and the test sets the
        // delay only after them.
        for (const char* name :
             {"FAKEBIN_POWERSHELL_RULES", "FAKEBIN_POWERSHELL_OVERVIEW", "FAKEBIN_POWERSHELL_SLEEP_MS",
              "FAKEBIN_POWERSHELL_CHECKPOINT_EXIT", "FAKEBIN_POWERSHELL_DELETE_DENIED",
              "FAKEBIN_POWERSHELL_REGISTRY", "FAKEBIN_POWERSHELL_WATCH", "FAKEBIN_JOURNALCTL_SCRIPT"}) {
            t.environment.unset(name);
        }
        startup().set_startup_source(StartupSource::windows_startup);
        // StartupWriteBack selects row 0 of the restore dialog, so the entry it removed itself has
        // to be the only one on record. Removing a file that does not exist is no error here.
        fs::remove(startup().removed_entries_file());
        events().set_event_source(EventLogSource::windows_event_log);
        // Starts from empty output, empty error text and exit code 0, until a case scripts
        // something else.
        answer("");
    }
    RestorePointsPage& restore() {
        return *t.window->find_page<RestorePointsPage>(QStringLiteral("restore_points"));
    }
    StartupManagerPage& startup() {
        return *t.window->find_page<StartupManagerPage>(QStringLiteral("startup_manager"));
    }
    QPushButton* startup_button(const char* text) {
        return button_in(startup().widget(), QString::fromLatin1(text));
    }
    QTableWidget* startup_table() { return named_in<QTableWidget>(startup().widget(), "startup_table"); }
    QPushButton* restore_button(const char* text) {
        return button_in(restore().widget(), QString::fromLatin1(text));
    }
    EventLogPage& events() { return *t.window->find_page<EventLogPage>(QStringLiteral("event_log")); }
    // The search stays inside this page's widget. "Create Restore Point" is a label on the restore
    // page too, so the page searched decides which of the two buttons is found.
    QPushButton* events_button(const char* text) {
        return button_in(events().widget(), QString::fromLatin1(text));
    }
    // The Event Log Center's window while it is open, else null.
    QDialog* events_dialog() {
        // A dialog that was closed can still be a child of the window, so being found by name is
        // not enough: only a visible one counts as open.
        for (QDialog* each : t.window->findChildren<QDialog*>(QStringLiteral("eventLogDialog"))) {
            if (each->isVisible()) {
                return each;
            }
        }
        return nullptr;
    }

    // Scripts the fake's ordinary output. Hex carries quotes and line ends through the environment
    // unchanged. Error text and exit code are set each time too, so nothing of an earlier answer
    // remains.
    void answer(const std::string& out) {
        t.environment.set("FAKEBIN_POWERSHELL_STDOUT_HEX", to_hex(out));
        t.environment.set("FAKEBIN_POWERSHELL_STDERR_HEX", "");
        t.environment.set("FAKEBIN_POWERSHELL_EXIT", "0");
    }
    // Creation has variables of its own, so one case can script the creation's output and, through
    // answer(), the list that is read after it.
    void answer_creation(const std::string& out) {
        t.environment.set("FAKEBIN_POWERSHELL_CHECKPOINT_STDOUT_HEX", to_hex(out));
        t.environment.set("FAKEBIN_POWERSHELL_CHECKPOINT_STDERR_HEX", "");
        t.environment.set("FAKEBIN_POWERSHELL_CHECKPOINT_EXIT", "0");
    }
    // The fake plays a registry with two Run values of the current user.
    void registry() {
        // One line per value, split by tabs: hive, key, name, type, data. Key, name and data are
        // in hex, so their own characters cannot break the fields; Alpha gets the data
        // C:\Alpha.exe. The stream closes on return, so the file is complete before a click starts
        // the shell.
        const fs::path file = dir / "registry.txt";
        t.environment.set("FAKEBIN_POWERSHELL_REGISTRY", file.string());
        std::ofstream out(file, std::ios::trunc);
        for (const char* name : {"Alpha", "Beta"}) {
            out << "CurrentUser\t" << to_hex(RUN_KEY) << '\t' << to_hex(name) << "\tString\t"
                << to_hex(std::string("C:\\") + name + ".exe") << '\n';
        }
    }
    bool idle(const char* owner) { return !t.window->short_tasks().busy(QString::fromLatin1(owner)); }
    // The assertion leaves only this function, not its caller, so the test asks HasFatalFailure
    // after prepare. The limit of 30 s leaves room for a job that runs the 3 s shell several
    // times.
    void settle(const char* owner) {
        ASSERT_TRUE(wait_until([&] { return idle(owner); }, 30000)) << owner;
    }
    // Compares the first column exactly and gives -1 when no row matches; StartupRemoval relies on
    // that to show that Alpha is gone.
    int startup_row(const QString& name) {
        QTableWidget* table = startup_table();
        for (int row = 0; row < table->rowCount(); ++row) {
            if (table->item(row, 0)->text() == name) {
                return row;
            }
        }
        return -1;
    }
    QString status() const { return t.window->frame().status_label->text(); }
    QString detail() const { return t.window->frame().detail_label->text(); }
    // Searches from the newest prompt back, so an earlier success does not hide the latest. The
    // pointer leads into the prompts' own list: use it before that list changes. Null means that
    // no success was shown.
    const shell::ScriptedPrompts::Shown* last_success() const {
        for (auto at = t.prompts->shown.rbegin(); at != t.prompts->shown.rend(); ++at) {
            if (at->kind == Kind::Success) {
                return &*at;
            }
        }
        return nullptr;
    }

    // Declared before the window so that it is destroyed after it: the log and registry files are
    // still there while the window shuts down.
    TempDir dir;
    WindowUnderTest t;
};

// The test calls prepare, then press, then controls three times (just after the press, half-way
// and at the end), then check. They are functions because the widgets they look up exist only once
// the fixture does.
struct StallCase {
    // Becomes the test's name suffix, so it must be unique and made of letters and digits.
    const char* name;
    // The key under which the window's short tasks record the job; idle() and settle() ask for it.
    const char* owner;
    // What the status line names while it runs.
    const char* running;
    // Before the fake starts to take its time (lists loaded, rows selected, answers given).
    std::function<void(StallFixture&)> prepare;
    // Must have started the job by the time it returns, since the test checks for a busy owner
    // straight afterwards.
    std::function<void(StallFixture&)> press;
    // The buttons and actions that would start another of the owner's jobs.
    std::function<std::vector<QObject*>(StallFixture&)> controls;
    // The result, as the operation always showed it.
    std::function<void(StallFixture&)> check;
};

// Buttons and menu actions share only QObject as a base, hence the list type and the test's
// reading of "enabled" as a property.
std::vector<QObject*> restore_controls(StallFixture& f) {
    return {f.restore_button("Load Restore Points"), f.restore_button("Create Restore Point"),
            f.t.window->page_action(QStringLiteral("create_restore_point"))};
}

std::vector<QObject*> startup_controls(StallFixture& f) {
    return {f.startup_button("Load Startup Items"), f.startup_button("Disable Selected Startup"),
            f.startup_button("Restore Removed Entry")};
}

std::vector<QObject*> event_controls(StallFixture& f) {
    return {f.events_button("Load Recent Events"),
            f.t.window->page_action(QStringLiteral("load_event_logs_from_menu"))};
}

void check_restore_points_listed(StallFixture& f) {
    EXPECT_EQ(named_in<QTableWidget>(f.restore().widget(), "restore_points_table")->rowCount(), 2);
    EXPECT_EQ(named_in<QLabel>(f.restore().widget(), "latest_snapshot_label")->text(), "01/01/2027 14:40:00");
    EXPECT_EQ(named_in<QLabel>(f.restore().widget(), "protection_state_label")->text(), "Ready");
}

void check_restore_point_created(StallFixture& f) {
    EXPECT_TRUE(f.t.prompts->texts(Kind::Warning).isEmpty())
        << f.t.prompts->texts(Kind::Warning).join("|").toStdString();
    // The creation cases never press "Load Restore Points", so these two rows have to arrive as
    // part of the creation.
    check_restore_points_listed(f);
    const auto* success = f.last_success();
    // Has to be fatal, because the lines below read through the pointer.
    ASSERT_NE(success, nullptr);
    EXPECT_EQ(success->title, "Restore Point Created");
    EXPECT_EQ(success->text, "Tarvenix created a manual Windows restore point successfully.");
    EXPECT_EQ(success->details.value(0), "Description: Tarvenix Manual Restore Point");
    EXPECT_EQ(f.status(), "Restore point created");
    EXPECT_EQ(f.detail(), "Windows restore point created: Tarvenix Manual Restore Point");
    const QString console = f.t.console();
    EXPECT_LT(console.indexOf("[>] Creating a Windows restore point: Tarvenix Manual Restore Point"),
              console.indexOf("[+] Restore point created: Tarvenix Manual Restore Point"));
}

void check_events_loaded(StallFixture& f) {
    EXPECT_TRUE(f.t.prompts->texts(Kind::Warning).isEmpty());
    EXPECT_EQ(named_in<QTableWidget>(f.events().widget(), "event_table")->rowCount(), 1);
    EXPECT_EQ(named_in<QLabel>(f.events().widget(), "event_health_label")->text(), "Warnings detected");
    EXPECT_EQ(f.status(), "Event log loaded");
    EXPECT_EQ(f.detail(), "System log entries were loaded with level filter: All. Warnings detected.");
}

// The creation reports its result as JSON after the marker: the newest sequence goes from 41 to
// 42, so a point was added. The plain answer then supplies the list with 42 in it.
void prepare_creation(StallFixture& f) {
    f.answer_creation(MARKER + R"({"before":"41","after":"42","created":"01/01/2027 14:40:00"})" + "\r\n");
    f.answer(POINTS);
}

// Waits for the load to finish, because callers look up a row by name at once. It runs before the
// delay is set and so takes no 3 s.
void load_startup(StallFixture& f) {
    f.registry();
    f.startup_button("Load Startup Items")->click();
    f.settle("startup_manager");
}

const StallCase CASES[] = {
    {"RestorePointList", "restore_points", "Load Restore Points", [](StallFixture& f) { f.answer(POINTS); },
     [](StallFixture& f) { f.restore_button("Load Restore Points")->click(); }, restore_controls,
     [](StallFixture& f) {
         check_restore_points_listed(f);
         EXPECT_EQ(f.status(), "Restore points loaded");
         EXPECT_EQ(f.detail(), "Windows restore point inventory was refreshed manually");
     }},
    {"RestorePointCreation", "restore_points", "Create Restore Point", prepare_creation,
     [](StallFixture& f) { f.restore_button("Create Restore Point")->click(); }, restore_controls,
     check_restore_point_created},
    {"RestorePointCreationFromTheEventLogCenter", "restore_points", "Create Restore Point",
     [](StallFixture& f) {
         prepare_creation(f);
         f.events().open_event_log_center();
     },
     [](StallFixture& f) { f.events_button("Create Restore Point")->click(); },
     [](StallFixture& f) {
         auto controls = restore_controls(f);
         // This way of starting a creation has a button of its own, which must go off and come
         // back along with the restore page's controls.
         controls.push_back(f.events_button("Create Restore Point"));
         return controls;
     },
     [](StallFixture& f) {
         check_restore_point_created(f);
         f.events_dialog()->close();
     }},
    {"StartupList", "startup_manager", "Load Startup Items", [](StallFixture& f) { f.registry(); },
     [](StallFixture& f) { f.startup_button("Load Startup Items")->click(); }, startup_controls,
     [](StallFixture& f) {
         EXPECT_EQ(f.startup_table()->rowCount(), 2);
         EXPECT_EQ(named_in<QLabel>(f.startup().widget(), "startup_entries_label")->text(), "2");
         EXPECT_EQ(f.status(), "Startup items loaded");
         EXPECT_EQ(f.detail(), "Manual startup inventory completed successfully");
     }},
    {"StartupRemoval", "startup_manager", "Disable Selected Startup",
     [](StallFixture& f) {
         load_startup(f);
         select_rows(*f.startup_table(), {f.startup_row("Alpha")});
         // Queues one Yes for the question asked before the removal.
         f.t.prompts->yes_no_answers.assign({true});
     },
     [](StallFixture& f) { f.startup_button("Disable Selected Startup")->click(); }, startup_controls,
     [](StallFixture& f) {
         EXPECT_TRUE(f.t.prompts->texts(Kind::Warning).isEmpty())
             << f.t.prompts->texts(Kind::Warning).join("|").toStdString();
         EXPECT_EQ(f.startup_table()->rowCount(), 1);
         EXPECT_EQ(f.startup_row("Alpha"), -1);
         const auto* success = f.last_success();
         ASSERT_NE(success, nullptr);
         EXPECT_EQ(success->title, "Startup Entry Disabled");
         EXPECT_EQ(f.status(), "Startup entry disabled");
         EXPECT_EQ(f.detail(), "Registry-backed startup item removed: Alpha");
         const QString console = f.t.console();
         const qsizetype saved = console.indexOf("[i] Saved startup value Alpha (String)");
         const qsizetype removing = console.indexOf("[>] Removing startup value Alpha");
         const qsizetype removed = console.indexOf("[+] Startup value removed: Alpha");
         // indexOf gives -1 for a missing line, so this check and the two after it prove that all
         // three lines exist and stand in order: the value is saved before it is removed.
         EXPECT_GE(saved, 0);
         EXPECT_GT(removing, saved);
         EXPECT_GT(removed, removing);
     }},
    {"StartupWriteBack", "startup_manager", "Restore Removed Entry",
     [](StallFixture& f) {
         load_startup(f);
         select_rows(*f.startup_table(), {f.startup_row("Alpha")});
         f.t.prompts->yes_no_answers.assign({true});
         // A real removal through the page, so that there is an entry to put back.
         f.startup_button("Disable Selected Startup")->click();
         f.settle("startup_manager");
         ASSERT_EQ(f.startup_table()->rowCount(), 1);
         // Drops the removal's own success prompt, so the check sees only what the write-back
         // shows. The next Yes is queued after this.
         f.t.prompts->clear();
         f.t.prompts->yes_no_answers.assign({true});
         // Answers the dialog from within the click that opens it: picks the single removed entry
         // and accepts. Other kinds of prompt pass by untouched.
         f.t.prompts->on_shown = [&f](const shell::ScriptedPrompts::Shown& shown) {
             if (shown.kind == Kind::Dialog) {
                 auto* dialog = f.t.window->findChild<QDialog*>(QStringLiteral("startupRestoreDialog"));
                 ASSERT_NE(dialog, nullptr);
                 select_rows(*dialog->findChild<QTableWidget*>(QStringLiteral("startup_restore_table")), {0});
                 dialog->accept();
             }
         };
     },
     [](StallFixture& f) { f.startup_button("Restore Removed Entry")->click(); }, startup_controls,
     [](StallFixture& f) {
         // The callback holds a reference to the fixture and has done its work, so it is taken off
         // before anything else is checked.
         f.t.prompts->on_shown = nullptr;
         EXPECT_TRUE(f.t.prompts->texts(Kind::Warning).isEmpty())
             << f.t.prompts->texts(Kind::Warning).join("|").toStdString();
         EXPECT_EQ(f.startup_table()->rowCount(), 2);
         EXPECT_GE(f.startup_row("Alpha"), 0);
         const auto* success = f.last_success();
         ASSERT_NE(success, nullptr);
         EXPECT_EQ(success->title, "Startup Entry Restored");
         EXPECT_EQ(f.status(), "Startup entry restored");
         EXPECT_EQ(f.detail(), "Startup entry put back: Alpha");
     }},
    {"EventLogLoad", "event_log", "Load Recent Events",
     [](StallFixture& f) {
         f.answer(EVENTS);
         f.events().open_event_log_center();
     },
     [](StallFixture& f) { f.events_button("Load Recent Events")->click(); }, event_controls,
     [](StallFixture& f) {
         check_events_loaded(f);
         f.events_dialog()->close();
     }},
    {"EventLogLoadFromTheMenu", "event_log", "Load Recent Events", [](StallFixture& f) { f.answer(EVENTS); },
     [](StallFixture& f) { f.t.window->page_action(QStringLiteral("load_event_logs_from_menu"))->trigger(); },
     event_controls,
     [](StallFixture& f) {
         // Here prepare does not open the Event Log Center; the menu action has to. The check is
         // fatal because the dialog is closed through this pointer below.
         ASSERT_NE(f.events_dialog(), nullptr);
         check_events_loaded(f);
         f.events_dialog()->close();
     }},
};

class ShellRunStall : public ::testing::TestWithParam<StallCase> {};

TEST_P(ShellRunStall, TheWindowAnswersWhileTheShellTakesThreeSeconds) {
    const StallCase& c = GetParam();
    StallFixture f;
    c.prepare(f);
    // A failed assertion inside prepare returns only from the helper it is in, so the test has to
    // stop here itself.
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    // Set only now, so that the lists and removals in prepare run at full speed and just the
    // measured press meets the slow shell.
    f.t.environment.set("FAKEBIN_POWERSHELL_SLEEP_MS", "3000");
    // Starts before the press, so a click that itself waited for the shell would show as a gap of
    // about 3000 ms, well over the 1000 ms allowed.
    const Heartbeat beat;
    c.press(f);
    ASSERT_FALSE(f.idle(c.owner)) << "the press started no job";
    EXPECT_EQ(f.status(), QString::fromLatin1(c.running));
    for (QObject* control : c.controls(f)) {
        EXPECT_FALSE(control->property("enabled").toBool()) << control->objectName().toStdString();
    }
    // Half-way through, still off.
    QTest::qWait(1500);
    // 1500 ms into a run of at least 3000 ms the job must still be going; otherwise the controls
    // checked next could rightly be on.
    ASSERT_FALSE(f.idle(c.owner));
    for (QObject* control : c.controls(f)) {
        EXPECT_FALSE(control->property("enabled").toBool());
    }
    f.settle(c.owner);
    // Read after the job has settled, so it also covers the time in which the result is put on the
    // page.
    EXPECT_LT(beat.longest_gap(), 1000ms);
    for (QObject* control : c.controls(f)) {
        EXPECT_TRUE(control->property("enabled").toBool());
    }
    c.check(f);
}

INSTANTIATE_TEST_SUITE_P(EveryShellRun, ShellRunStall, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<StallCase>& info) { return info.param.name; });

// Stop ends the running shell at once: the page says the operation was stopped, shows nothing of it, and
// its controls come back.
TEST(ShellRunStop, StopEndsTheRunningShellAndThePageSaysSo) {
    // These need no prepare or check: no result is expected, only the status text for a stopped
    // job.
    const struct {
        const char* name;
        const char* owner;
        std::function<void(StallFixture&)> press;
        std::function<std::vector<QObject*>(StallFixture&)> controls;
        const char* status;
    } cases[] = {
        {"creation", "restore_points",
         [](StallFixture& f) { f.restore_button("Create Restore Point")->click(); }, restore_controls,
         "Restore point creation stopped"},
        {"startup list", "startup_manager",
         [](StallFixture& f) { f.startup_button("Load Startup Items")->click(); }, startup_controls,
         "Startup operation stopped"},
        {"event log load", "event_log",
         [](StallFixture& f) { f.events_button("Load Recent Events")->click(); }, event_controls,
         "Event log not loaded"},
    };
    for (const auto& c : cases) {
        StallFixture f;
        f.answer(POINTS);
        // Far beyond the 5000 ms allowed below, so a job that settles in time cannot have waited
        // for the shell to finish by itself.
        f.t.environment.set("FAKEBIN_POWERSHELL_SLEEP_MS", "20000");
        c.press(f);
        ASSERT_FALSE(f.idle(c.owner)) << c.name;
        // Lets the event loop run for a moment, so that the stop meets a job under way and not one
        // just requested.
        QTest::qWait(200);
        QElapsedTimer clock;
        clock.start();
        f.t.window->request_stop();
        f.settle(c.owner);
        EXPECT_LT(clock.elapsed(), 5000) << c.name;
        EXPECT_EQ(f.status(), QString::fromLatin1(c.status)) << c.name;
        EXPECT_TRUE(f.t.prompts->texts(Kind::Warning).isEmpty()) << c.name;
        // A stopped job is neither a failure to warn about nor a success to report; the status
        // line and console carry the news.
        EXPECT_TRUE(f.t.prompts->texts(Kind::Success).isEmpty()) << c.name;
        // Matches only the fixed start of the line, since what follows differs from case to case.
        EXPECT_TRUE(f.t.console().contains("[!] Stop requested: ending ")) << c.name;
        for (QObject* control : c.controls(f)) {
            EXPECT_TRUE(control->property("enabled").toBool()) << c.name;
        }
    }
}

}  // namespace
}  // namespace tarvenix::test
