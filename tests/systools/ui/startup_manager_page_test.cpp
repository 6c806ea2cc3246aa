// The Startup Manager tab in the real window, against the fake "powershell" playing the startup
// registry: its first state, the counts, the refusals, the removal of a value by its literal name after
// its copy is saved, a removal Windows refuses, putting a removed value back, the startup folder, the
// XDG autostart stand-in and a machine without the shell.
#include <gtest/gtest.h>

#include <fstream>

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTextEdit>

#include "app/shell/paths.h"
#include "support/fake_tools.h"
#include "support/gui/opened_urls.h"
#include "support/gui/table_selection.h"
#include "support/gui/window_under_test.h"
#include "support/powershell_fake.h"
#include "support/powershell_quotes.h"
#include "support/temp_dir.h"
#include "systools/ui/startup_manager_page.h"
#include "systools/ui/view_finder.h"

namespace tarvenix::test {

using namespace tarvenix::systools;
using Kind = shell::ScriptedPrompts::Kind;
namespace fs = std::filesystem;

namespace {

// The path below the hive, with no hive in front. Tests put "HKCU\\" before it for the short
// location and "HKEY_CURRENT_USER\\" for the full key.
const std::string RUN = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// Holds a plain apostrophe and two U+2019 quotes, written as their UTF-8 bytes. PowerShell accepts
// U+2019 as a single quote too, so either kind would end a single-quoted literal unless it is
// escaped. The hex escape stops before "Helper" because H is not a hex digit.
const std::string QUOTED_NAME = "Tarvenix's \xE2\x80\x99Helper\xE2\x80\x99";

// One value of the played registry. Equality compares the five fields exactly, so another spelling
// of a key, such as "SOFTWARE" for "Software", makes two values differ.
struct Value {
    std::string hive;
    std::string key;
    std::string name;
    std::string kind;
    std::string data;
    bool operator==(const Value&) const = default;
};

// Keeps empty fields: a line with n tabs gives n + 1 fields, so "a", tab, tab, "b" becomes "a", ""
// and "b". registry_now() relies on this, because a value with empty data is written as a line
// ending in a tab.
std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
        fields.push_back(line.substr(start, tab - start));
    }
    fields.push_back(line.substr(start));
    return fields;
}

