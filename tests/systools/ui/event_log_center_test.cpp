// The Event Log Center in the real window: loading through the fake "powershell" and the fake journal,
// the table, cards and verdict, the failure box, the detail and recommendation, copying, the follow-up
// actions and the center's own window.
#include <gtest/gtest.h>

#include <vector>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>

#include "support/gui/table_selection.h"
#include "support/gui/window_under_test.h"
#include "support/powershell_fake.h"
#include "systools/ui/event_log_page.h"
#include "systools/ui/view_finder.h"

namespace tarvenix::test {

using namespace tarvenix::systools;
using Kind = shell::ScriptedPrompts::Kind;

namespace {

// The system journal is a Linux facility: its cases run only there.
#ifdef _WIN32
constexpr bool JOURNAL_HERE = false;
#else
// The verdict table reads this at run time to pass over its journal rows, so the whole table still
// compiles on both platforms.
constexpr bool JOURNAL_HERE = true;
#endif

// Builds one log entry as JSON by plain concatenation. Nothing is escaped, so arguments must not
// contain quotes, backslashes or line breaks. Time and log are fixed, which is why rows read
// "System" even when a test picks another log. With `level_id` left empty the key is missing
// altogether, not present and blank, so the level has to come from its name.
std::string record(const std::string& level, const std::string& source, const std::string& id,
                   const std::string& message = "m", const std::string& level_id = "") {
    std::string text = R"({"time":"2026-12-15 10:00:00","log":"System","level":")" + level +
                       R"(","source":")" + source + R"(","event_id":")" + id + R"(","message":")" + message +
                       "\"";
    if (!level_id.empty()) {
        text += R"(,"level_id":")" + level_id + "\"";
    }
    return text + "}";
}

// Joins the records into a JSON array, with a comma before each one but the first; an empty list
// gives "[]". Some tests pass a bare record() instead, to cover a reply that is a single object.
std::string array(const std::vector<std::string>& records) {
    std::string text = "[";
    for (std::size_t i = 0; i < records.size(); ++i) {
        text += (i > 0 ? "," : "") + records[i];
    }
    return text + "]";
}

