// The runner of short operations: jobs off the GUI thread with their completions on it, one owner's jobs
// in order, Stop ending the running job's tool and dropping the queued ones, Exit starting nothing more;
// and the window's Stop reaching it.
#include "app/shell/short_tasks.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/records.h"
#include "platform/process.h"
#include "support/fake_tools.h"
#include "support/gui/window_under_test.h"

namespace tarvenix::test {
namespace {

using shell::ShortTaskResult;
using shell::ShortTasks;
using namespace std::chrono_literals;

// Turns the event loop until `done` or `limit_ms` passed; returns whether `done` came true.
bool turn_until(const std::function<bool()>& done, int limit_ms = 10000) {
    // A job's completion is delivered only while this thread's event loop turns, so a test that
    // waited without this loop would never see one. A `done` that is already true returns at once,
    // with no event processed.
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limit_ms) {
        // Handles what is pending for at most about 10 ms, then goes back to check `done` and the
        // clock.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Asked once more after the loop, so a condition that the last turn made true as the time ran
    // out still counts.
    return done();
}

// Jobs that wait on a real child process for `seconds`, as a tool or script would: the fake console
// tool pausing, which every system can start (Windows has no "sleep" program).
struct SleepingChildren {
    // The child inherits its pause from this process's environment, so this object has to live
    // until its jobs have started their children. 30 seconds becomes "30000".
    explicit SleepingChildren(int seconds) {
        environment.set("FAKEBIN_FAKE_CONSOLE_SLEEP_MS", std::to_string(seconds * 1000));
    }
    ShortTasks::Job job() const {
        return []() -> std::any {
            // The 60 s limit lies above the longest pause used here, 30 s, so a job that ends
            // early was not ended by this limit.
            const auto run = platform::run_with_time_limit({fake_tool_file("fake_console").string()}, 60s);
            return static_cast<int>(run.outcome);
        };
    }
    ScopedEnvironment environment;
};

// `lines` is declared before `tasks` and is therefore destroyed after it: the callback can still
// append a line while the runner is being torn down.
struct Recorder {
    std::vector<QString> lines;
    ShortTasks tasks{[this](const QString& line) { lines.push_back(line); }};
};

// The jobs sleep 30, 20 and 10 ms, so the first is the slowest. Run side by side they would tend
// to finish as 2, 1, 0; only running one after another gives 0, 1, 2 reliably.
TEST(ShortTasks, AnOwnersJobsRunInOrderOffTheGuiThreadAndEndOnIt) {
    Recorder r;
    QSignalSpy busy(&r.tasks, &ShortTasks::busy_changed);
    std::vector<std::string> order;
    std::vector<bool> ran_on_gui_thread;
    std::vector<bool> completed_on_gui_thread;
    const QThread* gui = QCoreApplication::instance()->thread();
    for (int i = 0; i < 3; ++i) {
        r.tasks.run(
            "page", QStringLiteral("job %1").arg(i),
            [i, gui, &ran_on_gui_thread] {
                // Written off the GUI thread without a lock: one owner's jobs never overlap, and
                // the test reads the vector only after the third completion.
                ran_on_gui_thread.push_back(QThread::currentThread() == gui);
                std::this_thread::sleep_for(std::chrono::milliseconds(30 - 10 * i));
                return std::any(i);
            },
            [&, gui](const ShortTaskResult& result) {
                completed_on_gui_thread.push_back(QThread::currentThread() == gui);
                ASSERT_TRUE(result.ok());
                order.push_back("done " + std::to_string(std::any_cast<int>(result.value)));
            });
    }
    // No event has been processed since the jobs were queued, so no completion has arrived and job
    // 0 still counts as the running one.
    EXPECT_TRUE(r.tasks.busy("page"));
    EXPECT_EQ(r.tasks.running_name("page"), "job 0");
    ASSERT_TRUE(turn_until([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<std::string>{"done 0", "done 1", "done 2"}));
    EXPECT_EQ(ran_on_gui_thread, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(completed_on_gui_thread, (std::vector<bool>{true, true, true}));
    EXPECT_FALSE(r.tasks.busy("page"));
    // Three jobs give two signals, busy and then idle: the owner does not go idle between queued
    // jobs. The assertion also guards the indexing below, where argument 1 is the busy flag.
    ASSERT_EQ(busy.count(), 2);
    EXPECT_TRUE(busy[0][1].toBool());
    EXPECT_FALSE(busy[1][1].toBool());
}

TEST(ShortTasks, AJobAskedForByACompletionKeepsTheOwnerBusy) {
    Recorder r;
    QSignalSpy busy(&r.tasks, &ShortTasks::busy_changed);
    std::vector<std::string> order;
    bool busy_in_completion = false;
    r.tasks.run(
        "startup", "read the value", [] { return std::any(1); },
        [&](const ShortTaskResult&) {
            order.push_back("first done");
            // Asked for from inside the completion, when the owner's queue is empty. If the runner
            // reported idle before calling the completion, the signal count below would be 4
            // instead of 2.
            r.tasks.run(
                "startup", "write it back", [] { return std::any(2); },
                [&](const ShortTaskResult&) { order.push_back("second done"); });
            busy_in_completion = r.tasks.busy("startup");
        });
    ASSERT_TRUE(turn_until([&] { return order.size() == 2; }));
    EXPECT_TRUE(busy_in_completion);
    ASSERT_EQ(busy.count(), 2) << "busy once, idle once";
    EXPECT_TRUE(busy[0][1].toBool());
    EXPECT_FALSE(busy[1][1].toBool());
}

TEST(ShortTasks, OwnersRunSideBySideAndTheWindowKeepsTurning) {
    Recorder r;
    const SleepingChildren sleeping(1);
    int finished = 0;
    for (const char* owner : {"network", "restore"}) {
        r.tasks.run(owner, "sleep", sleeping.job(), [&](const ShortTaskResult&) { ++finished; });
    }
    // A heartbeat on the GUI thread: the wait happens elsewhere.
    QElapsedTimer clock;
    clock.start();
    // The longest time between two beats shows how long the GUI thread was held up; a 1 s wait on
    // that thread would appear as a gap of about 1000 ms.
    qint64 last = 0;
    qint64 longest_gap = 0;
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        longest_gap = std::max(longest_gap, clock.elapsed() - last);
        last = clock.elapsed();
    });
    heartbeat.start(20);
    ASSERT_TRUE(turn_until([&] { return finished == 2; }));
    // Two 1 s children take about 1000 ms side by side and at least 2000 ms in turn; 1900
    // separates the two.
    EXPECT_LT(clock.elapsed(), 1900) << "the two owners' jobs ran one after the other";
    EXPECT_LT(longest_gap, 1000);
}

// One owner runs its jobs in order, so `results` can be read by index. An exception's text becomes
// the error, a cancellation sets `stopped` and leaves the error empty, and a thrown value that is
// no exception, here an int, still yields some error text.
TEST(ShortTasks, FailuresAndStopsArriveAsSuch) {
    Recorder r;
    std::vector<ShortTaskResult> results;
    const auto keep = [&](const ShortTaskResult& result) { results.push_back(result); };
    r.tasks.run(
        "page", "throws", []() -> std::any { throw std::runtime_error("the script failed"); }, keep);
    r.tasks.run(
        "page", "cancelled", []() -> std::any { throw ScanCancelledError("stopped"); }, keep);
    r.tasks.run(
        "page", "unknown", []() -> std::any { throw 7; }, keep);
    ASSERT_TRUE(turn_until([&] { return results.size() == 3; }));
    EXPECT_EQ(results[0].error, "the script failed");
    EXPECT_FALSE(results[0].stopped);
    EXPECT_TRUE(results[1].stopped);
    EXPECT_TRUE(results[1].error.isEmpty());
    EXPECT_FALSE(results[2].error.isEmpty());
}

TEST(ShortTasks, StopEndsTheRunningToolAndDropsTheQueuedJobs) {
    Recorder r;
    const SleepingChildren sleeping(30);
    std::vector<ShortTaskResult> results;
    const auto keep = [&](const ShortTaskResult& result) { results.push_back(result); };
    r.tasks.run("lockdown", "Block 203.0.113.1", sleeping.job(), keep);
    r.tasks.run("lockdown", "Block 203.0.113.2", sleeping.job(), keep);
    r.tasks.run("lockdown", "Block 203.0.113.3", sleeping.job(), keep);
    std::this_thread::sleep_for(200ms);  // the first one waits on its child
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(r.tasks.stop("lockdown"));
    // Dropped jobs get their completion too: three results come from one ended job and two that
    // never started.
    ASSERT_TRUE(turn_until([&] { return results.size() == 3; }));
    EXPECT_LT(clock.elapsed(), 3000) << "the sleeping child was not ended";
    for (const auto& result : results) {
        EXPECT_TRUE(result.stopped);
    }
    ASSERT_EQ(r.lines.size(), 1u);
    // One line covers the whole stop: it names the running job and counts only those behind it, 3
    // - 1 = 2.
    EXPECT_EQ(r.lines[0], "[!] Stop requested: ending Block 203.0.113.1 and dropping 2 queued operation(s)");
    EXPECT_FALSE(r.tasks.busy("lockdown"));
    EXPECT_FALSE(r.tasks.stop("lockdown")) << "nothing left to stop";
    EXPECT_FALSE(r.tasks.threads_running());
}

TEST(ShortTasks, AfterShutDownNothingStartsAndTheRunningJobEnds) {
    Recorder r;
    const SleepingChildren sleeping(30);
    std::vector<ShortTaskResult> results;
    const auto keep = [&](const ShortTaskResult& result) { results.push_back(result); };
    r.tasks.run("page", "long", sleeping.job(), keep);
    r.tasks.run("page", "queued", sleeping.job(), keep);
    std::this_thread::sleep_for(200ms);
    r.tasks.shut_down();
    bool ran = false;
    // A job handed in after the shutdown is not run, but its completion still comes, marked as
    // stopped, so a caller waiting for it is not left hanging.
    r.tasks.run(
        "page", "late",
        [&ran] {
            ran = true;
            return std::any();
        },
        keep);
    // The 5 s limit is far below the child's 30 s pause, so this passes only if the shutdown ended
    // the child. The threads are waited for as well, as they may outlast the last completion.
    ASSERT_TRUE(turn_until([&] { return results.size() == 3 && !r.tasks.threads_running(); }, 5000));
    EXPECT_FALSE(ran);
    for (const auto& result : results) {
        EXPECT_TRUE(result.stopped);
    }
}

TEST(ShortTasks, TheWindowsStopEndsAShortOperation) {
    WindowUnderTest t;
    const SleepingChildren sleeping(30);
    bool stopped = false;
    t.window->short_tasks().run("network_reset", "DNS Lookup", sleeping.job(),
                                [&](const ShortTaskResult& result) { stopped = result.stopped; });
    std::this_thread::sleep_for(200ms);
    // The window is given no owner's name, so its Stop has to find the running short operation by
    // itself.
    t.window->request_stop();
    ASSERT_TRUE(turn_until([&] { return stopped; }, 5000));
    EXPECT_TRUE(t.prompts->shown.empty()) << "no \"There is no active operation\" box";
    // With nothing queued behind the job, only the start of the line is checked.
    EXPECT_TRUE(t.console().contains("[!] Stop requested: ending DNS Lookup"));
}

}  // namespace
}  // namespace tarvenix::test
