// The windows as a keyboard and screen-reader user meets them: every tab and dialog walked with the Tab
// key (each stop named for assistive technology, in reading order, never hidden), the keyboard paths of
// the tab bar, and a focus ring the eye can find.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/help_dialogs.h"
#include "app/shell/operator_dialogs.h"
#include "app/shell/prompts.h"
#include "app/shell/theme.h"
#include "gui_test_support.h"
#include "network/ui/blocked_hosts_dialog.h"
#include "network/ui/live_network_alert_dialog.h"
#include "security/ui/quarantine_confirm_dialog.h"
#include "security/ui/threat_alert_dialog.h"
#include "support/gui/results_probe.h"
#include "support/gui/scan_setup_probe.h"
#include "support/layout/focus_chain.h"
#include "support/layout/layout_check.h"
#include "systools/ui/cleanup_dialogs.h"
#include "systools/ui/event_log_page.h"
#include "systools/ui/memory_success_dialog.h"
#include "systools/ui/startup_restore_dialog.h"

namespace tarvenix::test {
namespace {

// The window's default size, where the chains are walked, and its minimum, where nothing hidden may take
// the focus.
constexpr QSize DEFAULT_SIZE(1280, 820);
constexpr QSize MINIMUM_SIZE(1080, 720);

// Key presses and focus need an active window, so this waits until the window system reports it as
// such. The ASSERT leaves only this helper: after a failure the calling test still goes on.
void activate(QWidget& top) {
    top.show();
    top.activateWindow();
    QApplication::setActiveWindow(&top);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&top));
}

// Joins the problems of one walk into a single failure that begins with the place. As an EXPECT it
// lets the walk go on to the next tab or dialog.
void expect_sound_chain(QWidget& top, const QString& where) {
    const QStringList problems = check_focus_chain(top);
    EXPECT_TRUE(problems.isEmpty()) << where.toStdString() << ":\n  "
                                    << problems.join(QStringLiteral("\n  ")).toStdString();
}

// At the default size every problem the check reports counts, those about the reading order
// included.
TEST(Accessibility, EveryTabIsWalkedInReadingOrderAndNamed) {
    WindowUnderTest t;
    TarvexWindow& w = *t.window;
    w.resize(DEFAULT_SIZE);
    activate(w);
    for_each_tab_state(w, [&](const QString& where) { expect_sound_chain(w, where); });
}

// At the minimum size panels scroll and give way; Tab still stops only on what shows, each stop named.
TEST(Accessibility, AtTheMinimumSizeTheFocusStopsOnlyOnWhatShows) {
    WindowUnderTest t;
    TarvexWindow& w = *t.window;
    w.resize(MINIMUM_SIZE);
    activate(w);
    // A resize is bounded by the window's own minimum, so a layout that needs more room would
    // quietly make it larger. The test would then no longer be about this size.
    ASSERT_EQ(w.size(), MINIMUM_SIZE);
    for_each_tab_state(w, [&](const QString& where) {
        QStringList faults;
        for (const QString& problem : check_focus_chain(w)) {
            // Drops the two kinds of problem that concern the order of the stops and keeps the
            // rest. They are told apart by the wording check_focus_chain uses, so a changed
            // message there has to be changed here too.
            if (!problem.contains(QLatin1String("reads before")) &&
                !problem.contains(QLatin1String("comes back"))) {
                faults << problem;
            }
        }
        EXPECT_TRUE(faults.isEmpty())
            << where.toStdString() << ":\n  " << faults.join(QStringLiteral("\n  ")).toStdString();
    });
}

