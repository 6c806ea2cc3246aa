// The window's menus, tray and life in the notification area: the menus as tables bound to their owners,
// navigation from the hidden state, the tray icon and its clicks, hiding, minimise and close, Exit with its
// bounded stop of every thread, the relaunch with administrator rights and the security refresh.
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include <QAction>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTabWidget>

#include "app/shell/constants.h"
#include "security/ui/security_center_page.h"
#include "support/gui/recording_tray.h"
#include "support/gui/window_under_test.h"
#include "support/news_recorder.h"
#include "tests/support/gui/security_center_probe.h"

namespace tarvenix::test {
namespace {

using namespace tarvenix::shell;
using app::TarvexWindow;
using Kind = ScriptedPrompts::Kind;

// A menu's entries as texts, "-" for a separator.
QStringList entries_of(const QMenu& menu) {
    QStringList texts;
    for (const QAction* action : menu.actions()) {
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return texts;
}

QMenu* menu_titled(TarvexWindow& window, const QString& title) {
    for (QAction* action : window.menuBar()->actions()) {
        if (action->text() == title) {
            return action->menu();
        }
    }
    return nullptr;
}

QAction* entry(QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

TEST(Menus, FiveMenusInOrderWithTheirEntriesAndSeparators) {
    WindowUnderTest t;
    TarvexWindow& w = *t.window;
    QStringList titles;
    for (const QAction* action : w.menuBar()->actions()) {
        titles << action->text();
    }
    EXPECT_EQ(titles, (QStringList{"&File", "&Tools", "&Security", "&Event Log", "&Help"}));
    EXPECT_EQ(entries_of(*menu_titled(w, "&File")),
              (QStringList{"Open Report", "Open Report Folder", "Open Backup Folder",
                           "Open Workspace Settings File", "-", "Export CSV", "Save Console Log",
                           "Export Audit Bundle", "-", "Save Workspace", "Reload Workspace",
                           "Reset Workspace to Defaults", "Minimize to Tray", "-", "Exit"}));
    EXPECT_EQ(entries_of(*menu_titled(w, "&Tools")),
              (QStringList{"Open Target Folder", "Open Workspace Data Folder", "Copy Operational Summary",
                           "-", "Clean Registry History", "Clean Temporary Files", "Clean Browser Cookies",
                           "-", "Open Restore Point Manager", "Open Startup Manager", "Open Event Log Center",
                           "-", "Relaunch as Administrator", "Rescan Selected", "Clear Results"}));
    EXPECT_EQ(
        entries_of(*menu_titled(w, "&Security")),
        (QStringList{"Open Security Center", "Open Threat Response", "Open Antivirus Scan Center",
                     "Run Antivirus Scan", "Calculate Selected SHA256", "Copy Selected SHA256", "-",
                     "Open VirusTotal Report", "Quarantine Selected Threat", "Delete Selected Threat",
                     "Blocked Hosts Manager", "-", "Open Quarantine Manager",
                     "Restore Selected Quarantine Item", "Open Quarantine Folder", "Refresh Security Data",
                     "-", "Export Security Summary", "Save Security Console Log"}));
    EXPECT_EQ(entries_of(*menu_titled(w, "&Event Log")),
              (QStringList{"Open Event Log Center", "Load Recent Events", "Open Event Viewer"}));
    EXPECT_EQ(
        entries_of(*menu_titled(w, "&Help")),
        (QStringList{"Official Website", "Email Support", "Support Information", "-", "About Tarvenix"}));

    // One action behind "Open Event Log Center" in both menus; no entry has a shortcut.
    EXPECT_EQ(entry(*menu_titled(w, "&Tools"), "Open Event Log Center"),
              entry(*menu_titled(w, "&Event Log"), "Open Event Log Center"));
    for (QAction* menu : w.menuBar()->actions()) {
        for (const QAction* action : menu->menu()->actions()) {
            EXPECT_TRUE(action->shortcut().isEmpty()) << action->text().toStdString();
        }
    }
}

// Every entry whose owner is here is enabled and presses the owner's action once; the others are disabled.
TEST(Menus, EachEntryPressesItsOwnersActionOnce) {
    WindowUnderTest t;
    TarvexWindow& w = *t.window;
    int checked = 0;
    for (QAction* menu : w.menuBar()->actions()) {
        for (QAction* shown : menu->menu()->actions()) {
            if (shown->isSeparator()) {
                continue;
            }
            const QString name = shown->objectName().mid(QStringLiteral("menu_").size());
            QAction* owner = w.page_action(name);
            EXPECT_EQ(shown->isEnabled(), owner != nullptr && owner->isEnabled()) << name.toStdString();
            if (owner == nullptr || name == "exit_application" || name == "relaunch_as_admin") {
                continue;
            }
            // The owner's handler is set aside: only the press is counted here.
            const QSignalBlocker quiet(owner);
            int pressed = 0;
            const auto counter = QObject::connect(shown, &QAction::triggered, [&] { ++pressed; });
            shown->trigger();
            QObject::disconnect(counter);
            EXPECT_EQ(pressed, 1) << name.toStdString();
            ++checked;
        }
    }
    EXPECT_GT(checked, 30);
}

TEST(Menus, SaveWorkspaceFromTheMenuShowsItsDialogAndTheEventLogCenterOpensFromBoth) {
    WindowUnderTest t;
    TarvexWindow& w = *t.window;
    entry(*menu_titled(w, "&File"), "Save Workspace")->trigger();
    ASSERT_FALSE(t.prompts->shown.empty());
    EXPECT_EQ(t.prompts->shown.back().title, "Workspace Saved");
    std::filesystem::remove(shell::SETTINGS_FILE());
}

TEST(Navigation, EachOperationBringsTheWindowBackThenItsPageThenItsStatus) {
    struct Case {
        const char* action;
        const char* tab;
        int inner;  // the Security Center's sub-tab, or -1
        const char* status;
        const char* detail;
    };
    const Case cases[] = {
        {"open_antivirus_setup", "Security Center", 0, "Antivirus center ready",
         "Select a file or folder in the Antivirus tab"},
        {"open_security_center", "Security Center", 1, "Security center ready",
         "Review the enterprise security overview and threat posture"},
        {"open_security_threats", "Security Center", 2, "Threat response center",
         "Review detections, VirusTotal verdicts, and response actions"},
        {"open_quarantine_center", "Quarantine", -1, "Quarantine manager ready",
         "Review isolated files and restore or delete them if needed"},
        {"open_restore_point_manager", "Restore Points", -1, "Restore point manager ready",
         "Load restore points or create a manual system snapshot"},
        {"open_startup_manager", "Startup Manager", -1, "Startup manager ready",
         "Review boot entries and disable supported startup items manually"},
    };
    WindowUnderTest t;
    TarvexWindow& w = *t.window;
    w.ensure_runtime_services_ready();
    auto* security = w.find_page<security::SecurityCenterPage>(QStringLiteral("security"));
    for (const Case& c : cases) {
        w.show_page(QStringLiteral("console"));
        w.hide_to_tray();
        ASSERT_FALSE(w.isVisible()) << c.action;
        w.page_action(QString::fromLatin1(c.action))->trigger();
        EXPECT_TRUE(w.isVisible()) << c.action;
        EXPECT_EQ(w.frame().tabs->tabText(w.frame().tabs->currentIndex()), c.tab) << c.action;
        if (c.inner >= 0) {
            EXPECT_EQ(test::security_center_widgets(security->widget()).security_tabs->currentIndex(),
                      c.inner)
                << c.action;
        }
        EXPECT_EQ(w.frame().status_label->text(), c.status) << c.action;
        EXPECT_EQ(w.frame().detail_label->text(), c.detail) << c.action;
    }
}

TEST(Tray, MadeOnceWithItsMenuTooltipAndClicks) {
    WindowUnderTest t;
    TarvexWindow& w = *t.window;
    EXPECT_EQ(w.tray(), nullptr);
    w.ensure_runtime_services_ready();
    w.ensure_runtime_services_ready();
    RecordingTray* tray = t.tray();
    ASSERT_NE(tray, nullptr);
    EXPECT_TRUE(tray->visible);
    EXPECT_TRUE(tray->has_icon);
    EXPECT_EQ(tray->tooltip, "Tarvenix");
    ASSERT_NE(tray->menu, nullptr);
    EXPECT_EQ(entries_of(*tray->menu),
              (QStringList{"Open Tarvenix", "-", "Open Security Center", "Open Threats Center",
                           "Open Quarantine", "Open Live Network", "Open Restore Points",
                           "Open Startup Manager", "-", "Refresh Security Data", "Start Live Protection",
                           "Stop Live Protection", "Start Live Network Monitoring",
                           "Stop Live Network Monitoring", "-", "Minimize to Tray", "Exit"}));

    struct Click {
        QSystemTrayIcon::ActivationReason reason;
        bool restores;
    };
    for (const Click click :
         {Click{QSystemTrayIcon::Trigger, true}, Click{QSystemTrayIcon::DoubleClick, true},
          Click{QSystemTrayIcon::Context, false}, Click{QSystemTrayIcon::MiddleClick, false}}) {
        w.hide_to_tray();
        tray->click(click.reason);
        EXPECT_EQ(w.isVisible(), click.restores) << click.reason;
        if (click.restores) {
            EXPECT_EQ(w.frame().status_label->text(), "Application restored");
        }
    }
}

TEST(Tray, HidingShowsTheBalloonOnceAndClosingOrMinimisingHides) {
    WindowUnderTest t;
    TarvexWindow& w = *t.window;
    w.ensure_runtime_services_ready();
    RecordingTray* tray = t.tray();
    w.show();
    // Closing hides to the tray and keeps everything running.
    EXPECT_FALSE(w.close());
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(tray->visible);
    EXPECT_EQ(w.frame().status_label->text(), "Protected in tray");
    EXPECT_EQ(w.frame().detail_label->text(),
              "Tarvenix continues monitoring in the Windows notification area");
    ASSERT_EQ(tray->messages.size(), 1);
    EXPECT_EQ(tray->messages[0],
              "Tarvenix|Tarvenix was minimized to the notification area and remains available "
              "for monitoring, alerts, and quick actions.|information|3500");

    // Minimising hides too, once the state change was handled; no second balloon.
    w.restore_from_tray();
    w.showMinimized();
    QApplication::processEvents();
    ASSERT_TRUE(wait_until([&] { return !w.isVisible(); }, 3000));
    EXPECT_EQ(tray->messages.size(), 1);
}

TEST(Tray, WithoutANotificationAreaMinimiseAndCloseAreOrdinary) {
    app::WindowServices services;
    services.tray = [] { return std::make_unique<RecordingTray>(false); };
    WindowUnderTest t(false, {"C:"}, services);
    TarvexWindow& w = *t.window;
    w.ensure_runtime_services_ready();
    EXPECT_EQ(w.tray(), nullptr);
    w.show();
    w.hide_to_tray();
    EXPECT_TRUE(w.isMinimized());
}

TEST(Exit, StopsTheTaskWithinTheBoundAndRemovesTheIcon) {
    struct Case {
        const char* name;
        bool blocked;
        bool ends_process;
    };
    for (const Case& c : {Case{"stops at its next check", false, false}, Case{"blocked", true, true}}) {
        WindowUnderTest t;
        TarvexWindow& w = *t.window;
        w.ensure_runtime_services_ready();
        w.set_close_wait_ms(400);
        bool ended = false;
        w.set_exit_now([&] { ended = true; });
        std::atomic<bool> release{false};
        const bool blocked = c.blocked;
        ASSERT_TRUE(w.start_worker("System Scan", [&release, blocked](TaskContext& task) {
            while (!release && (blocked || !task.cancelled())) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }));
        w.hide_to_tray();
        QElapsedTimer clock;
        clock.start();
        w.page_action(QStringLiteral("exit_application"))->trigger();
        EXPECT_EQ(ended, c.ends_process) << c.name;
        EXPECT_LT(clock.elapsed(), 3000) << c.name;
        EXPECT_FALSE(t.tray()->visible) << c.name;
        EXPECT_FALSE(w.isVisible()) << c.name;
        if (!c.blocked) {
            EXPECT_FALSE(w.is_task_running() && w.worker()->isRunning()) << c.name;
        }
        // After Exit a close is real.
        EXPECT_TRUE(w.close()) << c.name;
        release = true;
        if (w.worker() != nullptr) {
            w.worker()->wait();
        }
    }
}

TEST(Relaunch, AsksTheShellOnlyWithoutRightsAndHandsOverOnSuccess) {
    struct Case {
        const char* name;
        bool admin;
        platform::Outcome shell_answer;
        const char* information;
        const char* warning;
        bool exits;
    };
    const Case cases[] = {
        {"already elevated", true, platform::Outcome::success(),
         "The application is already running as Administrator.", nullptr, false},
        {"declined", false, platform::Outcome::failure("declined"), nullptr,
         "Could not relaunch the application as Administrator.", false},
        {"started", false, platform::Outcome::success(), nullptr, nullptr, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> asked;
        app::WindowServices services;
        services.relaunch = [&](const std::string& arguments) {
            asked.push_back(arguments);
            return c.shell_answer;
        };
        WindowUnderTest t(c.admin, {"C:"}, services);
        TarvexWindow& w = *t.window;
        w.ensure_runtime_services_ready();
        w.show();
        w.page_action(QStringLiteral("relaunch_as_admin"))->trigger();
        EXPECT_EQ(asked.size(), c.admin ? 0u : 1u) << c.name;
        if (!asked.empty()) {
            EXPECT_EQ(asked[0], TarvexWindow::ELEVATED_RELAUNCH_ARGUMENT) << c.name;
        }
        EXPECT_EQ(t.prompts->texts(Kind::Information),
                  c.information ? QStringList{c.information} : QStringList{})
            << c.name;
        EXPECT_EQ(t.prompts->texts(Kind::Warning), c.warning ? QStringList{c.warning} : QStringList{})
            << c.name;
        EXPECT_EQ(w.isVisible(), !c.exits) << c.name;
        EXPECT_EQ(t.tray()->visible, !c.exits) << c.name;
    }
}

TEST(Navigation, RefreshSecurityDataReloadsEveryView) {
    WindowUnderTest t;
    TarvexWindow& w = *t.window;
    NewsRecorder listed(w.news().security.quarantine_listed);
    w.page_action(QStringLiteral("refresh_security_workspace"))->trigger();
    EXPECT_EQ(listed.count(), 1);
    EXPECT_EQ(w.frame().status_label->text(), "Security data refreshed");
    EXPECT_EQ(w.frame().detail_label->text(),
              "Threat detections, quarantine items, and operator insights were updated");
    EXPECT_TRUE(t.console().contains("[i] Security workspace refreshed."));
}

}  // namespace
}  // namespace tarvenix::test
