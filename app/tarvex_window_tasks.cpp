// The background task frame: one Worker at a time, its signals, stopping and the final task state.
#include <QLabel>
#include <QProgressBar>
#include <QTabWidget>

#include "app/console_page.h"
#include "app/shell/guard.h"
#include "app/shell/widgets.h"
#include "app/tarvex_window.h"

namespace tarvenix::app {

using namespace tarvenix::shell;

namespace {

QStringList to_qstrings(const std::vector<std::string>& lines) {
    QStringList result;
    for (const std::string& line : lines) {
        result << QString::fromStdString(line);
    }
    return result;
}

}  // namespace

// A task counts as running until its completed signal has been handled, not just until its thread
// ends. completion_pending_ covers the gap in which the thread has finished but the queued
// completion still waits in the event loop; without it a second task could overwrite the state
// that handle_complete is about to read.
bool TarvexWindow::is_task_running() const {
    return worker_ != nullptr && (worker_->isRunning() || completion_pending_);
}

// Returns false, with no task state touched, when a task is still running. Otherwise the per-task
// state and the labels are set first, then the signals are connected, and the thread starts last.
bool TarvexWindow::start_worker(const QString& task_name, TaskFunction fn, shell::TaskOptions options) {
    if (is_task_running()) {
        prompts_->information(QStringLiteral("An operation is already running."));
        return false;
    }
    current_task_name_ = task_name;
    // Read before options is moved from two lines below.
    current_task_has_determinate_progress_ = options.progress == TaskProgress::Percentage;
    // Stands as the result when the task emits no outcome of its own.
    current_outcome_ = TaskOutcome::Healthy;
    current_options_ = std::move(options);
    if (current_options_.show_console) {
        console_page_->clear();
    }
    if (current_task_has_determinate_progress_) {
        frame_.progress->setRange(0, 100);
        frame_.progress->setValue(0);
    } else {
        frame_.progress->setRange(0, 0);  // busy indicator
    }
    set_status(task_name, QStringLiteral("Preparing task..."));
    set_stat(frame_.stat_state, QStringLiteral("Running"));
    if (current_options_.show_console) {
        show_page(QStringLiteral("console"));
    }

    // The previous task has ended and its completion was handled; its thread is done or about to be.
    if (worker_) {
        // Replacing worker_ below destroys the old Worker, which must not happen while its thread
        // is still returning.
        worker_->wait();
    }
    // Emptied before the new Worker receives the pointer, so a dialog left by an earlier task
    // cannot appear at the end of this one.
    pending_completion_dialog_.set(std::nullopt);
    worker_ = std::make_unique<Worker>(std::move(fn), &pending_completion_dialog_);
    Worker* task = worker_.get();
    const auto reporter = [this](const QString& message) { report_failure(message); };
    // The connections are queued because the signals come from the worker's thread while the slots
    // touch widgets. The log signal carries no text: the slot collects the waiting lines from the
    // task itself.
    connect(
        task, &Worker::log_ready, this,
        [this, task, reporter] {
            run_guarded(
                "Task log", [&] { console_page_->queue_lines(task->take_log_lines()); }, reporter);
        },
        Qt::QueuedConnection);
    connect(
        task, &Worker::status, this,
        [this, reporter](const QString& text, const QString& detail) {
            run_guarded(
                "Task status", [&] { set_status(text, detail); }, reporter);
        },
        Qt::QueuedConnection);
    connect(
        task, &Worker::progress, this,
        [this, reporter](int percent, const QString& detail) {
            run_guarded(
                "Task progress", [&] { on_worker_progress(percent, detail); }, reporter);
        },
        Qt::QueuedConnection);
    connect(
        task, &Worker::results, this,
        [this, reporter](const std::any& value) {
            // The pointer form of any_cast gives null on another type instead of throwing.
            // ScanResults therefore go to the subscribers and never to on_results; any other value
            // goes to on_results, or is dropped when the task set none.
            run_guarded(
                "Task results",
                [&] {
                    // A scan's findings are the window's news, whichever page started the task: the
                    // Results page takes them from the signal, moved, not copied.
                    if (const auto* found = std::any_cast<ScanResults>(&value)) {
                        news_.maintenance.scan_results_arrived.publish(*found);
                    } else if (current_options_.on_results) {
                        current_options_.on_results(value);
                    }
                },
                reporter);
        },
        Qt::QueuedConnection);
    connect(
        task, &Worker::outcome, this, [this](TaskOutcome value) { current_outcome_ = value; },
        Qt::QueuedConnection);
    connect(
        task, &Worker::error, this,
        [this, reporter](const QString& message) {
            run_guarded(
                "Task error", [&] { handle_error(message); }, reporter);
        },
        Qt::QueuedConnection);
    connect(
        task, &Worker::completed, this,
        [this, reporter](bool success, bool cancelled) {
            // Cleared outside the guarded call, so a failure in handle_complete cannot leave
            // is_task_running() true for good.
            completion_pending_ = false;
            run_guarded(
                "Task completion", [&] { handle_complete(success, cancelled); }, reporter);
        },
        Qt::QueuedConnection);
    completion_pending_ = true;
    task->start();
    return true;
}

// QProgressBar ignores a value outside its range: with 0 to 100, a report of 120 leaves the bar
// where it was but still changes the detail text.
void TarvexWindow::on_worker_progress(int percent, const QString& detail) {
    frame_.progress->setValue(percent);
    frame_.detail_label->setText(detail);
}

// Short operations are stopped in every case, the worker only if a task is running. The "no active
// operation" prompt appears only when neither had anything to stop.
void TarvexWindow::request_stop() {
    const bool short_stopped = short_tasks_->stop_all();
    if (!is_task_running()) {
        if (short_stopped) {
            set_status(QStringLiteral("Stop requested"), QStringLiteral("Ending the running operation"));
        } else {
            prompts_->information(QStringLiteral("There is no active operation."));
        }
        return;
    }
    // This only asks; the task state changes to its final value later, when the completed signal
    // reaches handle_complete.
    worker_->cancel();
    log(QStringLiteral("[!] Stop requested. Waiting for a safe cancellation point..."));
    set_status(QStringLiteral("Stop requested"), QStringLiteral("Trying to stop the current operation"));
}

// Leaves the progress bar and the task state alone; those are settled by handle_complete.
void TarvexWindow::handle_error(const QString& message) {
    log(QStringLiteral("[-] ") + message);
    prompts_->critical(message);
}

void TarvexWindow::handle_complete(bool success, bool cancelled) {
    // Ends the busy indicator, whose range is 0 to 0, so the values set below show as percentages.
    frame_.progress->setRange(0, 100);

    // The task said how it ended; the labels are only shown, never read back.
    const bool needed_admin = current_outcome_ == TaskOutcome::NeedsAdministrator;

    // Cancellation is tested first: a cancelled task that also reports success as false shows
    // "Stopped", not "Attention".
    if (cancelled) {
        set_stat(frame_.stat_state, QStringLiteral("Stopped"));
        set_status(QStringLiteral("Task stopped"), QStringLiteral("Operation cancelled by user"));
        frame_.progress->setValue(0);
    } else if (needed_admin || !success) {
        set_stat(frame_.stat_state, QStringLiteral("Attention"));
        frame_.progress->setValue(0);
    } else {
        if (current_outcome_ == TaskOutcome::Scheduled) {
            set_stat(frame_.stat_state, QStringLiteral("Scheduled"));
        } else if (current_outcome_ == TaskOutcome::Attention) {
            // Unlike the failure branch, which shows the same word with the bar at 0, this task
            // succeeded and its bar goes on to 100.
            set_stat(frame_.stat_state, QStringLiteral("Attention"));
        } else {
            set_stat(frame_.stat_state, QStringLiteral("Healthy"));
        }
        // A task whose last report was 97 is raised to 100 and keeps its own detail text; a
        // busy-indicator task has its detail text replaced.
        if (current_task_has_determinate_progress_) {
            if (frame_.progress->value() < 100) {
                frame_.progress->setValue(100);
            }
        } else {
            frame_.progress->setValue(100);
            frame_.detail_label->setText(
                QStringLiteral("Completed. Review the Console tab for full output."));
        }
    }

    // Reset after the last use of the progress flag and before task_finished, so listeners do not
    // run with the finished task's options still in place.
    current_task_name_.clear();
    current_task_has_determinate_progress_ = false;
    current_options_ = {};
    emit signals_.task_finished(success, cancelled);

    // Taken even when it will not be shown, as after a cancelled task or one that needed
    // administrator rights.
    std::optional<CompletionDialog> dialog = pending_completion_dialog_.take();
    if (!cancelled && !needed_admin && dialog) {
        show_operation_success_dialog(QString::fromStdString(dialog->title),
                                      QString::fromStdString(dialog->subtitle), to_qstrings(dialog->details));
    }
}

}  // namespace tarvenix::app
