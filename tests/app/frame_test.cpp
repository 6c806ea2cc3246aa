/*
 * Checks the main window's frame: its tabs, starting texts, status line, data folder and console.
 * Each test builds its own window under the suite's temporary home folder, drives it through
 * public calls or button clicks, and reads the result back from the widgets. Dialogs are replaced
 * by scripted prompts, which hand out queued answers and record what was asked. The console tests
 * follow a line from the log call to the screen and on to the saved file, where the two may differ
 * for very long lines.
 */
#include <chrono>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>

#include "app/console_page.h"
#include "app/shell/constants.h"
#include "app/shell/page_scroll.h"
#include "app/shell/paths.h"
#include "gui_test_support.h"
#include "support/gui/responsiveness.h"
#include "support/temp_dir.h"

namespace tarvenix::test {

using namespace tarvenix::shell;
namespace {

using Kind = ScriptedPrompts::Kind;

// Tab order and page ids are checked separately, so a page registered in the wrong place and an id
// leading to the wrong page fail at different points.
TEST(Frame, TabsHoldTheRegisteredPagesInTheirOrder) {
    WindowUnderTest t;
    // The pages built so far, in their place among the ten; a feature not built yet has no tab.
    const QStringList expected = {"Scan Setup",      "Results",          "Quarantine",    "Console",
                                  "Security Center", "Memory Optimizer", "Network Reset", "Restore Points",
                                  "Startup Manager", "Live Network"};
    QTabWidget* tabs = t.window->frame().tabs;
    // Has to stop on a mismatch, because the loop below uses the same index for the tabs and the
    // expected list.
    ASSERT_EQ(tabs->count(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(tabs->tabText(i), expected[i]) << "tab " << i;
    }
    // Navigation is by page id; an id no page has changes nothing.
    for (const char* id : {"scan_setup", "results", "quarantine", "console", "security", "memory",
                           "network_reset", "restore_points", "startup_manager", "live_network"}) {
        ASSERT_TRUE(t.window->show_page(id)) << id;
        // A tab holds the page inside a scroll wrapper, so the wrapper's content is compared with
        // the page's widget.
        EXPECT_EQ(scrolled_content(tabs->currentWidget()), t.window->page(id)->widget()) << id;
    }
    EXPECT_FALSE(t.window->show_page("no_such_page"));
    // An id has to match as a whole: "results" is a page, but a path beneath it is not.
    EXPECT_FALSE(t.window->show_page("results/threats"));
    // The last page opened by the loop is still current, so the two rejected ids did not move the
    // view.
    EXPECT_EQ(scrolled_content(tabs->currentWidget()), t.window->page("live_network")->widget());
    // The console tab holds the console, the only place log writes to.
    EXPECT_TRUE(t.window->page("console")->widget()->isAncestorOf(t.window->frame().console));
    EXPECT_EQ(t.window->frame().console->objectName(), "console");
    EXPECT_TRUE(t.window->frame().console->isReadOnly());
}

TEST(Frame, QuickLaunchButtonOpensTheAntivirusSetup) {
    WindowUnderTest t;
    EXPECT_EQ(t.window->frame().btn_vt_scanner->text(), "Open Antivirus Center");
    // click() does nothing on a disabled button, so a disabled one is reported here instead of as
    // a wrong tab further down.
    ASSERT_TRUE(t.window->frame().btn_vt_scanner->isEnabled());
    t.window->frame().btn_vt_scanner->click();
    EXPECT_EQ(t.window->frame().tabs->tabText(t.window->frame().tabs->currentIndex()), "Security Center");
    EXPECT_EQ(t.window->frame().status_label->text(), "Antivirus center ready");
    EXPECT_TRUE(t.window->frame().btn_stop->isEnabled());
}

TEST(Frame, ModeChipFollowsAdministratorRights) {
    struct Case {
        bool admin;
        const char* chip;
    };
    // The right is injected through the window helper's first argument, so both modes can be
    // tested whatever rights the test process has. The object name stays "chip" in both, which
    // keeps style rules selecting by that name in force.
    for (const Case& c : {Case{false, "Standard mode"}, Case{true, "Administrator mode"}}) {
        WindowUnderTest t(c.admin);
        EXPECT_EQ(t.window->frame().mode_chip->text(), c.chip);
        EXPECT_EQ(t.window->frame().mode_chip->objectName(), "chip");
    }
}

// Values are read straight after construction, before the test turns the event loop, so they show
// what the constructor itself leaves behind. Memory load depends on the machine and is matched by
// pattern: 0 to 99 without a leading zero, or 100, so "7%" passes while "07%" and "101%" fail.
TEST(Frame, StartsWithItsDocumentedTextsAndValues) {
    WindowUnderTest t;
    TarvexWindow& w = *t.window;
    FrameWidgets& f = w.frame();
    EXPECT_EQ(w.windowTitle(), "Tarvenix - Integrity Operations Center");
    EXPECT_EQ(w.size(), QSize(1280, 820));
    // 1080 x 720, or more where the layouts need more in the fonts at hand (the layout test checks that).
    EXPECT_EQ(w.minimumWidth(), 1080);
    EXPECT_GE(w.minimumHeight(), 720);
    EXPECT_FALSE(w.windowIcon().isNull());

    // refresh_identity_profile ran: upper-case welcome and the host name.
    EXPECT_EQ(f.identity_welcome_label->text(), "WELCOME");
    EXPECT_EQ(f.identity_pc_name_label->text(), "TEST-PC");

    // The status line starts at "System ready"; the silent load of the saved workspace that follows finds
    // no file under the test home and says so there.
    EXPECT_EQ(f.status_label->text(), "Workspace settings");
    EXPECT_EQ(f.detail_label->text(), "No saved settings file found yet");
    EXPECT_EQ(f.progress->minimum(), 0);
    EXPECT_EQ(f.progress->maximum(), 100);
    EXPECT_EQ(f.internet_status_label->text(), "Checking...");
    EXPECT_EQ(f.btn_vt_scanner->text(), "Open Antivirus Center");
    EXPECT_EQ(f.btn_stop->text(), "Stop Current Task");

    struct Stat {
        // A copy of the card, but its members are pointers, so the text is still read from the
        // window's own label.
        Card card;
        const char* value;
    };
    for (const Stat& s :
         {Stat{f.stat_scanned, "0%"}, Stat{f.stat_repaired, "0"}, Stat{f.stat_state, "Standby"}}) {
        EXPECT_EQ(s.card.value->text(), s.value);
    }
    // The first metrics tick, during construction, already shows the machine's memory load; the card
    // then follows whatever load a page sends.
    EXPECT_TRUE(QRegularExpression("^(100|[1-9]?[0-9])%$").match(f.stat_issues.value->text()).hasMatch())
        << f.stat_issues.value->text().toStdString();
    // A published load replaces the measured one at once, which gives a fixed value to compare
    // whatever the machine reported.
    w.news().systools.memory_load_changed.publish(42);
    EXPECT_EQ(f.stat_issues.value->text(), "42%");
    // Captions sit under the values in the cards.
    EXPECT_EQ(f.stat_state.frame->findChild<QLabel*>("muted")->text(), "Task State");
    EXPECT_EQ(f.stat_repaired.frame->findChild<QLabel*>("muted")->text(), "Corrupted Files Repaired");
}

TEST(Frame, EveryButtonOfEveryPageIsAtLeast32High) {
    WindowUnderTest t;
    // findChildren sees just the widgets that exist, so the pages are all built before the buttons
    // are collected.
    t.window->build_every_page();
    for (QPushButton* button : t.window->findChildren<QPushButton*>()) {
        // The minimum is checked, not the current height, because the window is never shown here
        // and its layouts may not have run.
        EXPECT_GE(button->minimumHeight(), 32) << button->text().toStdString();
    }
}

// Both paths follow the HOME and USERPROFILE values that the suite points at a temporary folder.
// The path comparisons work before the folder exists; ensure_user_data_dir is what creates it.
TEST(Frame, UserDataDirIsTarvenixInTheHomeFolder) {
    EXPECT_EQ(USER_DATA_DIR(), test_home() / "Tarvenix");
    EXPECT_EQ(SETTINGS_FILE(), test_home() / "Tarvenix" / "tarvenix_settings.json");
    EXPECT_NO_THROW(ensure_user_data_dir());
    EXPECT_TRUE(std::filesystem::is_directory(USER_DATA_DIR()));
}

// The detail is replaced by an empty text when it is not given, so "step one" cannot linger beside
// an unrelated status.
TEST(Frame, SetStatusWithoutDetailClearsTheDetail) {
    WindowUnderTest t;
    t.window->set_status("Working", "step one");
    EXPECT_EQ(t.window->frame().detail_label->text(), "step one");
    t.window->set_status("Done");
    EXPECT_EQ(t.window->frame().status_label->text(), "Done");
    EXPECT_EQ(t.window->frame().detail_label->text(), "");
}

// An empty log call still makes a line, hence the double line break. If the console parsed markup,
// the b tags would be missing from the plain text, so finding them there shows the line was
// inserted literally.
TEST(Frame, LogAppendsLinesAsPlainText) {
    WindowUnderTest t;
    t.window->log("[i] first");
    t.window->log("");
    t.window->log("<b>not bold</b> & more");
    EXPECT_EQ(t.window->frame().console->toPlainText(), "[i] first\n\n<b>not bold</b> & more");
}

TEST(Frame, ConsoleLogIsProposedBesideTheReport) {
    TempDir dir;
    WindowUnderTest t;
    struct Case {
        QString report;
        std::filesystem::path expected;
    };
    // The proposed path comes back with symbolic links resolved, and a temporary folder can itself
    // lie behind one. The weak form is used because it also accepts paths whose last parts don't
    // exist.
    const std::filesystem::path base = std::filesystem::weakly_canonical(dir.path());
    // Four shapes of report path: a file gives its own folder, a trailing slash marks the path
    // itself as the folder, an empty path falls back to the data folder, and ~ is expanded. The
    // Reports folder is never created, so the choice cannot depend on it being on disk.
    const Case cases[] = {
        {path_to_qstring(dir / "Reports" / "scan.txt"), base / "Reports" / "tarvex_console_log.txt"},
        {path_to_qstring(dir / "Reports") + "/", base / "Reports" / "tarvex_console_log.txt"},
        {"", USER_DATA_DIR() / "tarvex_console_log.txt"},
        {"~/r/scan.txt", std::filesystem::weakly_canonical(test_home()) / "r" / "tarvex_console_log.txt"},
    };
    for (const Case& c : cases) {
        t.window->workspace().set_report_file(c.report);
        EXPECT_EQ(path_from_qstring(t.window->proposed_console_log_path()), c.expected)
            << c.report.toStdString();
    }
}

TEST(Frame, SaveConsoleLogWritesTheConsoleText) {
    TempDir dir;
    WindowUnderTest t;
    t.window->workspace().set_report_file(path_to_qstring(dir / "scan.txt"));
    t.window->log("[i] one");
    // The two escaped bytes are one UTF-8 letter; finding the same bytes in the file shows that
    // the text is saved as UTF-8.
    t.window->log("[+] zwei \xc3\xbc");

    const std::filesystem::path target = dir / "saved.txt";
    // Queued before saving, since the file prompt is answered from this list while
    // save_console_log runs.
    t.prompts->path_answers.push_back(path_to_qstring(target));
    t.window->save_console_log();

    ASSERT_EQ(t.prompts->shown.size(), 1u);
    const ScriptedPrompts::Shown& asked = t.prompts->shown[0];
    EXPECT_EQ(asked.kind, Kind::SaveFile);
    EXPECT_EQ(asked.title, "Save Console Log");
    EXPECT_EQ(path_from_qstring(asked.text),
              std::filesystem::weakly_canonical(dir.path()) / "tarvex_console_log.txt");
    EXPECT_EQ(asked.details, QStringList{"Text files (*.txt);;All files (*.*)"});
    // The file ends with the second line: the message about the save is added to the console after
    // writing and so is not part of the saved text.
    EXPECT_EQ(read_bytes(target), "[i] one\n[+] zwei \xc3\xbc");
    EXPECT_TRUE(t.window->frame().console->toPlainText().endsWith("[+] Console log saved to: " +
                                                                  path_to_qstring(target)));
}

// A line far longer than a console line is shown cut with a marker, and kept whole for the saved log;
// the window keeps answering while it is written.
TEST(Frame, AVeryLongConsoleLineIsShownCutAndSavedWhole) {
    TempDir dir;
    WindowUnderTest t;
    // 4 characters of prefix plus 1,048,576 of filler, so 1,048,580 in all.
    const QString long_line = QStringLiteral("[i] ") + QString(1024 * 1024, QLatin1Char('x'));
    const QString shown_start = long_line.left(app::ConsolePage::LINE_LIMIT);
    // The cut counts the "[i] " prefix as part of the line, so the marker gives the full length
    // minus the limit. If the limit were 1000, it would say 1047580 more characters.
    const QString marker = QStringLiteral(" \u2026 [%1 more characters in the saved console log]")
                               .arg(long_line.size() - app::ConsolePage::LINE_LIMIT);
    t.window->show();
    // The window must really be on screen, or the cost of laying out and painting the long line
    // would not be measured.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(t.window.get()));
    // Started after the window is up, so the time taken to show it does not count as a gap.
    Heartbeat heartbeat;
    t.window->log(QStringLiteral("[i] before"));
    // One call with two lines: the limit applies to each line, so the short one after the break
    // must survive uncut.
    t.window->log(long_line + QStringLiteral("\nshort second line"));
    t.window->log(QStringLiteral("[i] after"));
    // Runs the event loop so that work queued by the log calls happens while the heartbeat is
    // still measuring.
    QTest::qWait(200);
    EXPECT_LT(heartbeat.longest_gap(), std::chrono::milliseconds(1000));

    EXPECT_EQ(t.window->frame().console->toPlainText(),
              "[i] before\n" + shown_start + marker + "\nshort second line\n[i] after");
    const std::filesystem::path target = dir / "saved.txt";
    t.prompts->path_answers.push_back(path_to_qstring(target));
    t.window->save_console_log();
    // The saved text has the whole line and no marker, so it cannot be taken from what the widget
    // displays.
    EXPECT_EQ(read_bytes(target),
              ("[i] before\n" + long_line + "\nshort second line\n[i] after").toStdString());
}

// Neither outcome may leave a file or a console line behind. A cancel is silent, while a failure
// is told in one critical prompt.
TEST(Frame, CancelledOrFailedConsoleSaveChangesNothing) {
    TempDir dir;
    WindowUnderTest t;
    t.window->log("[i] kept");

    t.window->save_console_log();  // no answer queued: the operator cancels
    EXPECT_EQ(t.window->frame().console->toPlainText(), "[i] kept");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

    // Drops the record of the cancelled prompt so the second half starts from an empty list.
    t.prompts->clear();
    // The parent folder does not exist, so opening the file for writing fails.
    t.prompts->path_answers.push_back(path_to_qstring(dir / "missing" / "log.txt"));
    t.window->save_console_log();
    EXPECT_EQ(t.prompts->texts(Kind::Critical).size(), 1);
    EXPECT_TRUE(t.prompts->texts(Kind::Critical)[0].startsWith("Could not save the console log:"));
    EXPECT_EQ(t.window->frame().console->toPlainText(), "[i] kept");
    t.window->log("[i] still usable");
    EXPECT_TRUE(t.window->frame().console->toPlainText().endsWith("[i] still usable"));
}

}  // namespace
}  // namespace tarvenix::test
