#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/scripted_prompts.h"
#include "app/shell/worker.h"
#include "app/tarvex_window.h"
#include "support/fake_tools.h"
#include "support/gui/window_under_test.h"

namespace tarvenix::test {

using namespace tarvenix::shell;
using namespace tarvenix::app;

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

// The window under test of the GUI kit, by the name this suite has used.
using MaintenanceWindow = WindowUnderTest;

}  // namespace tarvenix::test
