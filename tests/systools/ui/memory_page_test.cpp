// The Memory Optimizer page driven through its buttons, with a memory facility and prompt answers the
// test chooses. The page is built beside the real window, which serves as its shell: its console, status
// line, prompt object and "Memory Load" card are the ones the page writes to.
#include "systools/ui/memory_optimizer_page.h"
#include "systools/ui/memory_optimizer_view.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>

#include "app/tarvex_window.h"
#include "support/fake_memory_facility.h"
#include "support/fake_tools.h"
#include "support/gui/window_under_test.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"
#include "systools/ui/view_finder.h"

namespace tarvenix::systools {
namespace {

using platform::ProcessMemory;
using platform::TrimOutcome;
using shell::ScriptedPrompts;
using test::FakeMemoryFacility;
using Kind = ScriptedPrompts::Kind;

// Checks what the page shows and does when its buttons are pressed or its refresh and tick methods
// are called. The fixture builds the page, creates its content at once and records where the
// console and status line stood, so tests can tell what was added later. The fake facility
// supplies memory figures and a process listing, counts the listings and records trimmed process
// ids, while the scripted prompts answer questions and keep what was shown. A test therefore sets
// figures and answers first, then acts, then reads the widgets.
constexpr std::uint64_t KB = 1024;
// One GiB in bytes, which is KB cubed. The facility takes sizes in bytes, so KB * KB stands for
// one megabyte and 180 * KB * KB is 188,743,680 bytes.
constexpr std::uint64_t GIB = 1073741824;

using Status = std::pair<QString, QString>;

// Leaves the content built but not refreshed: no process has been listed when a test body starts,
// so a filled table proves that the test's own action refreshed it.
class MemoryPageTest : public ::testing::Test {
protected:
    MemoryPageTest() {
        // Total bytes, available bytes and load in percent. The load is a figure of its own; the
        // page shows it as given and does not work it out from the other two.
        facility.status = platform::MemoryStatus{16 * GIB, 6 * GIB, 63};
        // Deliberately not in size order. The table sorts by memory, largest first, so the rows
        // become svchost.exe (520 MB), explorer.exe (180 MB) and chrome.exe (1 MB); tests that
        // select row 1 rely on that.
        facility.listing = {
            {"explorer.exe", 4100, "Console", 180 * KB * KB},
            {"chrome.exe", 5200, "Console", 1024 * KB},
            {"svchost.exe", 900, "Services", 520 * KB * KB},
        };
        page = std::make_unique<MemoryOptimizerPage>(*t.window, t.window->news().systools, facility);
        // What the tab's first show does.
        view = qobject_cast<MemoryOptimizerView*>(page->widget());
        view->resize(1100, 640);
        // Both baselines are taken after the content exists, so whatever the window wrote while
        // starting does not count as output of the action under test.
        console_start = t.console().size();
        initial_status = status();
    }

    // The view's widgets, found by their object names (the buttons by their texts).
    QTableWidget* table() const { return test::named_in<QTableWidget>(view, "memory_table"); }
    QTextEdit* summary() const { return test::named_in<QTextEdit>(view, "detailBox"); }
    QString card(const char* name) const { return test::named_in<QLabel>(view, name)->text(); }
    void press(const char* text) const { test::button_in(view, QString::fromLatin1(text))->click(); }

    // A missing cell reads as an empty string, so a wrong table fails the comparison instead of
    // dereferencing a null item.
    QString cell(int row, int column) const {
        const auto* item = table()->item(row, column);
        return item != nullptr ? item->text() : QString();
    }
    // An index past the last line gives an empty string, so a summary that is too short fails its
    // comparison without stopping the run.
    QString summary_line(int index) const { return summary()->toPlainText().split('\n').value(index); }
    // The console lines written since the page was built.
    QStringList lines() const { return t.console().mid(console_start).split('\n', Qt::SkipEmptyParts); }
    // Headline and detail are paired so that one comparison with initial_status shows that neither
    // was touched.
    Status status() const {
        return {t.window->frame().status_label->text(), t.window->frame().detail_label->text()};
    }

