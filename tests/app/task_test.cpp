/*
 * Runs tasks through a bare Worker and through the application window, and checks what reaches the
 * GUI when a task reports, succeeds, throws, is stopped or outlives its window. Worker tests turn
 * the signals into a list of strings and compare it with the expected order. Window tests share a
 * fixture that starts a task, polls until the window no longer counts it as running, and then
 * reads labels, progress bar, console and recorded prompts. Where the running state itself is
 * under test, the task spins on an atomic flag or on the cancel flag, so the test decides when it
 * ends.
 */
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>

#include <QAction>
#include "app/console_page.h"
#include "app/shell/page_scroll.h"
#include "gui_test_support.h"

namespace tarvenix::test {

using namespace tarvenix::shell;
using namespace tarvenix::app;
namespace {

using Kind = ScriptedPrompts::Kind;

// Waits for the cancel flag, for at most `limit`, so a broken stop can never hang the suite.
void wait_for_cancel(const TaskContext& task, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    // A steady clock keeps the limit right even if the system time is changed while a test runs.
    const auto until = std::chrono::steady_clock::now() + limit;
    // The loop also ends when the limit passes, and the caller isn't told which it was. Tasks that
    // care therefore ask for the cancel flag again before they throw ScanCancelledError.
    while (!task.cancelled() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// What a Worker sent, recorded on the GUI thread in arrival order.
struct Recorder {
    // One string per event, a kind and its values such as "progress:50|1/2  a.zip", so a single
    // list comparison checks content and order together.
    QStringList events;
    std::vector<FileIssue> issues;
    int completions = 0;

    // Call this before the worker starts, or early signals are missed. The lambdas hold this
    // recorder and the worker by address, so both must stay alive while signals can arrive. No
    // receiver object is given to connect, so Qt runs each lambda in the emitting thread; the
    // plain fields have no lock and rely on that being the thread that reads them.
    void attach(Worker& worker) {
        // The signal carries no text; the lines are fetched from the worker. Each line becomes its
        // own event, so the recorded list is the same whether lines arrive singly or in a batch.
        QObject::connect(&worker, &Worker::log_ready, [this, &worker] {
            for (const QString& line : worker.take_log_lines()) {
                events << "log:" + line;
            }
        });
        QObject::connect(&worker, &Worker::status, [this](const QString& text, const QString& detail) {
            events << "status:" + text + "|" + detail;
        });
        QObject::connect(&worker, &Worker::progress, [this](int percent, const QString& detail) {
            events << QString("progress:%1|%2").arg(percent).arg(detail);
        });
        // The cast must name the exact type stored in the std::any; with another type it throws
        // std::bad_any_cast. Casting to a reference avoids copying the results.
        QObject::connect(&worker, &Worker::results, [this](const std::any& value) {
            const auto& found = std::any_cast<const ScanResults&>(value);
            issues = found.issues();
            events << QString("results:%1|%2|%3")
                          .arg(found.issues().size())
                          .arg(found.scanned)
                          .arg(found.repaired);
        });
        // The enumerator is recorded as its number, so expected strings such as "outcome:2" for
        // Scheduled depend on the order of TaskOutcome.
        QObject::connect(&worker, &Worker::outcome, [this](TaskOutcome value) {
            events << QString("outcome:%1").arg(static_cast<int>(value));
        });
        QObject::connect(&worker, &Worker::error,
                         [this](const QString& message) { events << "error:" + message; });
        // Both flags print as 1 or 0: a normal end gives "completed:1|0", a cancelled one
        // "completed:0|1".
        QObject::connect(&worker, &Worker::completed, [this](bool success, bool cancelled) {
            ++completions;
            events << QString("completed:%1|%2").arg(success).arg(cancelled);
        });
    }
};

// The task uses each reporting call once, and the whole event list is compared, so a missing,
// extra or misplaced signal fails the test. The completion dialog produces no event; it is checked
// through the slot instead.
TEST(Worker, DeliversEverySignalInOrderWithCompletedLast) {
    // Declared before the worker, which gets its address, so it is destroyed after the worker.
    PendingCompletionDialog slot;
    Worker worker(
        [](TaskContext& task) {
            task.log("[i] start");
            task.status("Folder Scan", "walking");
            task.progress(50, "1/2  a.zip");
            // One issue, 2 files scanned and 1 repaired, which the recorder writes as
            // "results:1|2|1".
            task.results({FileIssue{"/x/a.zip", IssueKind::ZipCorruption, "CRC mismatch", true}}, 2, 1);
            task.set_completion_dialog(CompletionDialog{"Done", "All good", {"one", "two"}});
            task.set_outcome(TaskOutcome::Scheduled);
        },
        &slot);
    Recorder seen;
    seen.attach(worker);
    worker.start();
    ASSERT_TRUE(wait_until([&] { return seen.completions == 1; }));
    EXPECT_EQ(seen.events,
              (QStringList{"log:[i] start", "status:Folder Scan|walking", "progress:50|1/2  a.zip",
                           "results:1|2|1", "outcome:2", "completed:1|0"}));
    // A fatal check, because the next line indexes the first issue.
    ASSERT_EQ(seen.issues.size(), 1u);
    EXPECT_EQ(seen.issues[0], (FileIssue{"/x/a.zip", IssueKind::ZipCorruption, "CRC mismatch", true}));
    std::optional<CompletionDialog> stored = slot.take();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->title, "Done");
    // Taking the dialog empties the slot, so a second take finds nothing and one dialog can't be
    // shown twice.
    EXPECT_FALSE(slot.take().has_value());
}

// A task can end by an exception made for cancelling, by a standard exception or by a thrown value
// of any other type. The first is logged as information, the other two are sent as errors, and
// each case must still complete exactly as listed.
TEST(Worker, EndsOnEachKindOfOutcome) {
    struct Case {
        const char* name;
        TaskFunction fn;
        QStringList expected;
    };
    const Case cases[] = {
        {"cancelled",
         [](TaskContext& task) {
             wait_for_cancel(task);
             // The first pair of parentheses fetches the callback, the second calls it. This
             // checks that the callback reports the same cancel request that wait_for_cancel saw
             // on the context.
             if (task.cancel_callback()()) {
                 throw ScanCancelledError("The scan was stopped by the user.");
             }
         },
         {"log:[i] The scan was stopped by the user.", "completed:0|1"}},
        {"raises",
         [](TaskContext&) { throw std::runtime_error("The folder does not exist: /nope"); },
         {"error:The folder does not exist: /nope", "completed:0|0"}},
        {"raises something odd",
         [](TaskContext&) { throw 42; },
         {"error:The task failed with an unknown error.", "completed:0|0"}},
    };
    for (const Case& c : cases) {
        Worker worker(c.fn);
        Recorder seen;
        seen.attach(worker);
        worker.start();
        // Every case is cancelled, yet the two that raise other exceptions expect "completed:0|0".
        // The cancelled flag of the completion thus follows the kind of exception, not the mere
        // request to stop.
        worker.cancel();
        ASSERT_TRUE(wait_until([&] { return seen.completions == 1; })) << c.name;
        EXPECT_EQ(seen.events, c.expected) << c.name;
        // Locals are destroyed in reverse order, so the recorder goes before the worker whose
        // signals write to it. Waiting here comes before both leave scope.
        worker.wait();
    }
}

class TaskFrame : public ::testing::Test {
protected:
    WindowUnderTest t;
    // The references are initialised in declaration order, each from the member above it, so these
    // three lines can't be reordered. Both references dangle once a test resets the window.
    TarvexWindow& w = *t.window;
    FrameWidgets& f = w.frame();

    // Starts a task and waits until the window has handled its end.
    void run_to_end(const QString& name, TaskFunction fn, TaskOptions options = {}) {
        // A failed ASSERT inside this helper returns from the helper only; the calling test goes
        // on with its own checks.
        ASSERT_TRUE(w.start_worker(name, std::move(fn), std::move(options)));
        ASSERT_TRUE(wait_until([&] { return !w.is_task_running(); }));
    }
    // The console's text once every streamed line has been written.
    QString console() {
        // Lines are written to the console with a delay, so reading the text straight after a task
        // ends could miss the last ones. EXPECT is used because ASSERT can't be used in a function
        // that returns a value.
        EXPECT_TRUE(wait_until([&] { return w.console_page()->backlog() == 0; }));
        return f.console->toPlainText();
    }
};

TEST_F(TaskFrame, StartShowsRunningStateOnTheConsoleTab) {
    // This line gives the console something to lose: the later check for an empty console shows
    // that starting a task clears it.
    w.log("[i] from before");
    std::atomic<bool> release{false};
    ASSERT_TRUE(w.start_worker(
        "Folder Scan",
        [&](TaskContext& task) {
            // The cancel flag is checked as well, so the task can still end if an ASSERT leaves
            // the test before release is set.
            while (!release && !task.cancelled()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        },
        TaskOptions{TaskProgress::Percentage, {}}));
    EXPECT_TRUE(w.is_task_running());
    EXPECT_EQ(w.current_task_name(), "Folder Scan");
    EXPECT_TRUE(w.current_task_has_determinate_progress());
    // The task logs nothing, so any text here would be left over from before the start.
    EXPECT_EQ(console(), "");
    EXPECT_EQ(f.status_label->text(), "Folder Scan");
    EXPECT_EQ(f.detail_label->text(), "Preparing task...");
    EXPECT_EQ(f.stat_state.value->text(), "Running");
    // The tab holds a scrolling wrapper, so the page's own widget has to be taken out of it before
    // the two are compared.
    EXPECT_EQ(shell::scrolled_content(f.tabs->currentWidget()), w.page("console")->widget());
    EXPECT_EQ(f.progress->maximum(), 100);
    EXPECT_EQ(f.progress->value(), 0);
    release = true;
    ASSERT_TRUE(wait_until([&] { return !w.is_task_running(); }));
    // The name and the progress mode belong to the running task and must be reset when it ends.
    EXPECT_EQ(w.current_task_name(), "");
    EXPECT_FALSE(w.current_task_has_determinate_progress());
}

// The same name, "Folder Scan", appears once with a percentage and once with a busy bar, so a mode
// guessed from the name would fail one of the two cases.
TEST_F(TaskFrame, ProgressModeIsWhatThePageAsksFor) {
    struct Case {
        const char* name;
        std::optional<TaskProgress> progress;  // nothing: the default options
        bool determinate;
    };
    // The task's name plays no part: a page says which bar its task needs.
    for (const Case& c :
         {Case{"Folder Scan", TaskProgress::Percentage, true},
          Case{"Antivirus Folder Scan", TaskProgress::Percentage, true},
          Case{"Folder Scan", TaskProgress::Busy, false}, Case{"System Scan", std::nullopt, false},
          Case{"CHKDSK Repair", TaskProgress::Busy, false}}) {
        std::atomic<bool> release{false};
        TaskOptions options;
        // With no value the options stay as constructed, which tests the default; the "System
        // Scan" case expects that to be the busy bar.
        if (c.progress) {
            options.progress = *c.progress;
        }
        ASSERT_TRUE(w.start_worker(
            c.name,
            [&](TaskContext& task) {
                while (!release && !task.cancelled()) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
            },
            options));
        // These checks must come before release is set, because the end of the task changes the
        // bar's range.
        EXPECT_EQ(w.current_task_has_determinate_progress(), c.determinate) << c.name;
        EXPECT_EQ(f.progress->maximum(), c.determinate ? 100 : 0) << c.name;  // 0..0 is the busy indicator
        release = true;
        ASSERT_TRUE(wait_until([&] { return !w.is_task_running(); })) << c.name;
        // A busy bar has to leave its 0..0 range too, or it would go on moving after the task is
        // over.
        EXPECT_EQ(f.progress->maximum(), 100) << c.name;
    }
}

// The task stops reporting at 40 percent, yet the bar must read 100 afterwards: a successful end
// fills it. The last status and detail stay, since this task has determinate progress.
TEST_F(TaskFrame, DeterminateTaskStreamsLinesAndProgressThenEndsHealthy) {
    run_to_end(
        "Folder Scan",
        [](TaskContext& task) {
            task.log("[i] Scanning");
            task.progress(40, "2/5  /data/b.txt");
            task.log("[+] Report saved to: /tmp/r.txt");
            task.status("Folder scan completed", "Report saved to /tmp/r.txt");
        },
        TaskOptions{TaskProgress::Percentage, {}});
    EXPECT_EQ(console(), "[i] Scanning\n[+] Report saved to: /tmp/r.txt");
    EXPECT_EQ(f.stat_state.value->text(), "Healthy");
    EXPECT_EQ(f.progress->value(), 100);
    EXPECT_EQ(f.status_label->text(), "Folder scan completed");
    EXPECT_EQ(f.detail_label->text(), "Report saved to /tmp/r.txt");
    EXPECT_TRUE(t.prompts->shown.empty());
}

TEST_F(TaskFrame, ControlCharactersInATasksLinesShowAsEscapes) {
    run_to_end(
        "Antivirus Scan",
        [](TaskContext& task) {
            // The escape character must appear as the four characters \x1B and the carriage return
            // as \r, so neither can hide or overwrite the text around it.
            task.log("[>] VirusTotal scan 1/1: /data/a.exe\x1b[2J\rhidden");
            // The first \n is a real line break and stays one. The second is a typed backslash
            // followed by n, which must stay two characters; if it became a break, "[+] forged"
            // would look like a console line of its own.
            task.log("VirusTotal existing report for a.exe\nThreat label: x\\n[+] forged");
        },
        TaskOptions{TaskProgress::Percentage, {}});
    EXPECT_EQ(console().toStdString(),
              "[>] VirusTotal scan 1/1: /data/a.exe\\x1B[2J\\rhidden\nVirusTotal existing report for a.exe\n"
              "Threat label: x\\n[+] forged");
}

// The task is held after its report because a successful end moves the bar to 100, and 37 might
// then never be seen.
TEST_F(TaskFrame, ProgressSignalSetsBarAndDetail) {
    std::atomic<bool> release{false};
    ASSERT_TRUE(w.start_worker(
        "Folder Scan",
        [&](TaskContext& task) {
            task.progress(37, "3/8  /data/c.png");
            while (!release && !task.cancelled()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        },
        TaskOptions{TaskProgress::Percentage, {}}));
    ASSERT_TRUE(wait_until([&] { return f.progress->value() == 37; }));
    EXPECT_EQ(f.detail_label->text(), "3/8  /data/c.png");
    release = true;
    ASSERT_TRUE(wait_until([&] { return !w.is_task_running(); }));
}

// Expected rules: no outcome counts as Healthy, while a refusal or an exception gives Attention
// with the bar at 0. The status text is kept throughout. The detail is replaced by the
// "Completed." sentence only when a busy task ends without exception or refusal; the determinate
// case, the refusal and the failure keep theirs.
TEST_F(TaskFrame, OutcomeTable) {
    struct Case {
        const char* name;
        const char* task_name;
        const char* status;
        const char* detail;
        std::optional<TaskOutcome> outcome;  // nothing: the task says nothing
        TaskProgress progress;
        bool fail;
        const char* card;
        int bar;
        const char* detail_after;  // nullptr: as the task left it
    };
    // The card follows the outcome the task gave, never the words of its status: a status that reads
    // "warning" or "scheduled" changes nothing by itself.
    const Case cases[] = {
        {"busy success", "System Scan", "No integrity violations", "Windows found nothing", std::nullopt,
         TaskProgress::Busy, false, "Healthy", 100, "Completed. Review the Console tab for full output."},
        {"scheduled", "CHKDSK Repair", "Disk repair Scheduled", "Runs at restart", TaskOutcome::Scheduled,
         TaskProgress::Busy, false, "Scheduled", 100, "Completed. Review the Console tab for full output."},
        {"attention", "System Scan", "Scan finished", "Exit 2. Review WARNINGS in Console.",
         TaskOutcome::Attention, TaskProgress::Busy, false, "Attention", 100,
         "Completed. Review the Console tab for full output."},
        {"words alone", "System Repair", "Corruption Unresolved, warning, scheduled", "SFC could not fix",
         TaskOutcome::Healthy, TaskProgress::Busy, false, "Healthy", 100,
         "Completed. Review the Console tab for full output."},
        {"determinate keeps its detail", "Folder Repair", "Folder repair completed",
         "Recovered 1 archive(s).", std::nullopt, TaskProgress::Percentage, false, "Healthy", 100,
         "Recovered 1 archive(s)."},
        {"admin refused", "System Scan", "System scan running", "Administrator rights required",
         TaskOutcome::NeedsAdministrator, TaskProgress::Busy, false, "Attention", 0,
         "Administrator rights required"},
        {"failure", "CHKDSK Repair", "Disk repair running", "working", std::nullopt, TaskProgress::Busy, true,
         "Attention", 0, "working"},
    };
    // All cases run in the same window, so each also shows that nothing from the one before
    // remains, such as the bar at 0 after the refusal.
    for (const Case& c : cases) {
        const std::string status = c.status;
        const std::string detail = c.detail;
        const std::optional<TaskOutcome> outcome = c.outcome;
        const bool fail = c.fail;
        run_to_end(
            c.task_name,
            [=](TaskContext& task) {
                task.status(status, detail);
                // Without a value set_outcome isn't called at all, which is different from
                // reporting Healthy and is what the "busy success" case tests.
                if (outcome) {
                    task.set_outcome(*outcome);
                }
                if (fail) {
                    throw std::runtime_error("CHKDSK /F finished with exit code 3.");
                }
            },
            TaskOptions{c.progress, {}});
        EXPECT_EQ(f.stat_state.value->text(), c.card) << c.name;
        EXPECT_EQ(f.progress->value(), c.bar) << c.name;
        EXPECT_EQ(f.status_label->text(), c.status) << c.name;
        EXPECT_EQ(f.detail_label->text(), c.detail_after) << c.name;
    }
}

// Each task stores the same dialog before it ends. It must be shown after success and also after a
// failure, but not when the task reports that it needs administrator rights.
TEST_F(TaskFrame, CompletionDialogFollowsTheProtocol) {
    struct Case {
        const char* name;
        const char* detail;
        bool fail;
        bool shown;
    };
    for (const Case& c : {Case{"success", "done", false, true}, Case{"failure", "done", true, true},
                          Case{"admin refused", "Administrator rights required", false, false}}) {
        // The prompts are recorded across runs, so they are cleared for each case to keep the
        // counts below about this case alone.
        t.prompts->clear();
        const std::string detail = c.detail;
        const bool fail = c.fail;
        const bool refused = !c.shown;
        run_to_end("CHKDSK Repair", [=](TaskContext& task) {
            task.set_completion_dialog(CompletionDialog{
                "Disk repair scheduled", "CHKDSK runs at restart", {"Drive C:", "Restart needed"}});
            task.status("Disk repair", detail);
            if (refused) {
                task.set_outcome(TaskOutcome::NeedsAdministrator);
            }
            if (fail) {
                throw std::runtime_error("CHKDSK /F finished with exit code 3.");
            }
        });
        const auto dialogs = t.prompts->texts(Kind::Success);
        // Fatal, so that back() below isn't called on an empty list.
        ASSERT_EQ(dialogs.size(), c.shown ? 1 : 0) << c.name;
        if (c.shown) {
            // The last prompt is the dialog in both shown cases, since after a failure the error
            // box stands before it.
            const ScriptedPrompts::Shown& dialog = t.prompts->shown.back();
            EXPECT_EQ(dialog.title, "Disk repair scheduled");
            EXPECT_EQ(dialog.text, "CHKDSK runs at restart");
            EXPECT_EQ(dialog.details, (QStringList{"Drive C:", "Restart needed"}));
        }
        if (c.fail) {
            // The error box comes first, then the dialog the task had stored.
            ASSERT_EQ(t.prompts->shown.size(), 2u);
            EXPECT_EQ(t.prompts->shown[0].kind, Kind::Critical);
            EXPECT_EQ(t.prompts->shown[0].text, "CHKDSK /F finished with exit code 3.");
            EXPECT_TRUE(console().endsWith("[-] CHKDSK /F finished with exit code 3."));
        }
    }
    // A task that stores nothing ends without a dialog, and nothing stored earlier leaks into it.
    t.prompts->clear();
    // The loop's tasks all stored a dialog, the last of them without its being shown, so this run
    // would reveal one that was kept.
    run_to_end("System Scan", [](TaskContext& task) { task.status("Scan done", "ok"); });
    EXPECT_TRUE(t.prompts->shown.empty());
}

TEST_F(TaskFrame, StopEndsTheTaskAsStoppedWithoutADialog) {
    ASSERT_TRUE(w.start_worker("Folder Scan", [](TaskContext& task) {
        // Stored before the stop, to show that a stopped task's dialog is dropped.
        task.set_completion_dialog(CompletionDialog{"never", "shown", {}});
        task.log("[i] walking");
        wait_for_cancel(task);
        if (task.cancelled()) {
            throw ScanCancelledError("The scan was stopped by the user.");
        }
    }));
    w.request_stop();
    // These two texts are only transitional. They are checked before waiting, because the end of
    // the task replaces them with "Task stopped" and its own detail.
    EXPECT_EQ(f.status_label->text(), "Stop requested");
    EXPECT_EQ(f.detail_label->text(), "Trying to stop the current operation");
    ASSERT_TRUE(wait_until([&] { return !w.is_task_running(); }));
    EXPECT_EQ(f.stat_state.value->text(), "Stopped");
    EXPECT_EQ(f.status_label->text(), "Task stopped");
    EXPECT_EQ(f.detail_label->text(), "Operation cancelled by user");
    EXPECT_EQ(f.progress->value(), 0);
    const QString text = console();
    // Only the presence of this line is checked: the task logs from its own thread, so the stop
    // message may come before or after "[i] walking". The exception's text, by contrast, must come
    // last.
    EXPECT_TRUE(text.contains("[!] Stop requested. Waiting for a safe cancellation point..."))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith("[i] The scan was stopped by the user.")) << text.toStdString();
    EXPECT_TRUE(t.prompts->shown.empty());
}

TEST_F(TaskFrame, TheStopButtonAndTheStopActionStopWhateverTaskRuns) {
    // Other pages show the window's stop command through its published action.
    QAction* action = w.page_action("stop_current_task");
    ASSERT_NE(action, nullptr);
    QPushButton shown_elsewhere(QStringLiteral("Stop Antivirus Scan"));
    w.show_action_on(&shown_elsewhere, "stop_current_task");
    // QPushButton::click does nothing on a disabled button, so the second round of the loop needs
    // this to hold.
    EXPECT_TRUE(shown_elsewhere.isEnabled());
    // The same task is stopped once by the window's own button and once by a button that merely
    // shows the action; both must end in "Stopped".
    for (QPushButton* stop : {f.btn_stop, &shown_elsewhere}) {
        ASSERT_TRUE(w.start_worker("System Scan", [](TaskContext& task) {
            wait_for_cancel(task);
            if (task.cancelled()) {
                throw ScanCancelledError("stopped");
            }
        }));
        stop->click();
        ASSERT_TRUE(wait_until([&] { return !w.is_task_running(); }));
        EXPECT_EQ(f.stat_state.value->text(), "Stopped");
    }
}

TEST_F(TaskFrame, SecondTaskIsRefusedWhileOneRuns) {
    ASSERT_TRUE(w.start_worker("Folder Scan", [](TaskContext& task) {
        task.log("[i] first task");
        task.status("Scanning", "1/3");
        wait_for_cancel(task);
    }));
    // The first task's output must have settled before the second start, or the later checks that
    // nothing changed could fail on a late update.
    ASSERT_TRUE(wait_until([&] { return f.detail_label->text() == "1/3"; }));
    // The text itself is polled, because the backlog can be empty simply when the line hasn't
    // arrived yet.
    ASSERT_TRUE(wait_until([&] { return console() == "[i] first task"; }));
    bool second_ran = false;
    // A refused start must return false and show one notice, without the clearing of console and
    // labels that a real start does.
    EXPECT_FALSE(w.start_worker("System Scan", [&](TaskContext&) { second_ran = true; }));
    EXPECT_EQ(t.prompts->texts(Kind::Information), QStringList{"An operation is already running."});
    EXPECT_EQ(console(), "[i] first task");
    EXPECT_EQ(f.status_label->text(), "Scanning");
    EXPECT_EQ(f.detail_label->text(), "1/3");
    EXPECT_EQ(w.current_task_name(), "Folder Scan");
    w.request_stop();
    ASSERT_TRUE(wait_until([&] { return !w.is_task_running(); }));
    // Checked after the first task has ended, so the refused one must not have run in the meantime
    // either.
    EXPECT_FALSE(second_ran);
}

TEST_F(TaskFrame, StopWithoutATaskOnlyTellsTheOperator) {
    // A recognisable status is set first, so the check below can tell that the stop command left
    // it alone.
    w.set_status("Workspace settings", "No saved settings file found yet");
    f.btn_stop->click();
    EXPECT_EQ(t.prompts->texts(Kind::Information), QStringList{"There is no active operation."});
    EXPECT_EQ(f.status_label->text(), "Workspace settings");
    EXPECT_EQ(f.stat_state.value->text(), "Standby");
    EXPECT_EQ(console(), "");

    // Also after a task has ended.
    run_to_end("System Scan", [](TaskContext&) {});
    t.prompts->clear();
    w.request_stop();
    EXPECT_EQ(t.prompts->texts(Kind::Information), QStringList{"There is no active operation."});
}

TEST_F(TaskFrame, ThousandsOfStreamedLinesAllReachTheConsoleInOrder) {
    // A constexpr local can be read in the lambda without being captured.
    constexpr int LINES = 20000;
    run_to_end("Folder Scan", [](TaskContext& task) {
        for (int i = 0; i < LINES; ++i) {
            task.log("line " + std::to_string(i));
        }
    });
    // 20000 lines joined by 19999 breaks split into exactly 20000 parts; a lost line or a trailing
    // break would change the count.
    const QStringList lines = console().split('\n');
    ASSERT_EQ(lines.size(), LINES);
    EXPECT_EQ(lines.front(), "line 0");
    EXPECT_EQ(lines[12345], "line 12345");
    EXPECT_EQ(lines.back(), QString("line %1").arg(LINES - 1));
}

TEST_F(TaskFrame, WindowClosedWhileATaskRunsStopsItFirst) {
    std::atomic<bool> saw_cancel{false};
    ASSERT_TRUE(w.start_worker("Folder Scan", [&](TaskContext& task) {
        wait_for_cancel(task);
        // Stores the flag itself instead of true, because wait_for_cancel may also have returned
        // at its time limit.
        saw_cancel = task.cancelled();
    }));
    // The window must wait for the task before it is gone, since the task writes to a local of
    // this test. The fixture's references to the window and its widgets are invalid from here on.
    t.window.reset();
    EXPECT_TRUE(saw_cancel);
}

}  // namespace
}  // namespace tarvenix::test

namespace tarvenix::test {
namespace {

// Closing the window while the task is blocked (in a tool or a system call that never checks the stop
// flag) waits a bounded time and then ends the process instead of leaving it running unseen. A task that
// stops in time lets the application quit normally.
TEST_F(TaskFrame, ClosingWaitsBoundedForABlockedTaskThenEndsTheProcess) {
    struct Case {
        const char* name;
        bool blocked;
        bool ends_process;
    };
    for (const Case& c : {Case{"stops at its next check", false, false}, Case{"blocked", true, true}}) {
        // Each case closes its window, so each gets a new one instead of the fixture's.
        WindowUnderTest fresh;
        TarvexWindow& window = *fresh.window;
        window.set_close_wait_ms(300);
        bool ended = false;
        // Replaces the step that ends the process with one that sets a flag; otherwise the blocked
        // case would end the test program.
        window.set_exit_now([&] { ended = true; });
        std::atomic<bool> release{false};
        const bool blocked = c.blocked;
        ASSERT_TRUE(window.start_worker("System Scan", [&release, blocked](TaskContext& task) {
            // When blocked is true the cancel flag is ignored and only release ends the loop.
            // Otherwise the task notices the stop within about one 5 ms sleep, well inside the 300
            // ms wait.
            while (!release && (blocked || !task.cancelled())) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }));
        window.show();
        QElapsedTimer clock;
        clock.start();
        window.close();
        EXPECT_EQ(ended, c.ends_process) << c.name;
        // The upper bound is generous for slow machines and still proves that closing doesn't wait
        // for the blocked task without limit.
        EXPECT_LT(clock.elapsed(), 3000) << c.name;
        if (c.blocked) {
            // The lower bound applies to the blocked case alone: the window must use its full 300
            // ms before giving up, while the other task may finish at once.
            EXPECT_GE(clock.elapsed(), 300) << c.name;
        }
        // The blocked task ends only through this flag, so it is set before the window is
        // destroyed at the end of the round.
        release = true;
    }
}

}  // namespace
}  // namespace tarvenix::test
