/*
 * Stands in for whatever normally listens to a running task: the constructor wires callbacks into
 * `context`, and each one stores what it receives in a public member. A test passes `context` to a
 * task body, then reads those members. The containers have no lock, so writer and reader must
 * share a thread.
 */
#pragma once

#include <any>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/task_context.h"

namespace tarvenix::test {

// A task context that records what a task body sends, for running a body on the test's own thread.
struct RecordingTask {
    RecordingTask() {
        // The line is stored before `on_line` runs, so the hook already finds it in `lines`.
        context.log = [this](const std::string& line) {
            lines.push_back(line);
            if (on_line) {
                on_line(line);
            }
        };
        context.status = [this](const std::string& text, const std::string& detail) {
            statuses.emplace_back(text, detail);
        };
        context.progress = [this](int percent, const std::string& detail) {
            progress.emplace_back(percent, detail);
        };
        context.publish = [this](std::any value) {
            // The any must hold exactly a ScanResults; another type throws std::bad_any_cast into
            // the body that published.
            ScanResults found = std::any_cast<ScanResults>(std::move(value));
            results.push_back(Results{found.take_issues(), found.scanned, found.repaired});
        };
        context.set_outcome = [this](TaskOutcome value) { outcome = value; };
        context.set_completion_dialog = [this](std::optional<CompletionDialog> value) {
            // Setting an empty optional clears `dialog` but still counts as a write.
            dialog = std::move(value);
            ++dialog_writes;
        };
        context.cancel_flag = &cancel;
    }
    // The callbacks hold `this` and the context points at `cancel`, so a copy would still report
    // into the original.
    RecordingTask(const RecordingTask&) = delete;
    RecordingTask& operator=(const RecordingTask&) = delete;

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

}  // namespace tarvenix::test