// Each test builds its own fixture. A test first describes the shell's behaviour through
// environment variables, with answer() for fixed output or registry() for a registry that scripts
// can change. It then presses buttons through helpers that wait for the page's jobs, and finally
// reads the prompts, the table, the registry file and the log. The shell settings are read when a
// script runs, so they must be in place before the press.
struct StartupFixture {
    StartupFixture() {
        t.environment.set("FAKEBIN_LOG", (dir / "fake.log").string());
        // Values inherited from the process environment would change how the fake shell answers or
        // where autostart entries are looked for, so each test starts without them.
        for (const char* name :
             {"FAKEBIN_POWERSHELL_RULES", "FAKEBIN_POWERSHELL_OVERVIEW", "FAKEBIN_POWERSHELL_SLEEP_MS",
              "FAKEBIN_POWERSHELL_CHECKPOINT_EXIT", "FAKEBIN_POWERSHELL_DELETE_DENIED",
              "FAKEBIN_POWERSHELL_REGISTRY", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"}) {
            t.environment.unset(name);
        }
        // Chosen explicitly so that the registry tests take the Windows path on other platforms as
        // well.
        page().set_startup_source(StartupSource::windows_startup);
        // A list left by an earlier test would show up in saved() and in the restore chooser.
        // Removing a file that does not exist is not an error here.
        fs::remove(page().removed_entries_file());
        // With this set, the log gains a "watch present" or "watch absent" line for a shell run,
        // telling whether the saved list existed at that moment. The test of the order of saving
        // and deleting reads these lines.
        t.environment.set("FAKEBIN_POWERSHELL_WATCH", page().removed_entries_file().string());
    }
    // The page as the window made it; its view is built by the first use of a widget below.
    StartupManagerPage& page() {
        return *dynamic_cast<StartupManagerPage*>(t.window->page(QStringLiteral("startup_manager")));
    }
    // The tab's widgets, found by their object names (the buttons by their texts); the first use builds
    // the view.
    QWidget* view() { return page().widget(); }
    QTableWidget* table() { return named_in<QTableWidget>(view(), "startup_table"); }
    QTextEdit* console_box() { return named_in<QTextEdit>(view(), "detailBox"); }
    QPushButton* load_button() { return button_in(view(), QStringLiteral("Load Startup Items")); }
    QPushButton* disable_button() { return button_in(view(), QStringLiteral("Disable Selected Startup")); }
    QPushButton* folder_button() { return button_in(view(), QStringLiteral("Open Startup Folder")); }
    QPushButton* restore_button() { return button_in(view(), QStringLiteral("Restore Removed Entry")); }
    void answer(const std::string& out, const std::string& err = {}, int code = 0) {
        // Hex carries line breaks, quotes and non-ASCII bytes through an environment variable
        // unchanged. The three settings stay in force until the next call of answer().
        t.environment.set("FAKEBIN_POWERSHELL_STDOUT_HEX", to_hex(out));
        t.environment.set("FAKEBIN_POWERSHELL_STDERR_HEX", to_hex(err));
        t.environment.set("FAKEBIN_POWERSHELL_EXIT", std::to_string(code));
    }
    // The fake plays a registry holding these values.
    void registry(const std::vector<Value>& values) {
        t.environment.set("FAKEBIN_POWERSHELL_REGISTRY", registry_file.string());
        // Truncating makes a second call replace the whole registry, which tests use to play a
        // change made behind the page's back. The stream closes when the method returns, so the
        // content is on disk before a later press runs the shell.
        std::ofstream file(registry_file, std::ios::trunc);
        for (const Value& v : values) {
            // Key, name and data are in hex so that a tab or line break inside them cannot split
            // the record. Hive and kind are plain words and stay readable.
            file << v.hive << '\t' << to_hex(v.key) << '\t' << to_hex(v.name) << '\t' << v.kind << '\t'
                 << to_hex(v.data) << '\n';
        }
    }
    // Returns the values in file order, and tests compare whole vectors, so the order counts: a
    // value put back after its removal comes last.
    std::vector<Value> registry_now() const {
        std::vector<Value> values;
        for (const std::string& line : read_lines(registry_file)) {
            const auto f = split(line);
            values.push_back({f[0], from_hex(f[1]), from_hex(f[2]), f[3], from_hex(f[4])});
        }
        return values;
    }
    void load() { press(load_button()); }
    // Presses the button and waits until the page's jobs (if it started any) have ended.
    void press(QPushButton* button) {
        button->click();
        settle();
    }
    // Must return void because ASSERT_TRUE returns from the function it stands in. A timeout
    // therefore marks the test as failed but does not stop the test body that called this.
    void settle() {
        ASSERT_TRUE(
            wait_until([this] { return !t.window->short_tasks().busy(QStringLiteral("startup_manager")); }));
    }
    void select(int row) { select_rows(*table(), {row}); }
    // Compares the shown text exactly, without trimming, so "Agent " and "Agent" are different
    // rows and a name made of blanks can be found. Gives the first match, or -1 when there is
    // none.
    int row_of(const QString& name) {
        for (int r = 0; r < table()->rowCount(); ++r) {
            if (table()->item(r, 0)->text() == name) {
                return r;
            }
        }
        return -1;
    }
    // Selects the named entry and presses "Disable Selected Startup", answering the question `yes`.
    void disable(const QString& name, bool yes = true) {
        const int row = row_of(name);
        // Leaves the helper when the name is not listed, so the button is not pressed with some
        // other row still selected.
        ASSERT_GE(row, 0) << name.toStdString();
        select(row);
        // Replaces the queue instead of adding to it: an answer may remain from a call that was
        // refused before its question came up.
        t.prompts->yes_no_answers.assign({yes});
        press(disable_button());
    }
    // Presses "Restore Removed Entry", choosing `row` of the saved list (or cancelling with -1).
    void restore(int row, std::vector<bool> answers) {
        // Answers are used in the order of the questions: first whether to put the entry back,
        // then, if a value of that name exists, whether to replace it. An empty list suits a run
        // that should stop before asking.
        t.prompts->yes_no_answers.assign(answers.begin(), answers.end());
        // The hook has to be in place before the press below, since the chooser is answered from
        // inside it while it is open. Other prompts also pass through the hook and are left to the
        // queued answers.
        t.prompts->on_shown = [this, row](const shell::ScriptedPrompts::Shown& shown) {
            if (shown.kind != Kind::Dialog) {
                return;
            }
            auto* dialog = t.window->findChild<QDialog*>(QStringLiteral("startupRestoreDialog"));
            ASSERT_NE(dialog, nullptr);
            // Recorded before the dialog closes. If no chooser appears, the number from the
            // previous call stays.
            chooser_rows =
                dialog->findChild<QTableWidget*>(QStringLiteral("startup_restore_table"))->rowCount();
            if (row >= 0) {
                select_rows(*dialog->findChild<QTableWidget*>(QStringLiteral("startup_restore_table")),
                            {row});
                dialog->accept();
            } else {
                dialog->reject();
            }
        };
        press(restore_button());
        // Cleared so that prompts of later steps no longer run the hook with this call's row.
        t.prompts->on_shown = nullptr;
    }
    // The three counters in a fixed order: entries in total, registry Run entries, user-scope
    // entries.
    QStringList cards() {
        return {named_in<QLabel>(view(), "startup_entries_label")->text(),
                named_in<QLabel>(view(), "registry_run_label")->text(),
                named_in<QLabel>(view(), "user_scope_label")->text()};
    }
    std::vector<std::string> scripts() const { return recorded_scripts(dir / "fake.log"); }
    // The raw lines of the log, including the "watch" lines, whereas scripts() gives the recorded
    // script texts.
    std::vector<std::string> log() const { return read_lines(dir / "fake.log"); }
    std::vector<RemovedStartupEntry> saved() { return load_removed_entries(page().removed_entries_file()); }
    QString status() const { return t.window->frame().status_label->text(); }

    // Members are built in this order and destroyed in reverse. The directory comes first because
    // registry_file takes its path from it, and because it has to outlive the window, whose page
    // may still use files in it.
    TempDir dir;
    fs::path registry_file = dir / "registry.txt";
    WindowUnderTest t;
    int chooser_rows = -1;
};

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The value of the literal after `assignment` in a script, which must end its line.
std::string literal_after(const std::string& script, const std::string& assignment) {
    // Failures come back as marker texts instead of an empty string, so a comparison with the
    // expected name fails with a readable reason.
    const std::size_t at = script.find(assignment);
    if (at == std::string::npos) {
        return "<none>";
    }
    const auto read = read_single_quoted(script, at + assignment.size());
    // The character after the closing quote must be a line break. With 'a' + 'b' the literal 'a'
    // is followed by a space, which gives "<not one literal>". This shows that no part of a name
    // spilled out of its quotes into the script. At the end of the script substr gives an empty
    // text, which is refused too.
    if (!read || script.substr(read->second, 1) != "\n") {
        return "<not one literal>";
    }
    return read->first;
}

// Tests refer to these by index, so the order matters. "*" shares its key with Alpha: a removal
// that took the name as a pattern would delete Alpha as well. Its data holds an unexpanded
// variable, which shows whether kind and data survive saving and restoring. Beta lies in the
// machine hive.
const std::vector<Value> STANDARD = {
    {"CurrentUser", RUN, "*", "ExpandString", "\"%ProgramFiles%\\Star\\star.exe\" --tray"},
    {"CurrentUser", RUN, "Alpha", "String", "C:\\Alpha\\alpha.exe"},
    {"LocalMachine", "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", "Beta", "String",
     "C:\\Beta\\beta.exe"},
};

TEST(StartupManagerPage, StartsWithItsTextsAndLoadsNothing) {
    StartupFixture f;
    EXPECT_EQ(f.cards(), QStringList({"0", "0", "0"}));
    EXPECT_EQ(
        f.console_box()->toPlainText(),
        "Startup Manager ready.\n\nUse 'Load Startup Items' to inspect startup entries.\nRegistry-based Run "
        "entries can be disabled directly from this panel.");
    QTableWidget* table = f.table();
    ASSERT_EQ(table->columnCount(), 4);
    const QStringList headers = {"Name", "User", "Location", "Command"};
    for (int column = 0; column < 4; ++column) {
        EXPECT_EQ(table->horizontalHeaderItem(column)->text(), headers[column]);
        EXPECT_EQ(table->horizontalHeader()->sectionResizeMode(column),
                  column >= 2 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    }
    EXPECT_EQ(table->verticalHeader()->defaultSectionSize(), 28);
    EXPECT_EQ(f.load_button()->objectName(), "primary");
    EXPECT_EQ(f.disable_button()->objectName(), "danger");
    EXPECT_EQ(f.restore_button()->text(), "Restore Removed Entry");
    // Building the view must not run the shell; a listing starts on request.
    EXPECT_TRUE(f.scripts().empty());
}

TEST(StartupManagerPage, LoadsBeforeItsTabIsShownAndTheFirstShowDisplaysTheList) {
    StartupFixture f;
    f.answer(
        R"([{"name":"OneDrive","command":"\"C:\\OD\\OneDrive.exe\" /background","location":"HKCU\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run","user":"PC\\operator"}])");
    // Called on the page directly because load() would look up the button and so build the view.
    // The check below for no widget named "startupManagerPage" proves that the load finished
    // without one.
    f.page().refresh_startup_items();
    f.settle();
    EXPECT_EQ(test::widgets_named("startupManagerPage"), 0);
    EXPECT_EQ(f.status(), "Startup items loaded");
    ASSERT_EQ(f.page().startup_items().size(), 1u);

