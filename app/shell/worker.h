#pragma once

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

#include "engine/records.h"

namespace tarvenix {

// What a task leaves for the window to show in the operation success dialog once it has ended.
struct CompletionDialog {
    std::string title;
    std::string subtitle;
    std::vector<std::string> details;
};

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

// Everything a task function may use. It runs on the task's thread and reaches the window only through
// these callbacks (each sends a queued signal), so it never reads or changes a widget. Values it needs from
// widgets are captured on the GUI thread when the task function is made.
struct TaskContext {
    LogCallback log;  // one console line
    std::function<void(const std::string& text, const std::string& detail)> status;
    std::function<void(int percent, const std::string& detail)> progress;
    std::function<void(std::vector<FileIssue> issues, long long scanned, long long repaired)> results;
    // Stores (or clears, with nullopt) the dialog the window shows when the task ends.
    std::function<void(std::optional<CompletionDialog>)> set_completion_dialog;
    const std::atomic<bool>* cancel_flag = nullptr;

    bool cancelled() const { return cancel_flag != nullptr && cancel_flag->load(); }
    // The flag's test as an engine cancel callback.
    CancelCallback cancel_callback() const;
};

// A task reports a stop by throwing ScanCancelledError and a failure by throwing any other exception
// whose text is the message for the operator.
using TaskFunction = std::function<void(TaskContext&)>;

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
    void results(const std::vector<tarvenix::FileIssue>& issues, qlonglong scanned, qlonglong repaired);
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

}  // namespace tarvenix

Q_DECLARE_METATYPE(std::vector<tarvenix::FileIssue>)