// Holds one window per test and finds the center's widgets in it. Most accessors go through
// view(), which builds the panel on first use, so a test about the state before the first opening
// must stay with page(), dialog() and the window itself. The lookups are repeated on each call and
// hold no pointers.
struct EventFixture {
    EventFixture() : t(true) {
        // The Windows source is chosen on both platforms, so the cases run through the fake
        // powershell on Linux too. A journal case has to switch the source after construction, and
        // also set the journal variables afterwards, because they are cleared here to keep values
        // from the surrounding environment out.
        page().set_event_source(EventLogSource::windows_event_log);
        t.environment.unset("FAKEBIN_JOURNALCTL_SCRIPT");
        t.environment.unset("FAKEBIN_JOURNALCTL_EXIT");
    }
    // The result of the lookup is dereferenced unchecked: the page must be registered under
    // "event_log", the same key settle() waits on.
    EventLogPage& page() { return *t.window->find_page<EventLogPage>(QStringLiteral("event_log")); }
    // The center's panel, built (in its hidden place) when asked for.
    QWidget* view() { return page().widget(); }
    template <class W>
    W* named(const char* name) {
        return named_in<W>(view(), name);
    }
    QPushButton* button(const char* text) { return button_in(view(), QString::fromLatin1(text)); }
    // "Run Recommended Action" and "Open Related Tool" take the selected entry's plan's labels: they are
    // found by their place in the actions grid.
    QPushButton* grid_button(int row, int column) {
        // A layout nested in another layout is not any widget's own layout(), so the search starts
        // from the layouts of all the widgets below the panel and then follows the inner ones with
        // a stack. Items that hold a widget return null from layout() and are passed over, as
        // those widgets were covered by the first loop.
        std::vector<QLayout*> layouts;
        for (const QWidget* each : view()->findChildren<QWidget*>()) {
            if (each->layout() != nullptr) {
                layouts.push_back(each->layout());
            }
        }
        std::vector<QGridLayout*> grids;
        while (!layouts.empty()) {
            QLayout* layout = layouts.back();
            layouts.pop_back();
            if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
                grids.push_back(grid);
            }
            for (int i = 0; i < layout->count(); ++i) {
                if (QLayout* inner = layout->itemAt(i)->layout()) {
                    layouts.push_back(inner);
                }
            }
        }
        // Row and column mean something only while the panel has exactly one grid; a second one
        // makes this fail instead of quietly picking a button from the wrong grid. It is an EXPECT
        // because ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(grids.size(), 1u);
        QLayoutItem* item = grids.empty() ? nullptr : grids.front()->itemAtPosition(row, column);
        // Null comes back for an empty cell and for a cell holding something other than a push
        // button.
        return item != nullptr ? qobject_cast<QPushButton*>(item->widget()) : nullptr;
    }
    QPushButton* recommended_button() { return grid_button(2, 0); }
    QPushButton* related_button() { return grid_button(2, 2); }
    QTableWidget* table() { return named<QTableWidget>("event_table"); }
    QComboBox* log_combo() { return named<QComboBox>("event_log_combo"); }
    QComboBox* level_combo() { return named<QComboBox>("event_level_combo"); }
    QLabel* card_label(const char* name) { return named<QLabel>(name); }
    QString card(const char* name) { return card_label(name)->text(); }
    // The "Event Health" card's frame, which takes the verdict's colours.
    QWidget* health_frame() { return card_label("event_health_label")->parentWidget(); }
    // The text box of the panel headed `heading` ("Recommended Action" or "Event Detail").
    QTextEdit* box(const char* heading) {
        // Both text boxes share the object name "detailBox", so the heading label under the same
        // parent tells them apart. This works only while each box has a parent of its own: with a
        // common parent both headings would match the first box.
        for (QTextEdit* each : view()->findChildren<QTextEdit*>(QStringLiteral("detailBox"))) {
            for (const QLabel* label : each->parentWidget()->findChildren<QLabel*>()) {
                if (label->text() == QLatin1String(heading)) {
                    return each;
                }
            }
        }
        ADD_FAILURE() << "no box under " << heading;
        return nullptr;
    }
    QTextEdit* recommendation_box() { return box("Recommended Action"); }
    QTextEdit* detail_box() { return box("Event Detail"); }
    // The center's window while it is open, else null.
    QDialog* dialog() {
        // Visibility is checked because a closed dialog can remain a child of the window until
        // pending events are processed. Without it, a test would see the center as open just after
        // close().
        for (QDialog* each : t.window->findChildren<QDialog*>(QStringLiteral("eventLogDialog"))) {
            if (each->isVisible()) {
                return each;
            }
        }
        return nullptr;
    }
    // Sets what the fake powershell will print and return on its next run. The bytes travel as
    // hex, so line ends, quotes and accented letters pass through the environment unchanged. All
    // three variables are written each time, so a failure set up earlier does not leak into the
    // next reply. It must be called before the load starts.
    void answer(const std::string& out, const std::string& err = {}, int code = 0) {
        t.environment.set("FAKEBIN_POWERSHELL_STDOUT_HEX", to_hex(out));
        t.environment.set("FAKEBIN_POWERSHELL_STDERR_HEX", to_hex(err));
        t.environment.set("FAKEBIN_POWERSHELL_EXIT", std::to_string(code));
    }
    // A successful load from start to finish: error output is empty, the exit code is 0, and the
    // job has ended on return. It looks up the button and so builds the panel; a test that needs
    // the panel unbuilt calls answer() and the page directly.
    void load(const std::string& reply) {
        answer(reply);
        press(button("Load Recent Events"));
    }
    // Presses the button and waits until the page's job (if it started one) has ended.
    void press(QPushButton* button) {
        button->click();
        settle();
    }
    // Waits only for the page's own short job, not for a task of the window such as the CHKDSK
    // scan. On a timeout the ASSERT leaves just this function, so the test is marked failed but
    // its caller carries on.
    void settle() {
        ASSERT_TRUE(
            wait_until([this] { return !t.window->short_tasks().busy(QStringLiteral("event_log")); }));
    }
    // Cells come in column order: time, log, level, source, event ID, summary. Each item is
    // dereferenced, so the row must exist; check rowCount() first.
    QStringList row_texts(int row) {
        QStringList cells;
        for (int column = 0; column < 6; ++column) {
            cells << table()->item(row, column)->text();
        }
        return cells;
    }

    WindowUnderTest t;
};

