#pragma once

#include <any>
#include <functional>
#include <utility>

#include <QMetaObject>
#include <QObject>
#include <QString>

#include "app/shell/shell.h"
#include "app/shell/short_tasks.h"

namespace tarvenix::systools {

// How a page's short job ended, other than with its value.
struct JobEnds {
    // The job threw: its text in the operator's words.
    std::function<void(const QString&)> failed;
    // Stop or Exit ended it (or dropped it before it ran).
    std::function<void()> stopped;
};

// Runs `job` (a value-returning callable that captures values only, never a widget or the page) on the
// shell's short tasks for `owner`, and on the GUI thread afterwards hands its value to `done`, or ends
// through `ends`.
template <class Job, class Done>
void run_page_job(shell::Shell& shell, const QString& owner, const QString& name, Job job, Done done,
                  JobEnds ends) {
    using Value = decltype(job());
    shell.short_tasks().run(
        owner, name, [job = std::move(job)]() -> std::any { return std::any(job()); },
        [done = std::move(done), ends = std::move(ends)](const shell::ShortTaskResult& result) {
            if (result.stopped) {
                if (ends.stopped) {
                    ends.stopped();
                }
            } else if (!result.error.isEmpty()) {
                if (ends.failed) {
                    ends.failed(result.error);
                }
            } else {
                done(std::any_cast<const Value&>(result.value));
            }
        });
}

// Calls `apply(busy)` whenever the owner's short jobs start or end, with whether any still runs or waits
// (asked of the runner, so a job queued from a completion keeps the controls off), and once now.
inline void follow_busy(shell::Shell& shell, QObject* context, const QString& owner,
                        std::function<void(bool)> apply) {
    shell::ShortTasks* tasks = &shell.short_tasks();
    QObject::connect(tasks, &shell::ShortTasks::busy_changed, context,
                     [tasks, owner, apply](const QString& changed, bool) {
                         if (changed == owner) {
                             apply(tasks->busy(owner));
                         }
                     });
    apply(tasks->busy(owner));
}

// A console writer a job may call from its own thread: each line reaches the window's console on the
// GUI thread, in order, before the job's completion runs.
inline std::function<void(const QString&)> console_from_job(shell::Shell& shell) {
    shell::Shell* target = &shell;
    QObject* runner = &shell.short_tasks();
    return [target, runner](const QString& line) {
        QMetaObject::invokeMethod(
            runner, [target, line] { target->log(line); }, Qt::QueuedConnection);
    };
}

}  // namespace tarvenix::systools