    // The first show builds the view and has to fill it from the items the page kept, since no
    // second load is requested here.
    f.t.window->show_page(QStringLiteral("startup_manager"));
    EXPECT_EQ(f.cards(), QStringList({"1", "1", "1"}));
    ASSERT_EQ(f.table()->rowCount(), 1);
    EXPECT_EQ(f.table()->item(0, 0)->text(), "OneDrive");
    EXPECT_TRUE(f.console_box()->toPlainText().startsWith("Loaded startup items: 1\n"));
    EXPECT_TRUE(f.load_button()->isEnabled());
}

TEST(StartupManagerPage, CountsAndRefusals) {
    StartupFixture f;
    f.answer(
        R"([{"name":"OneDrive","command":"\"C:\\OD\\OneDrive.exe\" /background","location":"HKCU\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run","user":"PC\\operator"},)"
        R"({"name":"SecurityHealth","command":"%windir%\\system32\\SecurityHealthSystray.exe","location":"HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run","user":"Public"},)"
        R"({"name":"Send to OneNote","command":"Send to OneNote.lnk","location":"Startup","user":"PC\\operator"},)"
        R"({"name":"Odd","command":"odd.exe","location":"hkcu\\SOFTWARE\\Run","user":"<ALL USERS>"},)"
        R"({"name":"  ","command":"blank.exe","location":"HKCU\\SOFTWARE\\Run","user":""},)"
        R"({"name":"Common","command":"<b>bold</b>","location":"Common Startup","user":"<All Users>"}])");
    f.load();
    EXPECT_EQ(f.cards(), QStringList({"6", "3", "3"}));
    EXPECT_EQ(f.console_box()->toPlainText(),
              "Loaded startup items: 6\nRegistry-backed Run entries: 3\nUser-scope entries: 3\n\nOnly "
              "registry-based Run items can be disabled directly from this panel.");
    EXPECT_EQ(f.status(), "Startup items loaded");
    // The command reaches the cell as plain text, with its angle brackets intact.
    EXPECT_EQ(f.table()->item(5, 3)->text(), "<b>bold</b>");
    ASSERT_EQ(f.scripts().size(), 1u);
    EXPECT_TRUE(contains(f.scripts()[0], "Get-CimInstance Win32_StartupCommand -ErrorAction Stop"));

    // No row is selected after a load, so this press gets the hint and nothing else.
    f.press(f.disable_button());
    EXPECT_EQ(f.t.prompts->texts(Kind::Information), QStringList({"Select a startup item first."}));
    const QString folder_refusal =
        "This startup entry is not registry-backed. Open the Startup folder or Task Manager for this item.";
    // The refusal must come before the question, which is why no question is expected even though
    // disable() queues a yes.
    for (const QString name : {"Send to OneNote", "Odd", "Common"}) {
        f.t.prompts->clear();
        f.disable(name);
        EXPECT_EQ(f.t.prompts->texts(Kind::Information), QStringList{folder_refusal}) << name.toStdString();
        EXPECT_TRUE(f.t.prompts->texts(Kind::Question).isEmpty());
    }
    f.t.prompts->clear();
    // The location of this entry is acceptable, but a name of blanks identifies no value, so it
    // gets a warning of its own instead of the folder hint.
    f.disable("  ");
    EXPECT_EQ(f.t.prompts->texts(Kind::Warning),
              QStringList({"The selected startup item does not contain enough information to disable it."}));
    f.t.prompts->clear();
    f.disable("OneDrive", false);
    EXPECT_EQ(f.t.prompts->texts(Kind::Question),
              QStringList({"Disable this startup "
                           "item?\n\nOneDrive\nHKCU\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"}));
    // Still just the listing: neither the refusals nor the declined question ran a script.
    EXPECT_EQ(f.scripts().size(), 1u);

    // A failed load keeps what the last one showed.
    f.t.prompts->clear();
    // The error text ends in a line break, which the warning is expected to drop.
    f.answer("", "Get-CimInstance : Access denied\r\n", 1);
    f.load();
    EXPECT_EQ(f.t.prompts->texts(Kind::Warning),
              QStringList({"Startup items could not be loaded.\n\nGet-CimInstance : Access denied"}));
    EXPECT_EQ(f.table()->rowCount(), 6);
    EXPECT_EQ(f.page().startup_items().size(), 6u);
    EXPECT_EQ(f.cards(), QStringList({"6", "3", "3"}));
}

