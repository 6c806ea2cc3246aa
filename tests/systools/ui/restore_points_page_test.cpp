// The Restore Points tab in the real window, against the fake "powershell": its first state, the list
// from one, twenty and no restore points, an unreadable list, the creation and the two ways Windows can
// make none (its 24-hour skip and a refusal), the description as one literal, the Event Log Center's
// button, System Protection, and a machine without the shell.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>

#include "support/fake_tools.h"
#include "support/gui/window_under_test.h"
#include "support/powershell_fake.h"
#include "support/powershell_quotes.h"
#include "support/temp_dir.h"
#include "systools/restore_point_text.h"
#include "systools/ui/event_log_page.h"
#include "systools/ui/restore_points_page.h"
#include "systools/ui/view_finder.h"

namespace tarvenix::test {

using namespace tarvenix::systools;
using Kind = shell::ScriptedPrompts::Kind;

namespace {

const std::string MARKER(RESTORE_RESULT_MARKER);

// Builds one restore point as a JSON object whose values are all strings. For 7 the description is
// "Point 7"; the parenthesis and quote after "Point " close the raw literal and are not part of
// the text. The type and event are fixed at 12 and 100.
std::string point(int sequence, const std::string& created = "12/31/2026 09:15:02") {
    return R"({"sequence":")" + std::to_string(sequence) + R"(","description":"Point )" +
           std::to_string(sequence) + R"(","created":")" + created + R"(","type":"12","event":"100"})";
}

// Each instance has its own window, log and replies, so tests that loop over cases create a new
// one per case and can count scripts from zero.
struct RestoreFixture {
    RestoreFixture() {
        t.environment.set("FAKEBIN_LOG", (dir / "fake.log").string());
        // These may be set in the environment the suite was started from; clearing them keeps
        // foreign replies, delays or exit codes out of the results.
        for (const char* name : {"FAKEBIN_POWERSHELL_REGISTRY", "FAKEBIN_POWERSHELL_RULES",
                                 "FAKEBIN_POWERSHELL_OVERVIEW", "FAKEBIN_POWERSHELL_WATCH",
                                 "FAKEBIN_POWERSHELL_SLEEP_MS", "FAKEBIN_POWERSHELL_CHECKPOINT_EXIT"}) {
            t.environment.unset(name);
        }
        // The default reply is an empty listing that succeeds, so a test sets only what it cares
        // about.
        answer("");
    }
    RestorePointsPage& page() {
        return *t.window->find_page<RestorePointsPage>(QStringLiteral("restore_points"));
    }
    // Hex carries line ends, quotes and non-ASCII bytes through an environment variable unchanged.
    // All three values are written on each call, so an error text or exit code from an earlier
    // reply cannot linger.
    void answer(const std::string& out, const std::string& err = {}, int code = 0) {
        t.environment.set("FAKEBIN_POWERSHELL_STDOUT_HEX", to_hex(out));
        t.environment.set("FAKEBIN_POWERSHELL_STDERR_HEX", to_hex(err));
        t.environment.set("FAKEBIN_POWERSHELL_EXIT", std::to_string(code));
    }
    // Answers only the script that creates a restore point; the reload after a success still gets
    // the reply set by answer().
    void answer_creation(const std::string& out, const std::string& err = {}, int code = 0) {
        t.environment.set("FAKEBIN_POWERSHELL_CHECKPOINT_STDOUT_HEX", to_hex(out));
        t.environment.set("FAKEBIN_POWERSHELL_CHECKPOINT_STDERR_HEX", to_hex(err));
        t.environment.set("FAKEBIN_POWERSHELL_CHECKPOINT_EXIT", std::to_string(code));
    }
    // Presses the button and waits until the page's job (if it started one) has ended.
    void press(QPushButton* button) {
        button->click();
        settle();
    }
    // Returns at once when the press started no job. The fatal assertion leaves only this
    // function, so after a timeout the caller continues with its own checks.
    void settle() {
        ASSERT_TRUE(
            wait_until([this] { return !t.window->short_tasks().busy(QStringLiteral("restore_points")); }));
    }
    // The tab's widgets, found by their object names (the buttons by their texts); the first use builds
    // the view.
    QWidget* view() { return page().widget(); }
    // Goes through view(), so looking up any widget builds the tab's content if it does not exist
    // yet.
    template <class W>
    W* named(const char* name) {
        return named_in<W>(view(), name);
    }
    QLineEdit* description_edit() { return named<QLineEdit>("restore_description_edit"); }
    QTableWidget* table() { return named<QTableWidget>("restore_points_table"); }
    QTextEdit* console_box() { return named<QTextEdit>("detailBox"); }
    QPushButton* button(const QString& text) { return button_in(view(), text); }
    QPushButton* load_button() { return button(QStringLiteral("Load Restore Points")); }
    QPushButton* create_button() { return button(QStringLiteral("Create Restore Point")); }
    QPushButton* protection_button() { return button(QStringLiteral("Open System Protection")); }
    // Number of stored points, time of the latest one and protection state, in that order, so a
    // single comparison covers all three.
    QStringList cards() {
        return {named<QLabel>("stored_points_label")->text(), named<QLabel>("latest_snapshot_label")->text(),
                named<QLabel>("protection_state_label")->text()};
    }
    QString status() const { return t.window->frame().status_label->text(); }
    std::vector<std::string> scripts() const { return recorded_scripts(dir / "fake.log"); }
    // Expects a filled row: the items are dereferenced without a check, so the row count should be
    // checked or known first.
    QStringList row(int r) {
        QStringList cells;
        for (int column = 0; column < 5; ++column) {
            cells << table()->item(r, column)->text();
        }
        return cells;
    }

