/*
 * Gives a task its cancel test and passes a scan's findings on through one shared vector, so
 * copies stay cheap.
 */
#include "engine/task_context.h"

#include <utility>

namespace tarvenix {

CancelCallback TaskContext::cancel_callback() const {
    // Captures the pointer rather than `this`: the callback may outlive the context, but not the
    // flag.
    const std::atomic<bool>* flag = cancel_flag;
    return [flag] { return flag != nullptr && flag->load(); };
}

ScanResults::ScanResults(std::vector<FileIssue> issues, long long scanned, long long repaired)
    : scanned(scanned),
      repaired(repaired),
      issues_(std::make_shared<std::vector<FileIssue>>(std::move(issues))) {}

const std::vector<FileIssue>& ScanResults::issues() const {
    // A default-constructed value has no vector, so the returned reference needs a static one.
    static const std::vector<FileIssue> none;
    return issues_ ? *issues_ : none;
}

std::vector<FileIssue> ScanResults::take_issues() const {
    return issues_ ? std::exchange(*issues_, {}) : std::vector<FileIssue>{};
}

void TaskContext::results(std::vector<FileIssue> issues, long long scanned, long long repaired) const {
    if (publish) {
        publish(ScanResults{std::move(issues), scanned, repaired});
    }
}

}  // namespace tarvenix