TEST(StartupManagerPage, AValueNamedStarIsRemovedByItsLiteralNameAfterItsCopyIsSaved) {
    StartupFixture f;
    f.registry(STANDARD);
    f.load();
    ASSERT_EQ(f.table()->rowCount(), 3);
    EXPECT_EQ(f.cards(), QStringList({"3", "3", "3"}));
    f.disable("*");
    EXPECT_TRUE(f.t.prompts->texts(Kind::Warning).isEmpty())
        << f.t.prompts->texts(Kind::Warning).join("|").toStdString();

    const auto scripts = f.scripts();
    ASSERT_EQ(scripts.size(), 4u);  // list, read, delete, list
    // Remove-ItemProperty treats its name argument as a wildcard pattern, so "*" would empty the
    // whole key. DeleteValue takes the name literally.
    for (const std::string& script : scripts) {
        EXPECT_FALSE(contains(script, "Remove-ItemProperty"));
    }
    // The kind is read along with the data, because putting the value back needs both.
    EXPECT_TRUE(contains(scripts[1], "GetValueKind($valueName)"));
    EXPECT_TRUE(contains(scripts[2], "$key.DeleteValue($valueName)\n"));
    EXPECT_EQ(literal_after(scripts[2], "$valueName = "), "*");
    EXPECT_EQ(literal_after(scripts[2], "$keyPath = "), RUN);
    // Only "*" went; the other values of its key stayed.
    EXPECT_EQ(f.registry_now(), std::vector<Value>({STANDARD[1], STANDARD[2]}));

    // The copy was on disk before the delete ran, and not yet when the value was read.
    const auto log = f.log();
    std::vector<std::string> watch;
    for (const std::string& line : log) {
        if (line.rfind("watch ", 0) == 0) {
            watch.push_back(line);
        }
    }
    // One line per shell run, in the order of the four scripts: absent at the listing and the
    // read, present at the delete and the second listing.
    EXPECT_EQ(watch,
              std::vector<std::string>({"watch absent", "watch absent", "watch present", "watch present"}));
    const auto saved = f.saved();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].value.name, "*");
    EXPECT_EQ(saved[0].value.kind, "ExpandString");
    // The variable is still unexpanded. Saving the expanded text would restore a fixed path in
    // place of the original data.
    EXPECT_EQ(saved[0].value.data, "\"%ProgramFiles%\\Star\\star.exe\" --tray");
    // The saved entry carries both spellings: the short location that questions and dialogs show,
    // and the key with its full hive name.
    EXPECT_EQ(saved[0].location, "HKCU\\" + RUN);
    EXPECT_EQ(saved[0].key, "HKEY_CURRENT_USER\\" + RUN);
    // Just the form is checked, since the time differs from run to run.
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$")
                    .match(QString::fromStdString(saved[0].removed))
                    .hasMatch());

    // Reloaded without it, and the success dialog closes the removal.
    EXPECT_EQ(f.table()->rowCount(), 2);
    EXPECT_EQ(f.row_of("*"), -1);
    ASSERT_EQ(f.t.prompts->shown.back().kind, Kind::Success);
    EXPECT_EQ(f.t.prompts->shown.back().title, "Startup Entry Disabled");
    EXPECT_EQ(f.t.prompts->shown.back().text,
              "The selected startup entry was removed from the Windows Run registry location.");
    EXPECT_EQ(f.t.prompts->shown.back().details,
              QStringList({"Entry: *", QString::fromStdString("Location: HKCU\\" + RUN)}));
    EXPECT_EQ(f.status(), "Startup entry disabled");
    // The window's console holds the saved data before the shell's own report of it.
    const QString console = f.t.console();
    const qsizetype saved_line = console.indexOf("[i] Saved startup value * (ExpandString)");
    EXPECT_GE(saved_line, 0);
    EXPECT_GT(console.indexOf("Value data: \"%ProgramFiles%\\Star\\star.exe\" --tray"), saved_line);
}