    test::WindowUnderTest t;
    ScriptedPrompts& prompts = *t.prompts;
    // Declared before the page, which is given this object at construction. Members are destroyed
    // in reverse order, so the page goes first, then the facility, then the window.
    FakeMemoryFacility facility;
    std::unique_ptr<MemoryOptimizerPage> page;
    MemoryOptimizerView* view = nullptr;
    // Offset into the console text, not a line count; lines() cuts there and splits only the rest.
    qsizetype console_start = 0;
    Status initial_status;
};

// No tick came before the content was built, so there is nothing to catch up with and building it
// lists no process.
TEST_F(MemoryPageTest, StartsEmptyUntilTheFirstRefresh) {
    EXPECT_EQ(card("memory_total_label"), "0 GB");
    EXPECT_EQ(card("memory_available_label"), "0 GB");
    EXPECT_EQ(card("memory_pressure_label"), "0%");
    EXPECT_EQ(table()->rowCount(), 0);
    EXPECT_TRUE(summary()->toPlainText().isEmpty());
    EXPECT_EQ(summary()->objectName(), "detailBox");
    EXPECT_TRUE(summary()->isReadOnly());
    EXPECT_EQ(table()->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(facility.listings, 0);
}

// Uses a plain TEST because the fixture's constructor already calls widget(), while this case
// needs ticks that arrive before any content exists.
TEST(MemoryPageContent, TicksBeforeTheFirstShowReadOnlyTheStatusAndTheShowCatchesUp) {
    test::WindowUnderTest t;
    FakeMemoryFacility facility;
    facility.status = platform::MemoryStatus{16 * GIB, 6 * GIB, 63};
    facility.listing = {{"explorer.exe", 4100, "Console", 180 * KB * KB}};
    MemoryOptimizerPage page(*t.window, t.window->news().systools, facility);
    // Read before the ticks, so the later comparison covers both the ticks and the first show.
    const QString status = t.window->frame().status_label->text();

    page.metrics_tick();
    page.metrics_tick();
    EXPECT_FALSE(page.refreshed());
    // The count covers the window's own memory page too, whose tab has not been opened, so zero
    // means that neither page has built its content.
    EXPECT_EQ(test::widgets_named("memoryOptimizerPage"), 0);
    EXPECT_EQ(facility.listings, 0);
    EXPECT_EQ(page.last_memory_load(), 63);
    EXPECT_EQ(t.window->frame().stat_issues.value->text(), "63%");

    QWidget* view = page.widget();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(test::widgets_named("memoryOptimizerPage"), 1);
    // Two ticks were missed, but the first show makes up for them with a single listing.
    EXPECT_EQ(facility.listings, 1);
    auto* table = test::named_in<QTableWidget>(view, "memory_table");
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 0)->text(), "explorer.exe");
    EXPECT_EQ(test::named_in<QLabel>(view, "memory_pressure_label")->text(), "63%");
    EXPECT_EQ(t.window->frame().status_label->text(), status);
    // Built once: later calls hand back the same content, and each tick lists again.
    EXPECT_EQ(page.widget(), view);
    page.metrics_tick();
    EXPECT_EQ(facility.listings, 2);
}

TEST_F(MemoryPageTest, RefreshFillsCardsTableAndGuidanceAndSetsTheStatus) {
    press("Refresh Memory Analysis");

    EXPECT_EQ(card("memory_total_label"), "16.0 GB");
    EXPECT_EQ(card("memory_available_label"), "6.0 GB");
    EXPECT_EQ(card("memory_pressure_label"), "63%");
    // Stops here when rows are missing, because the cell checks below would then only repeat the
    // same failure.
    ASSERT_EQ(table()->rowCount(), 3);
    EXPECT_EQ(cell(0, 0), "svchost.exe");
    EXPECT_EQ(cell(0, 1), "900");
    // Bytes are shown as megabytes with one decimal: 520 * 1024 * 1024 bytes becomes "520.0".
    EXPECT_EQ(cell(0, 2), "520.0");
    EXPECT_EQ(cell(0, 3), "Services");
    EXPECT_EQ(cell(2, 0), "chrome.exe");
    EXPECT_EQ(cell(2, 2), "1.0");  // 1024 KB
    EXPECT_EQ(summary_line(0), "Memory Load: 63%");
    EXPECT_EQ(summary_line(1), "Available RAM: 6.0 GB of 16.0 GB");
    EXPECT_EQ(summary_line(3), "Top consumer: svchost.exe (PID 900) using 520.0 MB.");
    EXPECT_EQ(summary_line(10), "Assessment: System memory pressure is currently stable.");
    EXPECT_EQ(status(), Status(QStringLiteral("Memory optimizer ready"),
                               QStringLiteral("Live RAM analysis and process memory table "
                                              "were refreshed")));
    EXPECT_EQ(page->last_memory_load(), 63);
    // The load reaches the frame's "Memory Load" card through the shell's signal.
    EXPECT_EQ(t.window->frame().stat_issues.value->text(), "63%");
}

// The cases sit on the boundaries: 85 already counts as high, 70 already as elevated, and 69 is
// the last value below that and still reads as stable.
TEST_F(MemoryPageTest, AssessmentFollowsTheLoadAtEightyFiveAndSeventy) {
    const std::pair<int, QString> cases[] = {
        {85,
         "Assessment: High memory pressure detected. Review top processes and trim non-critical workloads "
         "first."},
        {70,
         "Assessment: Elevated memory usage detected. Refresh analysis and consider trimming a heavy "
         "process."},
        {69, "Assessment: System memory pressure is currently stable."},
    };
    for (const auto& [load, line] : cases) {
        // One of 8 GB available would mean 87.5% in use, yet the card must show the given load,
        // which proves that the percentage comes from the status alone.
        facility.status = platform::MemoryStatus{8 * GIB, GIB, load};
        // The argument true asks for a silent refresh, which updates the content but leaves the
        // status line alone.
        page->refresh_memory_optimizer(true);
        EXPECT_EQ(card("memory_pressure_label"), QStringLiteral("%1%").arg(load));
        EXPECT_EQ(summary_line(10), line) << load;
    }
}

// A status that cannot be read counts as zero memory and zero load, so the assessment falls into
// the stable range instead of vanishing.
TEST_F(MemoryPageTest, WithoutStatusOrProcessesShowsZerosAndNoTelemetry) {
    facility.status.reset();
    facility.listing.clear();
    page->refresh_memory_optimizer(true);
    EXPECT_EQ(card("memory_total_label"), "0 GB");
    EXPECT_EQ(card("memory_available_label"), "0 GB");
    EXPECT_EQ(card("memory_pressure_label"), "0%");
    EXPECT_EQ(table()->rowCount(), 0);
    EXPECT_EQ(summary_line(3), "No process telemetry is currently available.");
    EXPECT_EQ(summary_line(10), "Assessment: System memory pressure is currently stable.");
    EXPECT_EQ(status(), initial_status) << "a silent refresh leaves the status line alone";
}

TEST_F(MemoryPageTest, ShowsAtMostTwentyFourProcesses) {
    facility.listing.clear();
    // Process n uses n megabytes, so the listing arrives smallest first. Sorting must come before
    // the cut: the 24 largest are 40 down to 40 - 23 = 17, whereas cutting first would leave 24 at
    // the top.
    for (std::uint32_t pid = 1; pid <= 40; ++pid) {
        facility.listing.push_back({"p" + std::to_string(pid) + ".exe", pid, "Console", pid * KB * KB});
    }
    page->refresh_memory_optimizer(true);
    ASSERT_EQ(table()->rowCount(), 24);
    EXPECT_EQ(cell(0, 1), "40");
    EXPECT_EQ(cell(23, 1), "17");
}

TEST_F(MemoryPageTest, ApplicationTrimShowsBeforeAndAfterAndNeverANegativeReturn) {
    // The fake reports these figures once the trim has happened. Available memory goes from 6 GB
    // to 5 GB, a change of minus 1 GB, which the dialog must show as "0 GB".
    facility.status_after_trim = platform::MemoryStatus{16 * GIB, 5 * GIB, 69};  // available fell meanwhile
    QStringList card_lines;
    QString title;
    QSize size;
    // Runs while the dialog is on show, so its texts and size are copied into locals here and
    // compared after the click has returned.
    prompts.on_shown = [&](const ScriptedPrompts::Shown& shown) {
        if (shown.kind != Kind::Dialog) {
            return;
        }
        // For a dialog, the recorded text is the object name by which it can be found under the
        // window.
        auto* dialog = view->window()->findChild<QDialog*>(shown.text);
        // A fatal assertion leaves only this callback; the test goes on and then fails on the
        // values that were not filled in.
        ASSERT_NE(dialog, nullptr);
        size = dialog->size();
        title = dialog->findChild<QLabel*>("memoryTitle")->text();
        for (const auto* label : dialog->findChildren<QLabel*>("memoryLine")) {
            card_lines << label->text();
        }
    };
    press("Optimize Application Memory");

    EXPECT_EQ(facility.trimmed_pids, (std::vector<std::uint32_t>{facility.own_pid}));
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].kind, Kind::Dialog);
    EXPECT_EQ(prompts.shown[0].title, "Tarvenix");
    EXPECT_EQ(title, "Application Memory Optimized");
    EXPECT_EQ(size, QSize(600, 340));
    EXPECT_EQ(card_lines,
              (QStringList{"Available RAM before optimization: 6.0 GB of 16.0 GB",
                           "Available RAM after optimization: 5.0 GB of 16.0 GB",
                           "Estimated RAM returned to Windows: 0 GB", "Current memory pressure: 69%"}));
    EXPECT_EQ(lines(), QStringList{"[+] Application memory working set was trimmed successfully."});
    EXPECT_EQ(status().first, "Application memory optimized");
    EXPECT_EQ(status().second, "Tarvenix reduced its working set successfully");
    // The silent refresh after the trim shows the new figures.
    EXPECT_EQ(card("memory_pressure_label"), "69%");
    // Nothing was refreshed before the press, so three rows can only come from the refresh that
    // follows the trim.
    EXPECT_EQ(table()->rowCount(), 3);
}