// The order of the checks matters: the panel count has to be taken before the first call to card()
// or button(), since those build the panel.
TEST(EventLogCenter, IsAPageWithoutATabThatPublishesItsMenuActions) {
    EventFixture f;
    EXPECT_FALSE(f.page().has_tab());
    for (int i = 0; i < f.t.window->frame().tabs->count(); ++i) {
        EXPECT_NE(f.t.window->frame().tabs->tabText(i), "Event Log Center");
    }
    for (const char* name : {"open_event_log_center", "load_event_logs_from_menu", "open_event_viewer"}) {
        EXPECT_NE(f.t.window->page_action(name), nullptr) << name;
    }
    EXPECT_EQ(f.dialog(), nullptr);
    // The center's view is built when it is first opened, not with the window.
    EXPECT_EQ(widgets_named("eventLogPanel"), 0);
    // Nothing loads on its own; Create Restore Point is the Restore Points page's published command.
    EXPECT_EQ(f.card("event_health_label"), "Waiting");
    // These calls go through view(), so from here on the panel exists although no dialog has been
    // opened.
    EXPECT_TRUE(f.button("Create Restore Point")->isEnabled());
    EXPECT_EQ(f.table()->verticalHeader()->defaultSectionSize(), 28);
    EXPECT_EQ(f.recommendation_box()->maximumHeight(), 110);
}

// Follows three entries into every part of the view. "Fehler" with level id 2 must come out as
// "Error", so the shown level does not depend on the language of the log. With one error among the
// three, the verdict is the critical one, and the three sources tie at one entry each, so the
// first met is named as top source.
TEST(EventLogCenter, LoadFillsTableCardsAndVerdict) {
    EventFixture f;
    f.t.window->page_action("open_event_log_center")->trigger();
    ASSERT_NE(f.dialog(), nullptr);
    f.load(array({record("Warning", "Microsoft-Windows-WHEA-Logger", "17", "", "3"),
                  record("Fehler", "Disk", "51", "bad block", "2"),
                  record("Information", "Service Control Manager", "7036", "running", "4")}));
    EXPECT_TRUE(f.t.prompts->shown.empty());
    ASSERT_EQ(f.table()->rowCount(), 3);
    // The last column shows the operator summary for Disk 51, not the raw message "bad block".
    EXPECT_EQ(f.row_texts(1), QStringList({"2026-12-15 10:00:00", "System", "Error", "Disk", "51",
                                           "Storage communication warning"}));
    // The level colours apply to the row and not just to the level cell: the summary cell carries
    // the error background, and the time cell of row 0 the warning text colour.
    EXPECT_EQ(f.table()->item(1, 2)->foreground().color(), QColor("#f36a6a"));
    EXPECT_EQ(f.table()->item(1, 5)->background().color(), QColor("#2f171b"));
    EXPECT_EQ(f.table()->item(0, 0)->foreground().color(), QColor("#f0c85a"));
    EXPECT_EQ(f.card("loaded_events_label"), "3");
    EXPECT_EQ(f.card("errors_label"), "1");
    EXPECT_EQ(f.card("top_source_label"), "Microsoft-Windows-WHEA-Logger");
    EXPECT_EQ(f.card("event_health_label"), "Critical errors found");
    EXPECT_TRUE(f.health_frame()->styleSheet().contains("#4a1f24"));
    EXPECT_TRUE(f.card_label("event_health_label")->styleSheet().contains("#f36a6a"));
    EXPECT_EQ(f.t.window->frame().status_label->text(), "Event log loaded");
    EXPECT_EQ(f.t.window->frame().detail_label->text(),
              "System log entries were loaded with level filter: All. Critical errors found.");
    // A load selects no row, so both boxes hold their prompts to select one.
    EXPECT_EQ(f.detail_box()->toPlainText(),
              "Select an event row to inspect the message and source details.");
    EXPECT_EQ(f.recommendation_box()->toPlainText(),
              "Select an event row to generate a recommended action path.");
}