TEST(StartupManagerPage, AwkwardNamesReachDeleteValueExactlyAsOneLiteral) {
    // Each name breaks a different shortcut: quotes that could end the literal, a trailing space
    // lost by trimming, and wildcard characters together with backslashes. In the first two cases
    // the sibling is what remains when the typographic quotes or the space are dropped, so a
    // careless removal would hit it.
    const struct {
        std::string name;
        std::string sibling;  // another value of the key that must stay
    } cases[] = {
        {QUOTED_NAME, "Tarvenix's Helper"},
        {"Agent ", "Agent"},
        {"C:\\Tools\\[x]?.exe", "C:\\Tools\\a.exe"},
    };
    for (const auto& c : cases) {
        // A new fixture per case gives a fresh log and an empty saved list, so the counts of four
        // scripts and one saved entry hold in each round.
        StartupFixture f;
        const Value kept{"CurrentUser", RUN, c.sibling, "String", "kept.exe"};
        f.registry({{"CurrentUser", RUN, c.name, "String", "helper.exe"}, kept});
        f.load();
        f.disable(QString::fromStdString(c.name));
        const auto scripts = f.scripts();
        ASSERT_EQ(scripts.size(), 4u) << c.name;
        EXPECT_EQ(literal_after(scripts[2], "$valueName = "), c.name);
        EXPECT_EQ(f.registry_now(), std::vector<Value>({kept})) << c.name;
        ASSERT_EQ(f.saved().size(), 1u) << c.name;
        EXPECT_EQ(f.saved()[0].value.name, c.name);
    }
}

