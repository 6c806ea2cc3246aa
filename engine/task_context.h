#pragma once

#include <any>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/records.h"

namespace tarvenix {

// The plain contract of every long operation a window runs in the background. A task body gets a
// TaskContext, runs on its own thread and reaches the window only through these callbacks; it never reads
// or changes a widget (values it needs from widgets are captured on the GUI thread when the body is made).
// The runner that fills the callbacks (the shell's Worker) lives with the window; tests fill them directly.

// What a task leaves for the window to show in the operation success dialog once it has ended.
struct CompletionDialog {
    std::string title;
    std::string subtitle;
    std::vector<std::string> details;
};

// How the window shows a task's progress: a percentage bar, or a busy indicator for tools that give no
// measure of how far they are.
enum class TaskProgress { Percentage, Busy };

// How a task that ended without an error asks the window to describe it. A task that says nothing ends
// Healthy; a stop and a failure are the runner's to report.
enum class TaskOutcome {
    Healthy,             // "Healthy"
    Attention,           // "Attention": finished, with findings or warnings to review
    Scheduled,           // "Scheduled": the work runs later (CHKDSK at the next restart)
    NeedsAdministrator,  // "Attention", the bar at 0 and no completion dialog: nothing ran
};

// The findings of a folder scan, a folder repair or an antivirus scan, as a task publishes them. A scan
// can find a hundred thousand files, so the findings travel from the task to the one list that keeps them
// by moves alone: a copy of a ScanResults (the queued signal that carries it to the window's thread makes
// one, and so does std::any) shares the same findings, and their keeper takes them out with take_issues,
// after which every copy reads an empty list.
class ScanResults {
public:
    ScanResults() = default;
    ScanResults(std::vector<FileIssue> issues, long long scanned, long long repaired);

    const std::vector<FileIssue>& issues() const;
    // Moves the findings out to their keeper. Const, because the value reaches its keeper by reference
    // through the window's signals; the findings are the one part that is handed over, not shared.
    std::vector<FileIssue> take_issues() const;

    long long scanned = 0;
    long long repaired = 0;

private:
    std::shared_ptr<std::vector<FileIssue>> issues_;
};

struct TaskContext {
    LogCallback log;  // one console line
    std::function<void(const std::string& text, const std::string& detail)> status;
    // The percentage is shown only by a task started with TaskProgress::Percentage; the detail always.
    std::function<void(int percent, const std::string& detail)> progress;
    // Results of any type; the page that started the task receives them on the GUI thread.
    std::function<void(std::any value)> publish;
    // Stores (or clears, with nullopt) the dialog the window shows when the task ends.
    std::function<void(std::optional<CompletionDialog>)> set_completion_dialog;
    std::function<void(TaskOutcome)> set_outcome;
    const std::atomic<bool>* cancel_flag = nullptr;

    bool cancelled() const { return cancel_flag != nullptr && cancel_flag->load(); }
    // The flag's test as an engine cancel callback.
    CancelCallback cancel_callback() const;
    // Publishes the findings of a scan as ScanResults.
    void results(std::vector<FileIssue> issues, long long scanned, long long repaired) const;
};

// A task reports a stop by throwing ScanCancelledError and a failure by throwing any other exception
// whose text is the message for the operator.
using TaskFunction = std::function<void(TaskContext&)>;

}  // namespace tarvenix