// Each case needs its own window, because a load leaves cards, verdict and filter behind that
// would hide a wrong result in the next case.
TEST(EventLogCenter, EdgeCasesOfALoad) {
    // The cards count what is left after the filter: with "Warning" chosen, an information and an
    // error entry give 0 loaded, 0 errors and "-". WHEA sources are counted by exact spelling, so
    // whea-logger, WHEA-Logger and WHEA-LOGGER are three sources with one entry each and do not
    // count as repeated, while three entries of WHEA-Logger do. In the tie B, A, A, B, source A
    // reaches two first, yet B wins because it was met first. A critical entry also counts on the
    // errors card, as "Crítico" shows.
    const struct {
        const char* name;
        const char* level;  // the level filter
        std::string reply;
        // The expected card texts are compared as strings, so a source that is missing altogether
        // ("-") differs from one with an empty name ("Unknown").
        const char* loaded;
        const char* errors;
        const char* top;
        const char* verdict;
    } cases[] = {
        // Entries were read, but none of the level among them.
        {"no entry of the filter's level", "Warning",
         array({record("Information", "A", "1", "m", "4"), record("Error", "B", "2", "m", "2")}), "0", "0",
         "-", "No critical errors found"},
        {"advertencia is a warning", "All", array({record("ADVERTENCIA", "A", "1")}), "1", "0", "A",
         "Warnings detected"},
        {"empty level counts as neither", "All", array({record("", "", "1")}), "1", "0", "Unknown",
         "No critical errors found"},
        {"repeated WHEA warnings", "All",
         array({record("Warning", "whea-logger", "17"), record("Warning", "WHEA-Logger", "17"),
                record("Warning", "Other", "1"), record("Warning", "WHEA-LOGGER", "17")}),
         "4", "0", "whea-logger", "Warnings detected"},
        {"repeated WHEA from one source", "All",
         array({record("Warning", "WHEA-Logger", "17"), record("Warning", "WHEA-Logger", "17"),
                record("Warning", "Other", "1"), record("Warning", "WHEA-Logger", "17")}),
         "4", "0", "WHEA-Logger", "Repeated hardware warnings"},
        {"tie: first met wins", "All",
         array({record("Information", "B", "1"), record("Information", "A", "1"),
                record("Information", "A", "1"), record("Information", "B", "1")}),
         "4", "0", "B", "No critical errors found"},
        {"Crítico through the name table", "All", record("Crítico", "A", "1"), "1", "1", "A",
         "Critical errors found"},
    };
    for (const auto& c : cases) {
        EventFixture f;
        f.level_combo()->setCurrentText(QString::fromLatin1(c.level));
        f.load(c.reply);
        EXPECT_EQ(f.card("loaded_events_label"), c.loaded) << c.name;
        EXPECT_EQ(f.card("errors_label"), c.errors) << c.name;
        EXPECT_EQ(f.card("top_source_label"), c.top) << c.name;
        EXPECT_EQ(f.card("event_health_label"), c.verdict) << c.name;
    }
    // The empty level: "Unknown" in the default colours.
    EventFixture f;
    f.load(array({record("", "", "1")}));
    EXPECT_EQ(f.row_texts(0).value(2), "Unknown");
    EXPECT_EQ(f.table()->item(0, 2)->foreground().color(), QColor("#9ddcff"));
}

// After a failed load the table and the counts still describe the last log that was read, here one
// error entry, while the verdict is replaced. Keeping the old verdict would present it as a
// statement about the Security log.
TEST(EventLogCenter, UnreadableLogShowsTheFailureBoxAndKeepsThePreviousContents) {
    EventFixture f;
    f.load(array({record("Error", "A", "1")}));
    f.log_combo()->setCurrentText(QStringLiteral("Security"));
    // The message ends in a line break, which must not reach the box: the text expected below
    // stops at "operation."
    f.answer("", "Attempted to perform an unauthorized operation.\r\n", 1);
    f.press(f.button("Load Recent Events"));
    EXPECT_EQ(
        f.t.prompts->texts(Kind::Warning),
        QStringList(
            "Event log entries could not be loaded.\n\nAttempted to perform an unauthorized operation."));
    EXPECT_EQ(f.table()->rowCount(), 1);
    EXPECT_EQ(f.card("errors_label"), "1");
    // The verdict no longer vouches for the last log: this one was not read.
    EXPECT_EQ(f.card("event_health_label"), "Event log could not be read");
}