// Builds the dialogs with sample content, so that their lists and fields are walked filled. Each
// one is a child of w and is also owned by the returned vector, so the vector has to be destroyed
// before the window. A new dialog gets its keyboard check by being added here.
std::vector<std::unique_ptr<QDialog>> every_dialog(TarvexWindow& w) {
    std::vector<std::unique_ptr<QDialog>> dialogs;
    dialogs.push_back(build_operation_success_dialog(&w, QStringLiteral("Quarantine Restore Completed"),
                                                     QStringLiteral("Restored."),
                                                     {QStringLiteral("Items restored: 3")}));
    dialogs.push_back(build_workspace_dialog(
        &w, QStringLiteral("Workspace Saved"), QStringLiteral("The workspace settings were written."),
        QStringLiteral("/home/operator/Tarvenix/tarvenix_settings.json")));
    dialogs.push_back(build_quarantine_confirm_dialog(
        &w, QStringLiteral("Permanent Quarantine Deletion"), QStringLiteral("Delete?"),
        {QStringLiteral("/tmp/a.exe")}, QStringLiteral("Delete Permanently")));
    dialogs.push_back(systools::build_memory_success_dialog(
        &w, QStringLiteral("Application Memory Optimized"), QStringLiteral("Trimmed."),
        {QStringLiteral("Current memory pressure: 61%")}));
    dialogs.push_back(build_message_box(&w, QMessageBox::Question, QStringLiteral("Delete the file?"),
                                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No));
    dialogs.push_back(build_about_dialog(&w, w.help_center().contacts(), {}));
    dialogs.push_back(build_support_info_dialog(&w, w.help_center().contacts(), {}));
    auto alert = std::make_unique<ThreatAlertDialog>(&w);
    dialogs.push_back(std::move(alert));
    dialogs.push_back(std::make_unique<network::LiveNetworkAlertDialog>(
        network::NetworkRiskSummary{}, "2027-01-01 09:41:05", std::vector<network::ConnectionRow>{}, &w));
    auto hosts = std::make_unique<network::BlockedHostsDialog>(&w);
    // One record gives the dialog's table a row to be walked with.
    hosts->show_records({{"203.0.113.77", "1, 2", "4", "1", "0", "Tarvenix-Block-203.0.113.77"}});
    dialogs.push_back(std::move(hosts));
    // The inner braces are the saved value: name, kind, data and the list of strings, which stays
    // empty for a kind other than MultiString. As the only entry it is also the newest, so the
    // dialog opens with row 0 selected.
    dialogs.push_back(systools::build_startup_restore_dialog(&w, {{{"Teams", "String", "C:\\Teams.exe", {}},
                                                                   "HKCU\\Run",
                                                                   "HKEY_CURRENT_USER\\Run",
                                                                   "",
                                                                   "TEST-PC\\operator",
                                                                   "2027-01-01 14:20:11"}}));
    // Options, editor and preview are added while the pointer still has the dialog's own type; in
    // the vector it is a plain QDialog pointer, which lacks these methods.
    auto cleanup = std::make_unique<systools::CleanupActionDialog>(
        &w, QStringLiteral("Browser Cookie Cleanup"), QStringLiteral("Cookies and history"),
        QStringLiteral("Profiles found: 1"), QStringLiteral("Clean Browsers"),
        QStringLiteral("Close browsers."), QSize(760, 640));
    cleanup->add_option(QStringLiteral("Also remove history"), true, QStringLiteral("historyOption"));
    cleanup->add_editor(QStringLiteral("Keep cookies of these sites"), QStringLiteral("example.org"),
                        QStringLiteral("keepList"));
    cleanup->set_preview_lines({QStringLiteral("Chrome Default")});
    dialogs.push_back(std::move(cleanup));
    dialogs.push_back(systools::build_cleanup_results_dialog(
        &w, QStringLiteral("Temporary Files Cleaned"), QStringLiteral("Done"),
        {{QStringLiteral("Files removed"), QStringLiteral("12")}}, QStringLiteral("Details")));
    return dialogs;
}

// Walks the dialogs one after another, each as the active window, and then the Event Log Center,
// which is opened through its page.
TEST(Accessibility, EveryDialogIsWalkedInReadingOrderAndNamed) {
    WindowUnderTest t;
    t.window->show();
    // The loop keeps the returned vector alive until it ends, so the dialogs are gone before t
    // destroys their parent window.
    for (auto& dialog : every_dialog(*t.window)) {
        activate(*dialog);
        // The class name alone would not do: the startup restore chooser, for one, is a plain
        // QDialog. The title tells such dialogs apart in a failure.
        expect_sound_chain(*dialog, QString::fromLatin1(dialog->metaObject()->className()) +
                                        QStringLiteral(" ") + dialog->windowTitle());
        // Hidden so that it does not stay open beside the next dialog, which has to become the
        // active window.
        dialog->hide();
    }
    // The Event Log Center opens as a window of its own.
    auto* events = t.window->find_page<systools::EventLogPage>(QStringLiteral("event_log"));
    events->open_event_log_center();
    // The center is found by its object name among the window's children, so it has to be created
    // by the call above and keep that name.
    auto* center = t.window->findChild<QDialog*>(QStringLiteral("eventLogDialog"));
    ASSERT_NE(center, nullptr);
    activate(*center);
    expect_sound_chain(*center, QStringLiteral("Event Log Center"));
    center->close();
}

