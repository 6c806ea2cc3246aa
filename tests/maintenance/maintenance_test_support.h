#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "app/shell/scripted_prompts.h"
#include "app/shell/worker.h"
#include "app/tarvex_window.h"
#include "support/fake_tools.h"

namespace tarvenix::test {

using namespace tarvenix::shell;
using namespace tarvenix::app;

// The temporary home folder the suite runs under (HOME points here for the whole run).
const std::filesystem::path& test_home();

// Turns the event loop until `done` holds; false after `timeout_ms`, so no test can hang.
template <class Predicate>
bool wait_until(Predicate done, int timeout_ms = 15000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeout_ms) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

// A task context that records what a task body sends, for running a body on the test's own thread.
struct RecordingTask {
    RecordingTask();

    TaskContext context;
    std::atomic<bool> cancel{false};
    std::vector<std::string> lines;
    std::vector<std::pair<std::string, std::string>> statuses;
    std::vector<std::pair<int, std::string>> progress;
    struct Results {
        std::vector<FileIssue> issues;
        long long scanned = 0;
        long long repaired = 0;
    };
    std::vector<Results> results;
    std::optional<CompletionDialog> dialog;
    std::optional<TaskOutcome> outcome;
    int dialog_writes = 0;
    // Called with each logged line, e.g. to press "stop" at a chosen moment.
    std::function<void(const std::string&)> on_line;
};

// The real window with scripted prompts, a system whose answers the test chooses, and the fake Windows
// tools first on PATH.
struct MaintenanceWindow {
    explicit MaintenanceWindow(bool admin, std::vector<std::string> drives = {"C:"});

    ScopedEnvironment environment;
    FakeSystem system;
    ScriptedPrompts* prompts = nullptr;
    std::unique_ptr<TarvexWindow> window;

    // The console text with every waiting line included.
    QString console() const;
    // Waits until the window has handled the end of the running task.
    bool wait_for_end() const;
};

}  // namespace tarvenix::test