// A log that could not be read or gave nothing gets a verdict that says so, in a warning or neutral
// colour, with what to do; never the green "No critical errors found", which needs entries read.
TEST(EventLogCenter, AnUnreadOrEmptyLogIsNeverGivenTheGreenVerdict) {
    // Shared by two of the cases, once inside an array with a filter that drops it and once as a
    // bare object that is shown.
    const std::string information = record("Information", "A", "1", "m", "4");
    // Three outcomes are told apart. A failed read gives the box and the warning colour, whether
    // it is seen from the exit code (3 with no output at all) or from the journal's reply (no
    // journal files, exit code 0). A clean run without entries gives no box and the neutral
    // colour. Entries that were read give green even if the filter drops them all, so 0 rows can
    // go with either neutral or green.
    const struct {
        const char* name;
        EventLogSource source;
        // Names the reply of the fake journal; it is left empty in the cases that read the Windows
        // log.
        const char* journal_script;
        std::string out, err;  // the fake powershell's reply
        // Handed to both fakes, of which only the one for the chosen source matters.
        int code;
        const char* log;
        const char* level;
        bool failure_box;
        const char* verdict;
        const char* accent;
        // Just a fragment that must occur in the box, so the wording around it can change without
        // breaking the case.
        const char* advice;  // in the recommendation box
        int rows;
    } cases[] = {
        {"no journal on the machine", EventLogSource::system_journal, "none", "", "", 0, "System", "All",
         true, "Event log could not be read", "#f0c85a",
         "The System log could not be read: No journal files were found.", 0},
        {"journal denied", EventLogSource::system_journal, "denied", "", "", 1, "System", "All", true,
         "Event log could not be read", "#f0c85a", "systemd-journal or adm group", 0},
        {"journal without entries", EventLogSource::system_journal, "empty", "", "", 0, "Security", "All",
         false, "No entries could be read", "#9ddcff", "No entries could be read from the Security log", 0},
        {"Security denied", EventLogSource::windows_event_log, "", "",
         "Attempted to perform an unauthorized operation.\r\n", 1, "Security", "All", true,
         "Event log could not be read", "#f0c85a", "Use Tools > Relaunch as Administrator", 0},
        {"Security gives nothing", EventLogSource::windows_event_log, "", "", "", 0, "Security", "All", false,
         "No entries could be read", "#9ddcff", "Use Tools > Relaunch as Administrator", 0},
        {"System gives nothing, filtered", EventLogSource::windows_event_log, "", "", "", 0, "System",
         "Warning", false, "No entries could be read", "#9ddcff", "Windows Event Log service", 0},
        {"the shell fails", EventLogSource::windows_event_log, "", "", "", 3, "Application", "All", true,
         "Event log could not be read", "#f0c85a", "The Application log could not be read", 0},
        {"entries read, none of the level", EventLogSource::windows_event_log, "", array({information}), "",
         0, "System", "Warning", false, "No critical errors found", "#22c79a",
         "Select an event row to generate a recommended action path.", 0},
        {"entries read, none critical", EventLogSource::windows_event_log, "", information, "", 0, "System",
         "All", false, "No critical errors found", "#22c79a",
         "Select an event row to generate a recommended action path.", 1},
    };
    for (const auto& c : cases) {
        // Passed over before the fixture is made, so no window is built for a case that cannot run
        // on this platform.
        if (c.source == EventLogSource::system_journal && !JOURNAL_HERE) {
            continue;
        }
        EventFixture f;
        // Must follow the construction of the fixture, which selects the Windows source and clears
        // the journal variables.
        f.page().set_event_source(c.source);
        f.t.environment.set("FAKEBIN_JOURNALCTL_SCRIPT", c.journal_script);
        f.t.environment.set("FAKEBIN_JOURNALCTL_EXIT", std::to_string(c.code));
        f.answer(c.out, c.err, c.code);
        f.log_combo()->setCurrentText(QString::fromLatin1(c.log));
        f.level_combo()->setCurrentText(QString::fromLatin1(c.level));
        f.press(f.button("Load Recent Events"));
        EXPECT_EQ(f.t.prompts->texts(Kind::Warning).size(), c.failure_box ? 1 : 0) << c.name;
        EXPECT_EQ(f.card("event_health_label"), c.verdict) << c.name;
        // The whole style sheet is compared, so any rule added to the verdict label besides its
        // colour breaks these cases.
        EXPECT_EQ(f.card_label("event_health_label")->styleSheet(),
                  QStringLiteral("color: %1;").arg(c.accent))
            << c.name;
        EXPECT_TRUE(f.recommendation_box()->toPlainText().contains(QString::fromLatin1(c.advice)))
            << c.name << ": " << f.recommendation_box()->toPlainText().toStdString();
        EXPECT_EQ(f.table()->rowCount(), c.rows) << c.name;
    }
}

TEST(EventLogCenter, SelectionShowsDetailPlanAndRenamesTheActionButtons) {
    EventFixture f;
    // A long text that already ends in dots, 402 characters before the prefix is added. It must
    // appear in the detail box uncut, and the "<b>&amp;" in front of it must stay as typed instead
    // of being read as markup.
    const std::string long_message = std::string(399, 'x') + "...";
    f.load(
        array({record("Error", "Disk", "51", "<b>&amp; " + long_message), record("Information", "", "7")}));
    select_rows(*f.table(), {0});
    EXPECT_EQ(f.detail_box()->toPlainText(),
              QString::fromStdString(
                  "Time: 2026-12-15 10:00:00\nLog: System\nLevel: Error\nSource: Disk\nEvent ID: "
                  "51\n\nOperator Summary: Storage communication warning\nRecommended Review: "
                  "Windows detected a disk or controller communication problem. Check SSD or HDD "
                  "health, storage drivers, cable stability, and controller firmware.\n\nRaw "
                  "Windows Message:\n<b>&amp; " +
                  long_message));
    EXPECT_TRUE(f.recommendation_box()->toPlainText().startsWith(
        "Recommended Response\nPrimary action: Run CHKDSK Scan\nSecondary action: Open Event Viewer\n\n"));
    // The plan names both buttons: its primary action goes to the recommended one and its
    // secondary action to the related one.
    EXPECT_EQ(f.recommended_button()->text(), "Run CHKDSK Scan");
    EXPECT_EQ(f.related_button()->text(), "Open Event Viewer");

    // The detail leaves an empty source blank, unlike the top source card, which calls it
    // "Unknown". "Open Event Viewer" now moves from the related button to the recommended one, so
    // a lookup by text could not tell which of the two was meant.
    select_rows(*f.table(), {1});
    EXPECT_TRUE(f.detail_box()->toPlainText().contains("\nSource: \n"));
    EXPECT_EQ(f.recommended_button()->text(), "Open Event Viewer");
    EXPECT_EQ(f.related_button()->text(), "Run System Scan");

    // A load keeps the button texts.
    f.load(array({record("Information", "A", "1")}));
    EXPECT_EQ(f.recommended_button()->text(), "Open Event Viewer");
    EXPECT_EQ(f.related_button()->text(), "Run System Scan");
}