    // Declared before the window so that the folder with the log is destroyed after it.
    TempDir dir;
    WindowUnderTest t;
};

TEST(RestorePointsPage, StartsWithItsTextsAndLoadsNothing) {
    RestoreFixture f;
    EXPECT_EQ(f.cards(), QStringList({"0", "-", "Manual"}));
    EXPECT_EQ(f.description_edit()->text(), "Tarvenix Manual Restore Point");
    EXPECT_EQ(f.description_edit()->placeholderText(), "Description for the new restore point");
    EXPECT_GE(f.description_edit()->minimumHeight(), 32);
    EXPECT_EQ(
        f.console_box()->toPlainText(),
        "Restore Point Manager ready.\n\nUse 'Load Restore Points' to inspect the current Windows restore "
        "history.\nUse 'Create Restore Point' before major repair, quarantine cleanup, or startup changes.");
    QTableWidget* table = f.table();
    ASSERT_EQ(table->columnCount(), 5);
    const QStringList headers = {"Sequence", "Description", "Created", "Type", "Event"};
    for (int column = 0; column < 5; ++column) {
        EXPECT_EQ(table->horizontalHeaderItem(column)->text(), headers[column]);
        // The description column takes the spare width, while the others are only as wide as their
        // contents.
        EXPECT_EQ(table->horizontalHeader()->sectionResizeMode(column),
                  column == 1 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    }
    EXPECT_EQ(table->verticalHeader()->defaultSectionSize(), 28);
    EXPECT_EQ(table->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    // Both buttons share this object name, which is why the fixture finds buttons by their text.
    EXPECT_EQ(f.load_button()->objectName(), "primary");
    EXPECT_EQ(f.create_button()->objectName(), "primary");
    // Building the tab must not start the shell; the list is read only on request.
    EXPECT_TRUE(f.scripts().empty());
}

TEST(RestorePointsPage, LoadsOneTwentyOrNoRestorePoints) {
    std::string twenty = "[";
    // Counts down from 60 to 41, so the newest comes first. The day is the sequence minus 30,
    // giving 12/30/2026 for 60 and 12/11/2026 for 41, and the comma is left out before the first
    // entry.
    for (int sequence = 60; sequence > 40; --sequence) {
        twenty +=
            (sequence < 60 ? "," : "") + point(sequence, "12/" + std::to_string(sequence - 30) + "/2026");
    }
    twenty += "]";
    // Covers the shapes a listing can take: a single object without an array around it, an array,
    // no output at all, and an entry whose time is empty. An empty time shows as "-" but still
    // counts as a stored point, so the state is "Ready".
    const struct {
        const char* name;
        std::string reply;
        int rows;
        QStringList cards;
    } cases[] = {
        {"one as a bare object", point(7) + "\r\n", 1, {"1", "12/31/2026 09:15:02", "Ready"}},
        {"twenty as an array", twenty, 20, {"20", "12/30/2026", "Ready"}},
        {"nothing", "", 0, {"0", "-", "No snapshots"}},
        {"one without a time", point(3, ""), 1, {"1", "-", "Ready"}},
    };
    for (const auto& c : cases) {
        RestoreFixture f;
        f.answer(c.reply);
        f.press(f.load_button());
        EXPECT_TRUE(f.t.prompts->shown.empty()) << c.name;
        EXPECT_EQ(f.table()->rowCount(), c.rows) << c.name;
        // The page's own list must agree with the table, not just the widgets with each other.
        EXPECT_EQ(f.page().restore_points().size(), static_cast<std::size_t>(c.rows)) << c.name;
        EXPECT_EQ(f.cards(), c.cards) << c.name;
        EXPECT_EQ(f.console_box()->toPlainText(),
                  QStringLiteral(
                      "Loaded restore points: %1\nLatest snapshot: %2\n\nUse restore points before major "
                      "repair, registry cleanup, or startup changes.")
                      .arg(c.rows)
                      .arg(c.cards[1]))
            << c.name;
        EXPECT_EQ(f.status(), "Restore points loaded") << c.name;
        const auto scripts = f.scripts();
        ASSERT_EQ(scripts.size(), 1u);
        EXPECT_NE(scripts[0].find("Get-ComputerRestorePoint -ErrorAction Stop"), std::string::npos);
    }
    RestoreFixture f;
    f.answer(twenty);
    f.press(f.load_button());
    // Type and event arrive as bare numbers and are shown with their name and the number in
    // parentheses, so 12 becomes "MODIFY_SETTINGS (12)".
    EXPECT_EQ(f.row(0), QStringList({"60", "Point 60", "12/30/2026", "MODIFY_SETTINGS (12)",
                                     "BEGIN_SYSTEM_CHANGE (100)"}));
    // Row 19 is the last of the twenty: 60 - 19 = 41.
    EXPECT_EQ(f.row(19).first(), "41");
}

TEST(RestorePointsPage, WmiCreationTimesReadAsLocalTime) {
    // The shell renders CreationTime in WMI's form with the offset from UTC in minutes; the table, the
    // "Latest Snapshot" card and the console show the local time instead.
    RestoreFixture f;
    // Noon on 4 January 2025 at an offset of minus 60 minutes, which is 13:00 UTC.
    f.answer(point(5, "20250104120000.000000-060"));
    f.press(f.load_button());
    // The local time depends on the machine's time zone, so the expected text comes from the
    // conversion function instead of being written out.
    const QString shown = QString::fromStdString(restore_point_time_text("20250104120000.000000-060"));
    EXPECT_NE(shown, "20250104120000.000000-060");
    // Guards against a conversion that merely trims the input: the raw form has 25 characters,
    // while a date and time to the second has 19.
    EXPECT_EQ(shown.size(), 19);
    EXPECT_EQ(f.row(0).at(2), shown);
    EXPECT_EQ(f.cards().at(1), shown);
    EXPECT_TRUE(f.console_box()->toPlainText().contains("Latest snapshot: " + shown));
}

TEST(RestorePointsPage, AnUnreadableListShowsTheFailureAndKeepsTheTab) {
    RestoreFixture f;
    // A good load comes first, so that there is a list the failed one could wrongly erase.
    f.answer(point(9));
    f.press(f.load_button());
    const QString console = f.console_box()->toPlainText();
    // The error text ends in a line break that the warning must not show.
    f.answer("", "Get-ComputerRestorePoint : Access denied\r\n", 1);
    f.press(f.load_button());
    EXPECT_EQ(
        f.t.prompts->texts(Kind::Warning),
        QStringList({"Restore points could not be loaded.\n\nGet-ComputerRestorePoint : Access denied"}));
    EXPECT_EQ(f.cards(), QStringList({"1", "12/31/2026 09:15:02", "Ready"}));
    EXPECT_EQ(f.table()->rowCount(), 1);
    EXPECT_EQ(f.page().restore_points().size(), 1u);
    // The failure is reported only in the prompt; the console keeps the text of the last good
    // load.
    EXPECT_EQ(f.console_box()->toPlainText(), console);

    // A first load that fails never reads "No snapshots".
    RestoreFixture g;
    // Without an earlier list, the cards must keep their starting values, because an unreadable
    // list says nothing about how many points exist.
    g.answer("", "Get-ComputerRestorePoint : Access denied\r\n", 1);
    g.press(g.load_button());
    EXPECT_EQ(g.t.prompts->texts(Kind::Warning).size(), 1);
    EXPECT_EQ(g.cards(), QStringList({"0", "-", "Manual"}));
}

TEST(RestorePointsPage, ACreationReloadsAndEndsInTheSuccessDialog) {
    RestoreFixture f;
    // The spaces around the text must be gone from the script, the dialog and the status detail.
    f.description_edit()->setText("  Before driver update  ");
    // The result follows the marker as JSON. Success is recognised by the newest sequence changing
    // from 41 to 42.
    f.answer_creation(MARKER + R"({"before":"41","after":"42","created":"01/01/2027 14:40:00"})"
                               "\r\n");
    f.answer("[" + point(42, "01/01/2027 14:40:00") + "," + point(41) + "]");
    f.press(f.create_button());
    const auto scripts = f.scripts();
    // Creation first, then the listing that refreshes the table; their order is checked through
    // the log.
    ASSERT_EQ(scripts.size(), 2u);
    EXPECT_NE(scripts[0].find("Checkpoint-Computer -Description 'Before driver update' -RestorePointType "
                              "'MODIFY_SETTINGS'"),
              std::string::npos);
    EXPECT_NE(scripts[1].find("Get-ComputerRestorePoint -ErrorAction Stop"), std::string::npos);
    EXPECT_EQ(f.t.prompts->texts(Kind::Warning), QStringList());
    ASSERT_FALSE(f.t.prompts->shown.empty());
    // The last prompt is taken, because the success dialog has to come at the end, after the
    // reload.
    const auto& shown = f.t.prompts->shown.back();
    EXPECT_EQ(shown.kind, Kind::Success);
    EXPECT_EQ(shown.title, "Restore Point Created");
    EXPECT_EQ(shown.text, "Tarvenix created a manual Windows restore point successfully.");
    EXPECT_EQ(
        shown.details,
        QStringList({"Description: Before driver update",
                     "Recommendation: use restore points before startup cleanup, service changes, or deep "
                     "repair operations."}));
    EXPECT_EQ(f.cards(), QStringList({"2", "01/01/2027 14:40:00", "Ready"}));
    EXPECT_EQ(f.status(), "Restore point created");
    EXPECT_EQ(f.t.window->frame().detail_label->text(),
              "Windows restore point created: Before driver update");
}

TEST(RestorePointsPage, WindowsSkippingTheCreationIsAWarningNeverASuccess) {
    const std::string warning =
        "WARNING: A new system restore point cannot be created because one has already been created within "
        "the "
        "past 1440 minutes.";
    RestoreFixture f;
    // The shell exits with 0 here, yet the sequence is 41 both before and after. The exit code
    // alone would pass for success; the unchanged sequence shows that nothing was made.
    f.answer_creation(warning + "\r\n" + MARKER +
                      R"({"before":"41","after":"41","created":"12/31/2026 09:15:02"})"
                      "\r\n");
    f.press(f.create_button());
    EXPECT_TRUE(f.t.prompts->texts(Kind::Success).isEmpty());
    const QStringList warnings = f.t.prompts->texts(Kind::Warning);
    ASSERT_EQ(warnings.size(), 1);
    // The 1440 minutes in the shell's warning are 24 hours, and the prompt also names the existing
    // point that blocks the new one.
    EXPECT_TRUE(warnings[0].contains("within the last 24 hours")) << warnings[0].toStdString();
    EXPECT_TRUE(warnings[0].contains("sequence 41, created 12/31/2026 09:15:02"))
        << warnings[0].toStdString();
    // The console shows the shell's warning but neither the marker nor the JSON behind it.
    EXPECT_EQ(f.console_box()->toPlainText(), QString::fromStdString(warning));
    // No second script, since without a new restore point there is nothing to reload.
    EXPECT_EQ(f.scripts().size(), 1u);
    EXPECT_NE(f.status(), "Restore point created");
}

TEST(RestorePointsPage, OtherCreationsWithoutARestorePoint) {
    const QString refused =
        "Windows did not create the restore point. System Protection may be disabled or "
        "Administrator rights may be required.";
    // The first two cases fail by exit code, with and without an error text. The third exits with
    // 0 but names no restore point before or after, so it gets a different explanation. When the
    // shell printed nothing for the user, the console says so instead of staying blank.
    const struct {
        const char* name;
        std::string out;
        std::string err;
        int code;
        QString warning;
        QString console;
    } cases[] = {
        {"refused", "", "Checkpoint-Computer : This command can only be run as administrator.\r\n", 1,
         refused, "Checkpoint-Computer : This command can only be run as administrator."},
        {"refused in silence", "", "", 1, refused, "Restore point command completed without console output."},
        {"nothing listed after", MARKER + R"({"before":"","after":"","created":""})", "", 0,
         "Windows reported no error, but no new restore point appears in its list. System Protection may be "
         "disabled for the system drive.",
         "Restore point command completed without console output."},
    };
    for (const auto& c : cases) {
        RestoreFixture f;
        f.answer_creation(c.out, c.err, c.code);
        f.press(f.create_button());
        EXPECT_EQ(f.t.prompts->texts(Kind::Warning), QStringList{c.warning}) << c.name;
        EXPECT_TRUE(f.t.prompts->texts(Kind::Success).isEmpty()) << c.name;
        EXPECT_EQ(f.console_box()->toPlainText(), c.console) << c.name;
        EXPECT_EQ(f.scripts().size(), 1u) << c.name;
    }
}

TEST(RestorePointsPage, TheDescriptionReachesTheShellAsOneLiteral) {
    // Blank and all-space fields fall back to the default description. The last one mixes a plain
    // apostrophe, curly quotes, which PowerShell also accepts as single quotes, a variable and a
    // semicolon; none may end the literal or be expanded. The expected bytes are split before
    // "fix" because the f would otherwise be read as part of the hex escape.
    const struct {
        QString field;
        std::string description;
    } cases[] = {
        {"", "Tarvenix Manual Restore Point"},
        {"   ", "Tarvenix Manual Restore Point"},
        {QString::fromUtf8("Operator's \u2019fix\u2019 $env:TEMP; Remove-Item C:\\"),
         "Operator's \xE2\x80\x99"
         "fix\xE2\x80\x99 $env:TEMP; Remove-Item C:\\"},
    };
    for (const auto& c : cases) {
        RestoreFixture f;
        f.description_edit()->setText(c.field);
        // A failing creation skips the reload, which leaves exactly one script to examine.
        f.answer_creation("", "", 1);
        f.press(f.create_button());
        const auto scripts = f.scripts();
        ASSERT_EQ(scripts.size(), 1u);
        const std::string call = "Checkpoint-Computer -Description ";
        const std::size_t at = scripts[0].find(call);
        ASSERT_NE(at, std::string::npos);
        // Reads the quoted text back and gives its content together with the position just after
        // the closing quote.
        const auto literal = read_single_quoted(scripts[0], at + call.size());
        ASSERT_TRUE(literal.has_value());
        EXPECT_EQ(literal->first, c.description);
        // The next parameter must follow directly after the literal; its name with the dash and
        // both spaces is 19 characters long. Anything else there would mean that the description
        // ended too early.
        EXPECT_EQ(scripts[0].substr(literal->second, 19), " -RestorePointType ");
    }
}

TEST(RestorePointsPage, ActsBeforeItsTabIsShownAndTheFirstShowDisplaysTheResult) {
    RestoreFixture f;
    // The page as the window made it, its tab never shown (find_page would build the tab).
    auto* page = dynamic_cast<RestorePointsPage*>(f.t.window->page(QStringLiteral("restore_points")));
    ASSERT_NE(page, nullptr);
    // This reply serves the reload after the creation, and it must be in place before the action
    // is triggered.
    f.answer("[" + point(7, "01/02/2027 08:00:00") + "]");
    page->set_description(QStringLiteral("Before the tab"));
    // The sequence goes from 6 to 7, so this counts as a success. The odd creation time does no
    // harm, as the cards take theirs from the reloaded list.
    f.answer_creation(MARKER + R"({"before":"6","after":"7","created":"x"})");
    page->actions().front()->trigger();
    // Waits directly, because press() needs a button and any button lookup would build the tab.
    f.settle();
    // Nothing of the tab was built for that.
    EXPECT_EQ(f.t.window->findChild<QWidget*>(QStringLiteral("restorePointsPage")), nullptr);
    const auto scripts = f.scripts();
    ASSERT_FALSE(scripts.empty());
    EXPECT_NE(scripts[0].find("Checkpoint-Computer -Description 'Before the tab'"), std::string::npos);
    EXPECT_EQ(f.status(), "Restore point created");

    // The first show has to display what the page gathered while it had no widgets: list, cards,
    // description and console text.
    f.t.window->show_page(QStringLiteral("restore_points"));
    EXPECT_EQ(f.cards(), QStringList({"1", "01/02/2027 08:00:00", "Ready"}));
    EXPECT_EQ(f.table()->rowCount(), 1);
    EXPECT_EQ(f.row(0)[0], "7");
    EXPECT_EQ(f.description_edit()->text(), "Before the tab");
    EXPECT_EQ(f.console_box()->toPlainText(), page->console_text());
    // The job ended before the buttons existed, so they must not come up disabled as if it were
    // still running.
    EXPECT_TRUE(f.load_button()->isEnabled());
}

TEST(RestorePointsPage, TheEventLogCentersButtonCreatesThroughThisPage) {
    RestoreFixture f;
    auto* events = f.t.window->find_page<EventLogPage>(QStringLiteral("event_log"));
    events->open_event_log_center();
    QPushButton* events_button = button_in(events->widget(), QStringLiteral("Create Restore Point"));
    ASSERT_NE(events_button, nullptr);
    ASSERT_TRUE(events_button->isEnabled());
    // An unchanged sequence ends in a single warning without a reload, so one script is enough to
    // show which path the button took.
    f.answer_creation(MARKER + R"({"before":"41","after":"41","created":"x"})");
    events_button->click();
    // Waiting on the restore point job works here because the creation runs under this page's name
    // even when the other page's button starts it.
    f.settle();
    const auto scripts = f.scripts();
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_NE(scripts[0].find("Checkpoint-Computer -Description 'Tarvenix Manual Restore Point'"),
              std::string::npos);
    EXPECT_EQ(f.t.prompts->texts(Kind::Warning).size(), 1);
    // The dialog was opened by this test and is closed before the window is destroyed.
    f.t.window->findChild<QDialog*>(QStringLiteral("eventLogDialog"))->close();
}

TEST(RestorePointsPage, WithoutTheShellAndWithoutSystemProtection) {
    TARVENIX_SKIP_WHERE_SYSTEM_TOOLS_ARE_ALWAYS_FOUND("powershell");
    RestoreFixture f;
    TempDir empty;
    // With only an empty folder on the search path, the shell cannot be started at all, which
    // differs from a shell that starts and reports an error.
    f.t.environment.set("PATH", empty.path().string());
    f.press(f.create_button());
    f.press(f.load_button());
    const QStringList warnings = f.t.prompts->texts(Kind::Warning);
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_TRUE(warnings[0].startsWith("Restore point creation failed.\n\n")) << warnings[0].toStdString();
    // The warning must be longer than its fixed opening, so a reason has to follow; its wording is
    // left open because it depends on the system.
    EXPECT_GT(warnings[0].size(), QString("Restore point creation failed.\n\n").size());
    EXPECT_TRUE(warnings[1].startsWith("Restore points could not be loaded.\n\n"));
    // Neither failure changes the cards, so they still show the starting state.
    EXPECT_EQ(f.cards(), QStringList({"0", "-", "Manual"}));

    // Drops the two earlier warnings, so the next comparison sees only the one from System
    // Protection.
    f.t.prompts->clear();
    f.press(f.protection_button());
    EXPECT_EQ(f.t.prompts->texts(Kind::Warning),
              QStringList({"System Protection could not be opened.\n\nSystemPropertiesProtection.exe is not "
                           "available on this system."}));
}

}  // namespace
}  // namespace tarvenix::test