namespace fs = std::filesystem;

// Sends the tab keys one by one to whatever has the focus and checks which page is current after
// each.
TEST(Accessibility, PagesAreStepsAwayWithTheTabBarKeys) {
    WindowUnderTest t;
    TarvexWindow& w = *t.window;
    w.resize(DEFAULT_SIZE);
    activate(w);
    QTabWidget* tabs = w.frame().tabs;
    tabs->setCurrentIndex(0);
    QApplication::processEvents();
    // From a field inside the page, and from the sidebar: the keys reach the window wherever the focus is.
    QWidget* field =
        test::scan_setup_widgets(w.find_page<ScanSetupPage>(QStringLiteral("scan_setup"))).path_edit;
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int expected;
    };
    // The expected index of the last case, taken from the tab bar so that adding a page does not
    // break the test.
    const int last = tabs->count() - 1;
    // Each case starts on the page the one before it reached, so their order matters: 0 to 1, to
    // 2, back to 1, to 0, and from 0 round to the last page. Qt reports Shift+Tab as Key_Backtab,
    // hence that key in the third case.
    for (const Case& c :
         {Case{Qt::Key_Tab, Qt::ControlModifier, 1}, Case{Qt::Key_PageDown, Qt::ControlModifier, 2},
          Case{Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 1},
          Case{Qt::Key_PageUp, Qt::ControlModifier, 0}, Case{Qt::Key_PageUp, Qt::ControlModifier, last}}) {
        // The path field can take the focus only while its page, the first, is showing. On the
        // other pages the focus goes to the sidebar, which stays visible.
        QWidget* target = tabs->currentIndex() == 0 ? field : static_cast<QWidget*>(w.frame().ops_card);
        target->setFocus();
        QApplication::processEvents();
        // The key goes to the focused widget and not straight to the window, so the test also
        // covers a field that might swallow it.
        QTest::keyClick(QApplication::focusWidget(), c.key, c.modifiers);
        QApplication::processEvents();
        EXPECT_EQ(tabs->currentIndex(), c.expected)
            << QKeySequence(c.key | c.modifiers).toString().toStdString();
    }
}

// Follows the Delete and Tab keys in the results table, with one finding that points to a real
// file. The number of questions asked shows whether a key press reached the button's path.
TEST(Accessibility, TableKeysTakeTheButtonsPaths) {
    WindowUnderTest t;
    TarvexWindow& w = *t.window;
    w.resize(DEFAULT_SIZE);
    activate(w);
    const fs::path file = test_home() / "keyboard-finding.dat";
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // on disk before it is listed as a finding.
    std::ofstream(file) << "bad";
    // Hands the page a finished result directly, so no scan has to run.
    ResultsProbe(w).handle_results({{file, IssueKind::ReadError, "Permission denied", false}}, 1, 0);
    w.show_page(QStringLiteral("results"));
    QApplication::processEvents();
    const ResultsWidgets r = ResultsProbe(w).widgets();
    r.results->setFocus();
    // The finding is the only one, so row 0 is the file's row and the one Delete acts on.
    r.results->selectRow(0);
    QApplication::processEvents();
    // Delete asks the button's question; the answer No keeps the file.
    t.prompts->yes_no_answers.push_back(false);
    QTest::keyClick(r.results, Qt::Key_Delete);
    QApplication::processEvents();
    // Exactly one question shows that the key took the button's path, and the file check below
    // shows that the answer was obeyed.
    ASSERT_EQ(t.prompts->texts(ScriptedPrompts::Kind::Question).size(), 1);
    EXPECT_TRUE(fs::exists(file));
    // While the button is disabled the key does nothing.
    r.btn_delete_selected->setEnabled(false);
    // No second answer is queued. The count staying at 1 shows that the key stopped at the
    // disabled button.
    QTest::keyClick(r.results, Qt::Key_Delete);
    QApplication::processEvents();
    EXPECT_EQ(t.prompts->texts(ScriptedPrompts::Kind::Question).size(), 1);
    // Tab leaves the table instead of walking its cells.
    r.results->setFocus();
    QTest::keyClick(r.results, Qt::Key_Tab);
    QApplication::processEvents();
    // If Tab moved from cell to cell, the table would still have the focus here.
    EXPECT_NE(QApplication::focusWidget(), r.results);
    // The answer was No, so the file is still there and the test has to remove it itself.
    fs::remove(file);
}

}  // namespace
}  // namespace tarvenix::test