// Checks the refusal twice, with an empty table and with a loaded one, since having rows is not
// the same as having a selection.
TEST(EventLogCenter, CopyingAndActingNeedASelection) {
    EventFixture f;
    for (QPushButton* button :
         {f.button("Copy Selected Event"), f.recommended_button(), f.related_button()}) {
        // Cleared for each button, so that the list compared below holds this button's message
        // alone.
        f.t.prompts->clear();
        button->click();
        EXPECT_EQ(f.t.prompts->texts(Kind::Information), QStringList("Select an event first."));
    }
    f.load(array({record("Warning", "<i>Src</i>", "9", "<b>&amp;")}));
    // The source name comes from the log, so the card must show "<i>Src</i>" literally; a label
    // left to detect the format itself could render it as italics.
    EXPECT_EQ(f.card_label("top_source_label")->textFormat(), Qt::PlainText);
    f.t.prompts->clear();
    f.button("Copy Selected Event")->click();
    EXPECT_EQ(f.t.prompts->texts(Kind::Information), QStringList("Select an event first."));

    select_rows(*f.table(), {0});
    f.button("Copy Selected Event")->click();
    const QString copied = QApplication::clipboard()->text();
    // The copied text has the same layout as the detail box, and its markup characters are
    // unchanged from the header down to the raw message.
    EXPECT_TRUE(
        copied.startsWith("Time: 2026-12-15 10:00:00\nLog: System\nLevel: Warning\nSource: <i>Src</i>\n"));
    EXPECT_TRUE(copied.endsWith("Raw Windows Message:\n<b>&amp;"));
    EXPECT_EQ(f.t.window->frame().status_label->text(), "Event copied");
    EXPECT_EQ(f.t.window->frame().detail_label->text(),
              "The selected event entry was copied to the clipboard");
}

TEST(EventLogCenter, ConsolesCannotStartHere) {
#ifdef _WIN32
    // The skip returns from the test, so on Windows no console is really opened.
    GTEST_SKIP() << "Linux only: Windows has the management consoles";
#endif
    EventFixture f;
    const struct {
        QPushButton* button;
        const char* failure;
    } cases[] = {{f.button("Open Event Viewer"), "Event Viewer could not be opened.\n\n"}};
    for (const auto& c : cases) {
        f.t.prompts->clear();
        // The prompts are read straight after click() with no waiting, so a failed start has to be
        // reported before click() returns.
        c.button->click();
        const QStringList warnings = f.t.prompts->texts(Kind::Warning);
        // Stops the test when there is no warning, as warnings[0] would otherwise read past the
        // end of the list.
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_TRUE(warnings[0].startsWith(c.failure)) << warnings[0].toStdString();
        EXPECT_TRUE(warnings[0].contains("could not be started"));
    }
    // These two consoles are reached by their action names through the page, without a button or a
    // selected entry.
    for (const auto& [action, failure] :
         {std::pair{"open_device_manager", "Device Manager could not be opened."},
          std::pair{"open_services_console", "Services console could not be opened."}}) {
        f.t.prompts->clear();
        f.page().execute_event_action(action);
        ASSERT_EQ(f.t.prompts->texts(Kind::Warning).size(), 1);
        EXPECT_TRUE(f.t.prompts->texts(Kind::Warning)[0].startsWith(QString(failure) + "\n\n"));
    }
}

