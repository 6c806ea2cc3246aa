#pragma once

#include <any>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QThread>

#include "engine/task_context.h"

namespace tarvenix::shell {

// The window's slot for a task's completion dialog. A task writes it on its own thread before it ends;
// the window takes it on the GUI thread after the completed signal, so a lock keeps the two apart.
class PendingCompletionDialog {
public:
    void set(std::optional<CompletionDialog> dialog);
    std::optional<CompletionDialog> take();

private:
    std::mutex mutex_;
    std::optional<CompletionDialog> value_;
};

// The one background task of the window: runs its function once on its own thread and reports through
// queued signals. `completed` is always the last signal, sent exactly once.
//
// Console lines are not sent one signal each: a task can produce hundreds of thousands, and one queued
// event per line would flood the GUI thread. They collect in the worker, and `log_ready` tells the
// receiver when the first line of a new batch is waiting; the receiver takes them all with
// take_log_lines. Because `log_ready` is queued before any signal sent after those lines, a receiver
// that takes the lines on each `log_ready` sees every line before a later `error` or `completed`.
class Worker : public QThread {
    Q_OBJECT

public:
    // `completion_slot` may be null; then set_completion_dialog does nothing.
    explicit Worker(TaskFunction fn, PendingCompletionDialog* completion_slot = nullptr,
                    QObject* parent = nullptr);
    ~Worker() override;

    // Sets the cancel flag. Nothing is interrupted: the task stops at its next check of the flag.
    void cancel();
    bool is_cancelled() const { return cancel_event_.load(); }

    // The console lines sent since the last call, in order. Safe from any thread.
    QStringList take_log_lines();

signals:
    void log_ready();
    void status(const QString& text, const QString& detail);
    void progress(int percent, const QString& detail);
    // What the task published, in any type; the page that started it knows which.
    void results(const std::any& value);
    void outcome(tarvenix::TaskOutcome value);
    void error(const QString& message);
    void completed(bool success, bool cancelled);

protected:
    void run() override;

private:
    void send_log(const QString& line);

    TaskFunction fn_;
    PendingCompletionDialog* completion_slot_;
    std::atomic<bool> cancel_event_{false};
    std::mutex log_mutex_;
    QStringList log_lines_;
};

// Registers the signal argument types with Qt's meta-type system (done by Worker's constructor too).
void register_worker_types();

}  // namespace tarvenix::shell

Q_DECLARE_METATYPE(std::any)
Q_DECLARE_METATYPE(tarvenix::TaskOutcome)