TEST_F(MemoryPageTest, ApplicationTrimFailureWarnsAndChangesNothing) {
    facility.trim_answer = TrimOutcome::failed;
    press("Optimize Application Memory");
    EXPECT_EQ(prompts.texts(Kind::Warning),
              QStringList{"The application memory working set could not be trimmed."});
    EXPECT_EQ(prompts.shown.size(), 1u);
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_EQ(status(), initial_status);
    // Still empty, which shows that a failed trim does not go on to the refresh.
    EXPECT_EQ(table()->rowCount(), 0);
}

TEST_F(MemoryPageTest, TrimWithoutASelectionAsksForOne) {
    // Fills the table without selecting a row, so the message is about the missing selection and
    // not about an empty table.
    page->refresh_memory_optimizer(true);
    press("Trim Selected Process");
    EXPECT_EQ(prompts.texts(Kind::Information), QStringList{"Select a process in Memory Optimizer first."});
    EXPECT_TRUE(facility.trimmed_pids.empty());
}

TEST_F(MemoryPageTest, SelectedProcessTrimAsksThenTrimsWithoutADialog) {
    page->refresh_memory_optimizer(true);
    table()->selectRow(1);
    // Counted after the first refresh, so the check at the end sees just the listing made by the
    // trim.
    const int listings = facility.listings;
    prompts.yes_no_answers = {true};
    press("Trim Selected Process");

    // The question is the only prompt. Unlike the application's own trim, success is reported
    // through the console and status line alone.
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].kind, Kind::Question);
    EXPECT_EQ(prompts.shown[0].text,
              "Trim the working set for this process?\n\nexplorer.exe (PID 4100)\n\n"
              "Use this only for trusted user-space processes.");
    EXPECT_EQ(facility.trimmed_pids, (std::vector<std::uint32_t>{4100}));
    EXPECT_EQ(lines(), QStringList{"[+] Working set trimmed for process: explorer.exe (PID 4100)"});
    EXPECT_EQ(status(), Status(QStringLiteral("Process memory trimmed"),
                               QStringLiteral("explorer.exe (PID 4100) was trimmed "
                                              "successfully")));
    EXPECT_EQ(facility.listings, listings + 1) << "a silent refresh follows";
}

