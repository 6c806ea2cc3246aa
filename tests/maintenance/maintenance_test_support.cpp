/*
 * Wires the callbacks of the task context to the recorder's own fields, so a test can read
 * afterwards what a body sent. The lambdas capture this and cancel_flag points at a member, so the
 * object must stay in place and outlive the run.
 */
#include "maintenance_test_support.h"

namespace tarvenix::test {

using namespace tarvenix::shell;
using namespace tarvenix::app;

RecordingTask::RecordingTask() {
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
        // Throws std::bad_any_cast if the body publishes anything other than ScanResults.
        ScanResults found = std::any_cast<ScanResults>(std::move(value));
        results.push_back(Results{std::move(found.issues), found.scanned, found.repaired});
    };
    context.set_outcome = [this](TaskOutcome value) { outcome = value; };
    context.set_completion_dialog = [this](std::optional<CompletionDialog> value) {
        dialog = std::move(value);
        ++dialog_writes;
    };
    context.cancel_flag = &cancel;
}

}  // namespace tarvenix::test