TEST(EventLogCenter, RecommendedDiskActionStartsTheChkdskScan) {
    EventFixture f;
    // Keeps the fake scan running for three seconds, long enough for the second press to meet a
    // running task.
    f.t.environment.set("FAKEBIN_CHKDSK_SLEEP_MS", "3000");
    f.load(array({record("Error", "Disk", "51")}));
    select_rows(*f.table(), {0});
    // Clicked directly and not through press(), which waits only for the page's short job and
    // would tell nothing about the scan.
    f.recommended_button()->click();
    EXPECT_TRUE(f.t.window->is_task_running());
    EXPECT_EQ(f.t.window->current_task_name(), "CHKDSK Scan");

    // A second press while it runs: the task frame refuses, and Scan Setup stays in front.
    f.recommended_button()->click();
    // The list covers both presses, so it also shows that the first one started the scan without
    // any message.
    EXPECT_EQ(f.t.prompts->texts(Kind::Information), QStringList("An operation is already running."));
    EXPECT_EQ(f.t.window->frame().tabs->tabText(f.t.window->frame().tabs->currentIndex()), "Scan Setup");
    // The scan is stopped and waited for, so that no task is still running when the fixture takes
    // the window down.
    f.t.window->request_stop();
    ASSERT_TRUE(f.t.wait_for_end());
}

// A security auditing entry leads to another page: the window switches to the Security Center tab,
// and inside it the inner tabs must stand at index 1, not at the first one.
TEST(EventLogCenter, SecurityPlanOpensTheSecurityOverview) {
    EventFixture f;
    f.load(array({record("Information", "Microsoft-Windows-Security-Auditing", "4624")}));
    select_rows(*f.table(), {0});
    EXPECT_EQ(f.recommended_button()->text(), "Open Security Center");
    f.recommended_button()->click();
    EXPECT_TRUE(f.t.prompts->shown.empty());
    QTabWidget* tabs = f.t.window->frame().tabs;
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()), "Security Center");
    const auto* security = tabs->currentWidget()->findChild<QTabWidget*>(QStringLiteral("securityTabs"));
    ASSERT_NE(security, nullptr);
    EXPECT_EQ(security->currentIndex(), 1);
}

// The panel outlives its dialog. While the center is open the panel is a child of the dialog; on
// closing it moves to the hidden "event_log_host". If it stayed in the dialog, it would be
// destroyed along with it, and the table, the selection and the cards would be lost.
TEST(EventLogCenter, CloseAndReopenKeepsTheEntries) {
    EventFixture f;
    f.t.window->show_page(QStringLiteral("event_log"));
    QDialog* dialog = f.dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->isModal());
    EXPECT_EQ(dialog->windowTitle(), "Tarvenix - Event Log Center");
    EXPECT_EQ(dialog->size(), QSize(1220, 820))
        << "on a screen whose free part is " << dialog->screen()->availableGeometry().width() << "x"
        << dialog->screen()->availableGeometry().height();
    EXPECT_EQ(f.view()->parentWidget(), dialog);
    EXPECT_EQ(f.t.window->frame().status_label->text(), "Event log center ready");
    // Opening again while it is open keeps the one window.
    f.t.window->page_action("open_event_log_center")->trigger();
    EXPECT_EQ(f.dialog(), dialog);
    EXPECT_EQ(f.t.window->findChildren<QDialog*>("eventLogDialog").size(), 1);

    f.load(array({record("Error", "Disk", "51"), record("Warning", "B", "2")}));
    select_rows(*f.table(), {1});
    dialog->close();
    // Null at once, because dialog() looks for a visible window; whether the old dialog is really
    // gone is checked only after events have been processed.
    EXPECT_EQ(f.dialog(), nullptr);
    QWidget* host = f.view()->parentWidget();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->objectName(), "event_log_host");
    EXPECT_FALSE(host->isVisible());
    QApplication::processEvents();
    // The closed center's window is forgotten.
    EXPECT_TRUE(f.t.window->findChildren<QDialog*>("eventLogDialog").isEmpty());

    f.t.window->page_action("open_event_log_center")->trigger();
    ASSERT_NE(f.dialog(), nullptr);
    EXPECT_EQ(f.view()->parentWidget(), f.dialog());
    // Two rows, the selection on row 1 and the error count come back without another load.
    EXPECT_EQ(f.table()->rowCount(), 2);
    EXPECT_EQ(f.table()->currentRow(), 1);
    EXPECT_EQ(f.card("errors_label"), "1");
}