TEST_F(MemoryPageTest, NoToTheQuestionTrimsNothing) {
    page->refresh_memory_optimizer(true);
    table()->selectRow(0);
    prompts.yes_no_answers = {false};
    press("Trim Selected Process");
    // Shows that the question was really asked, so the missing trim follows from the answer and
    // not from a lost selection.
    EXPECT_EQ(prompts.texts(Kind::Question).size(), 1);
    EXPECT_TRUE(facility.trimmed_pids.empty());
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_EQ(status(), initial_status);
}

TEST_F(MemoryPageTest, ARefusingProcessGivesTheWarningNotAnError) {
    const std::pair<TrimOutcome, QString> cases[] = {
        {TrimOutcome::failed,
         "The selected process could not be trimmed. It may require higher privileges or may not allow "
         "working-set changes."},
        {TrimOutcome::not_supported,
         "Trimming another process's working set is not available on this system."},
    };
    page->refresh_memory_optimizer(true);
    table()->selectRow(0);
    for (const auto& [outcome, warning] : cases) {
        // Forgets the previous pass, so each warning check sees one outcome. The selection needs
        // no renewal, because a failed trim does not refresh the table.
        prompts.clear();
        facility.trim_answer = outcome;
        prompts.yes_no_answers = {true};
        press("Trim Selected Process");
        EXPECT_EQ(prompts.texts(Kind::Warning), QStringList{warning});
        EXPECT_TRUE(prompts.texts(Kind::Critical).isEmpty());
    }
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_EQ(status(), initial_status);
}