TEST(StartupManagerPage, ARemovalWindowsRefusesDropsTheCopyAndKeepsTheList) {
    StartupFixture f;
    f.registry(STANDARD);
    f.load();
    // Set after the load, so the listing succeeds and the refusal hits the delete step, when the
    // copy has already been saved.
    f.t.environment.set("FAKEBIN_POWERSHELL_DELETE_DENIED", "1");
    f.disable("Beta");
    EXPECT_EQ(f.t.prompts->texts(Kind::Warning),
              QStringList(
                  {"Exception calling \"DeleteValue\" with \"1\" argument(s): \"Requested registry access is "
                   "not allowed.\""}));
    EXPECT_TRUE(f.t.prompts->texts(Kind::Success).isEmpty());
    // The copy written before the delete is taken back. Otherwise the restore list would offer an
    // entry that is still in the registry.
    EXPECT_TRUE(f.saved().empty());
    EXPECT_EQ(f.registry_now(), STANDARD);
    EXPECT_EQ(f.table()->rowCount(), 3);
    EXPECT_EQ(f.scripts().size(), 3u);  // no reload after a refusal
    EXPECT_NE(f.status(), "Startup entry disabled");

    // A value gone between the listing and the removal is reported, and nothing is saved.
    f.t.prompts->clear();
    // The table still lists "*" because nothing has reloaded it, so the page acts on an entry that
    // is no longer there.
    f.registry({STANDARD[1], STANDARD[2]});
    f.disable("*");
    ASSERT_EQ(f.t.prompts->texts(Kind::Warning).size(), 1);
    EXPECT_TRUE(
        f.t.prompts->texts(Kind::Warning)[0].startsWith("The startup item could not be disabled.\n\nThe "
                                                        "value * no longer exists"));
    EXPECT_TRUE(f.saved().empty());
}

TEST(StartupManagerPage, ARemovedEntryIsPutBackWithItsKindAndData) {
    StartupFixture f;
    f.registry(STANDARD);
    f.load();
    f.disable("*");
    ASSERT_EQ(f.saved().size(), 1u);
    f.t.prompts->clear();
    f.restore(0, {true});
    EXPECT_EQ(f.chooser_rows, 1);
    EXPECT_EQ(f.t.prompts->texts(Kind::Question),
              QStringList({QString::fromStdString("Put this startup entry back?\n\n*\nHKCU\\" + RUN)}));
    EXPECT_TRUE(f.t.prompts->texts(Kind::Warning).isEmpty())
        << f.t.prompts->texts(Kind::Warning).join("|").toStdString();
    const auto now = f.registry_now();
    ASSERT_EQ(now.size(), 3u);
    // The restored value was appended to the registry file. Comparing the whole value covers hive,
    // key, name, kind and data at once.
    EXPECT_EQ(now.back(), STANDARD[0]);
    const auto scripts = f.scripts();
    EXPECT_TRUE(contains(scripts.back(), "Win32_StartupCommand"));
    // The last script is the reload, so the one before it is the write.
    const std::string& write = scripts[scripts.size() - 2];
    EXPECT_TRUE(contains(write, "[Microsoft.Win32.RegistryValueKind]::ExpandString)"));
    EXPECT_EQ(literal_after(write, "$data = "), STANDARD[0].data);
    // An entry that was put back leaves the saved list, so it cannot be restored twice.
    EXPECT_TRUE(f.saved().empty());
    EXPECT_EQ(f.table()->rowCount(), 3);
    ASSERT_EQ(f.t.prompts->shown.back().kind, Kind::Success);
    EXPECT_EQ(f.t.prompts->shown.back().title, "Startup Entry Restored");
    EXPECT_EQ(f.status(), "Startup entry restored");

    f.t.prompts->clear();
    // With nothing saved no chooser opens, so the row passed here has no effect and no answers are
    // needed.
    f.restore(0, {});
    EXPECT_EQ(f.t.prompts->texts(Kind::Information), QStringList({"No removed startup entries are saved."}));
}