TEST(EventLogCenter, LoadFromTheMenuOpensThenLoads) {
    EventFixture f;
    // The reply is set before the action is triggered, because the action starts the load itself.
    // No button is pressed here, so settle() is called by hand.
    f.answer(array({record("Warning", "A", "1")}));
    f.t.window->page_action("load_event_logs_from_menu")->trigger();
    f.settle();
    ASSERT_NE(f.dialog(), nullptr);
    EXPECT_EQ(f.table()->rowCount(), 1);
    EXPECT_EQ(f.card("event_health_label"), "Warnings detected");
}

// The page holds what a load brought: one that ends before the center was ever opened is shown, cards,
// verdict, colours, texts and all, when the center opens.
TEST(EventLogCenter, ALoadBeforeTheFirstOpenIsShownWhenTheCenterOpens) {
    // Until the panel count is checked, the test uses only the page and the window. load(), card()
    // or log_combo() would build the panel and spoil the case.
    EventFixture f;
    f.answer(array({record("Error", "Disk", "51", "bad block", "2"), record("Warning", "B", "2")}));
    f.page().set_log_name(QStringLiteral("Application"));
    f.page().refresh_event_logs();
    f.settle();
    EXPECT_EQ(widgets_named("eventLogPanel"), 0);
    // The page holds the rows itself, so they can be counted while there is no table yet.
    EXPECT_EQ(f.page().event_log_rows().size(), 2u);
    EXPECT_EQ(f.t.window->frame().detail_label->text(),
              "Application log entries were loaded with level filter: All. Critical errors found.");
    // A selection made meanwhile (the view's table hands it over) is shown too.
    f.page().select_event_row(0);

    f.t.window->page_action("open_event_log_center")->trigger();
    ASSERT_NE(f.dialog(), nullptr);
    // The log set through the page shows up in the combo, while the Log column below still says
    // "System": that column is taken from each entry, not from the chosen log.
    EXPECT_EQ(f.log_combo()->currentText(), "Application");
    ASSERT_EQ(f.table()->rowCount(), 2);
    EXPECT_EQ(f.row_texts(0), QStringList({"2026-12-15 10:00:00", "System", "Error", "Disk", "51",
                                           "Storage communication warning"}));
    EXPECT_EQ(f.table()->item(1, 2)->foreground().color(), QColor("#f0c85a"));
    EXPECT_EQ(f.table()->currentRow(), 0);
    EXPECT_EQ(f.card("loaded_events_label"), "2");
    EXPECT_EQ(f.card("errors_label"), "1");
    EXPECT_EQ(f.card("top_source_label"), "Disk");
    EXPECT_EQ(f.card("event_health_label"), "Critical errors found");
    EXPECT_TRUE(f.health_frame()->styleSheet().contains("#4a1f24"));
    EXPECT_TRUE(f.detail_box()->toPlainText().startsWith("Time: 2026-12-15 10:00:00\nLog: System\n"));
    EXPECT_TRUE(f.recommendation_box()->toPlainText().startsWith("Recommended Response\n"));
    EXPECT_EQ(f.recommended_button()->text(), "Run CHKDSK Scan");
    EXPECT_EQ(f.related_button()->text(), "Open Event Viewer");
    EXPECT_TRUE(f.button("Load Recent Events")->isEnabled());
}

#ifndef _WIN32
// Linux only: the system journal stands in for the event logs where there are none.
TEST(EventLogCenter, TheJournalStandsInOnLinux) {
    EventFixture f;
    f.page().set_event_source(EventLogSource::system_journal);
    f.t.environment.set("FAKEBIN_JOURNALCTL_SCRIPT", "hidden");
    f.press(f.button("Load Recent Events"));
    ASSERT_EQ(f.table()->rowCount(), 8);
    EXPECT_EQ(f.row_texts(0).value(2), "Critical");
    EXPECT_EQ(f.row_texts(3).value(2), "Error");
    EXPECT_EQ(f.row_texts(4).value(2), "Warning");
    EXPECT_EQ(f.row_texts(7).value(2), "Verbose");
    EXPECT_EQ(f.card("errors_label"), "4");
    EXPECT_EQ(f.card("event_health_label"), "Critical errors found");
    EXPECT_TRUE(f.t.window->frame().detail_label->text().contains("not seeing messages from other users"));
    EXPECT_TRUE(f.detail_box()->toPlainText().contains("not seeing messages from other users"));

    f.t.environment.set("FAKEBIN_JOURNALCTL_SCRIPT", "denied");
    f.press(f.button("Load Recent Events"));
    EXPECT_EQ(f.t.prompts->texts(Kind::Warning),
              QStringList("Event log entries could not be loaded.\n\nNo journal files were opened due to "
                          "insufficient permissions."));
    EXPECT_EQ(f.table()->rowCount(), 8);
}
#endif

}  // namespace
}  // namespace tarvenix::test