TEST_F(MemoryPageTest, SilentRefreshKeepsTheRowPositionNotTheProcess) {
    page->refresh_memory_optimizer(true);
    table()->selectRow(1);  // explorer.exe
    // At 300 MB the new process sorts between svchost.exe and explorer.exe, so row 1 now holds
    // game.exe although explorer.exe was selected.
    facility.listing.push_back({"game.exe", 7000, "Console", 300 * KB * KB});
    page->refresh_memory_optimizer(true);

    EXPECT_EQ(table()->currentRow(), 1);
    const auto selected = view->selected_memory_process();
    ASSERT_TRUE(selected.has_value());
    EXPECT_EQ(selected->first, "game.exe");
    EXPECT_EQ(selected->second, 7000u);

    // A list that shrinks below the row moves the selection to its last row; the question before a trim
    // names the process, so the operator sees which one it is.
    facility.listing.resize(1);
    page->refresh_memory_optimizer(true);
    const auto moved = view->selected_memory_process();
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ(moved->first, "explorer.exe");
}

TEST_F(MemoryPageTest, ARowWithoutAWholeNumberPidIsNoSelection) {
    page->refresh_memory_optimizer(true);
    table()->selectRow(0);
    // Starts with digits on purpose: a lenient parse would read 12 and offer a process the row
    // does not name.
    table()->item(0, 1)->setText("12a");
    EXPECT_FALSE(view->selected_memory_process().has_value());
    // Setting a null item removes the cell's item, so the lookup must also cope with a row that
    // has no process id cell.
    table()->setItem(0, 1, nullptr);
    EXPECT_FALSE(view->selected_memory_process().has_value());
}

TEST_F(MemoryPageTest, OpenTaskManagerStartsTheToolFoundOnThePath) {
    TARVENIX_SKIP_WHERE_SYSTEM_TOOLS_ARE_ALWAYS_FOUND("taskmgr.exe");
    test::TempDir folder;
    test::ScopedEnvironment environment;
    const auto started = folder / "started.txt";
    const auto tool = folder / "taskmgr.exe";
    // A shell script stands in for the tool and writes the path it was started by into a file,
    // which gives proof of the launch from outside the test process.
    test::write_bytes(tool, "#!/bin/sh\necho \"$0\" > \"" + started.string() + "\"\n");
    // The script needs the execute permission, or the system would refuse to start it.
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    environment.prepend_path(folder.path());

    press("Open Task Manager");
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(status(), Status(QStringLiteral("Task Manager opened"),
                               QStringLiteral("Use Windows Task Manager for deeper "
                                              "performance inspection")));
    // The tool runs as a separate process and may start after click() has returned, so the test
    // looks for its file every 20 ms for at most ten seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(started) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(std::filesystem::exists(started));
}

TEST_F(MemoryPageTest, OpenTaskManagerWithoutTheToolWarnsWithTheStartError) {
    TARVENIX_SKIP_WHERE_SYSTEM_TOOLS_ARE_ALWAYS_FOUND("taskmgr.exe");
    test::TempDir empty;
    test::ScopedEnvironment environment;
    // Replaces the whole search path with an empty folder, so the lookup cannot find the tool
    // anywhere.
    environment.set("PATH", empty.path().string());
    press("Open Task Manager");
    const auto warnings = prompts.texts(Kind::Warning);
    ASSERT_EQ(warnings.size(), 1);
    // Only the beginning is compared, because the reason after the colon is the start error and
    // may differ between systems.
    EXPECT_TRUE(warnings[0].startsWith("Task Manager could not be opened.\n\nCannot start taskmgr.exe: "))
        << warnings[0].toStdString();
    EXPECT_EQ(status(), initial_status);
}

}  // namespace
}  // namespace tarvenix::systools