TEST(StartupManagerPage, PuttingBackAsksBeforeReplacingAndCanBeDeclined) {
    StartupFixture f;
    f.registry(STANDARD);
    f.load();
    f.disable("Alpha");
    f.disable("Beta");
    ASSERT_EQ(f.saved().size(), 2u);
    // Alpha came back meanwhile with other data.
    const Value reinstalled{"CurrentUser", RUN, "Alpha", "String", "C:\\New\\alpha.exe"};
    f.registry({STANDARD[0], reinstalled});
    // Cancelling the chooser and declining the first question must both end before the shell is
    // used, so the number of scripts may not grow until a restore is confirmed.
    const std::size_t before = f.scripts().size();

    f.t.prompts->clear();
    f.restore(-1, {});
    EXPECT_EQ(f.chooser_rows, 2);
    EXPECT_TRUE(f.t.prompts->texts(Kind::Question).isEmpty());
    f.restore(0, {false});
    EXPECT_EQ(f.scripts().size(), before);

    f.t.prompts->clear();
    // Yes to putting Alpha back, no to replacing it. The page has to look at the registry to find
    // the conflict, but may not write: the scripts so far must not contain SetValue, and both
    // saved copies remain.
    f.restore(0, {true, false});
    ASSERT_EQ(f.t.prompts->texts(Kind::Question).size(), 2);
    EXPECT_EQ(f.t.prompts->texts(Kind::Question)[1],
              QString::fromStdString("A value named Alpha already exists in HKEY_CURRENT_USER\\" + RUN +
                                     ".\n\nReplace it with the saved copy?"));
    EXPECT_EQ(f.registry_now(), std::vector<Value>({STANDARD[0], reinstalled}));
    EXPECT_EQ(f.saved().size(), 2u);
    for (const std::string& script : f.scripts()) {
        EXPECT_FALSE(contains(script, "SetValue")) << script;
    }

    f.t.prompts->clear();
    // With both answers yes, the saved C:\\Alpha\\alpha.exe replaces C:\\New\\alpha.exe. Alpha's
    // copy is then dropped, and Beta's is untouched.
    f.restore(0, {true, true});
    EXPECT_EQ(f.registry_now(), std::vector<Value>({STANDARD[0], STANDARD[1]}));
    ASSERT_EQ(f.saved().size(), 1u);
    EXPECT_EQ(f.saved()[0].value.name, "Beta");
}

TEST(StartupManagerPage, ADamagedSavedListIsReportedAndStopsTheRemoval) {
    StartupFixture f;
    f.registry(STANDARD);
    f.load();
    // Nothing has been saved in this test yet, so the folder may not exist and the write below
    // would have nowhere to go.
    fs::create_directories(f.page().removed_entries_file().parent_path());
    // JSON cut off inside its array, so the list cannot be parsed.
    write_bytes(f.page().removed_entries_file(), "{\"entries\": [");
    f.restore(0, {true});
    ASSERT_EQ(f.t.prompts->texts(Kind::Warning).size(), 1);
    EXPECT_TRUE(
        f.t.prompts->texts(Kind::Warning)[0].startsWith("The saved startup entries could not be read.\n\n"));
    f.t.prompts->clear();
    // A removal without a saved copy could not be undone, so failing to add to the list has to
    // stop it before the delete.
    f.disable("*");
    ASSERT_EQ(f.t.prompts->texts(Kind::Warning).size(), 1);
    EXPECT_TRUE(f.t.prompts->texts(Kind::Warning)[0].startsWith(
        "The startup item was not disabled: its copy could not be saved.\n\n"));
    EXPECT_EQ(f.registry_now(), STANDARD);
    // The damaged file is left byte for byte as it was. Overwriting it with a new list would lose
    // whatever could still be recovered from it.
    EXPECT_EQ(read_lines(f.page().removed_entries_file()), std::vector<std::string>({"{\"entries\": ["}));
    fs::remove(f.page().removed_entries_file());
}

