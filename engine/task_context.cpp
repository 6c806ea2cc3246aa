/*
 * Turns a task's cancel flag into a callback and publishes its findings.
 */
#include "engine/task_context.h"

#include <utility>

namespace tarvenix {

CancelCallback TaskContext::cancel_callback() const {
    // Copies the pointer, not this, so the callback may outlive the context.
    const std::atomic<bool>* flag = cancel_flag;
    return [flag] { return flag != nullptr && flag->load(); };
}

void TaskContext::results(std::vector<FileIssue> issues, long long scanned, long long repaired) const {
    if (publish) {
        publish(ScanResults{std::move(issues), scanned, repaired});
    }
}

}  // namespace tarvenix