TEST(StartupManagerPage, TheStartupFolderComesFromAFullAppData) {
    StartupFixture f;
    OpenedUrls opened;
    // An unset variable, an empty one and a relative path. The flag is needed because unset and
    // empty are different states of the environment; the value is ignored when the flag is false.
    const struct {
        bool set;
        std::string value;
    } refused[] = {{false, ""}, {true, ""}, {true, "relative-app-data"}};
    for (const auto& c : refused) {
        f.t.prompts->clear();
        if (c.set) {
            f.t.environment.set("APPDATA", c.value);
        } else {
            f.t.environment.unset("APPDATA");
        }
        f.folder_button()->click();
        EXPECT_EQ(
            f.t.prompts->texts(Kind::Warning),
            QStringList({"The startup folder is not available: APPDATA does not name a full folder path."}))
            << c.value;
    }
    // Using the relative value would have created a folder under the current working directory.
    EXPECT_FALSE(fs::exists("relative-app-data"));
    EXPECT_TRUE(opened.paths.isEmpty());

    // Nothing below this path exists yet, so opening the folder also has to create the whole chain
    // of directories.
    f.t.environment.set("APPDATA", (f.dir / "Roaming").string());
    f.folder_button()->click();
    const fs::path folder =
        f.dir / "Roaming" / "Microsoft" / "Windows" / "Start Menu" / "Programs" / "Startup";
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(opened.paths, QStringList({shell::path_to_qstring(folder)}));
    EXPECT_EQ(f.status(), "Startup folder opened");
    EXPECT_EQ(f.t.window->frame().detail_label->text(),
              "User startup folder opened: " + shell::path_to_qstring(folder));
}

TEST(StartupManagerPage, WhereThereIsNoWindowsRegistryTheXdgEntriesAreListedReadOnly) {
#ifdef _WIN32
    GTEST_SKIP() << "Linux only: XDG autostart entries";
#endif
    StartupFixture f;
    // Overrides the Windows source chosen by the fixture, and has to come before the load.
    f.page().set_startup_source(StartupSource::xdg_autostart);
    // The first variable names the user's own configuration folder, the second the system-wide
    // ones. The page looks for .desktop files in the "autostart" folder below each.
    f.t.environment.set("XDG_CONFIG_HOME", (f.dir / "config").string());
    f.t.environment.set("XDG_CONFIG_DIRS", (f.dir / "xdg").string());
    fs::create_directories(f.dir / "config" / "autostart");
    fs::create_directories(f.dir / "xdg" / "autostart");
    write_bytes(f.dir / "config" / "autostart" / "notes.desktop",
                "[Desktop Entry]\nName=Notes\nExec=notes --hidden\n");
    write_bytes(f.dir / "xdg" / "autostart" / "agent.desktop",
                "[Desktop Entry]\nName=Agent\nExec=/usr/bin/agent\n");
    // Supplies the name shown in the user column for entries from the user's own folder;
    // system-wide entries show "<All Users>".
    f.t.environment.set("USER", "operator");
    f.load();
    ASSERT_EQ(f.table()->rowCount(), 2);
    EXPECT_EQ(f.table()->item(0, 0)->text(), "Agent");
    EXPECT_EQ(f.table()->item(0, 1)->text(), "<All Users>");
    EXPECT_EQ(f.table()->item(1, 1)->text(), "operator");
    EXPECT_EQ(f.table()->item(1, 2)->text(), shell::path_to_qstring(f.dir / "config" / "autostart"));
    // Two entries, none from a registry, and one in user scope, since Agent belongs to all users.
    EXPECT_EQ(f.cards(), QStringList({"2", "0", "1"}));
    f.disable("Notes");
    EXPECT_EQ(
        f.t.prompts->texts(Kind::Information),
        QStringList({"This startup entry is not registry-backed. Open the Startup folder or Task Manager for "
                     "this item."}));
    EXPECT_TRUE(f.scripts().empty());

    OpenedUrls opened;
    // With the folder gone, the button has to create it again before opening it.
    fs::remove_all(f.dir / "config" / "autostart");
    f.folder_button()->click();
    EXPECT_TRUE(fs::is_directory(f.dir / "config" / "autostart"));
    EXPECT_EQ(opened.paths, QStringList({shell::path_to_qstring(f.dir / "config" / "autostart")}));
}

TEST(StartupManagerPage, WithoutTheShellARemovalSaysItCouldNotStart) {
    TARVENIX_SKIP_WHERE_SYSTEM_TOOLS_ARE_ALWAYS_FOUND("powershell");
    StartupFixture f;
    f.registry(STANDARD);
    f.load();
    TempDir empty;
    // Changed after the load, which still needed the shell to fill the table. The page then has an
    // entry to remove but no program to do it with.
    f.t.environment.set("PATH", empty.path().string());
    f.disable("Alpha");
    ASSERT_EQ(f.t.prompts->texts(Kind::Warning).size(), 1);
    const QString warning = f.t.prompts->texts(Kind::Warning)[0];
    EXPECT_TRUE(warning.startsWith("The startup item could not be disabled.\n\n")) << warning.toStdString();
    // Some reason must follow the fixed sentence. Its wording is left open and just its presence
    // is checked.
    EXPECT_GT(warning.size(), QString("The startup item could not be disabled.\n\n").size());
    EXPECT_TRUE(f.saved().empty());
    EXPECT_EQ(f.registry_now(), STANDARD);
}

}  // namespace
}  // namespace tarvenix::test
