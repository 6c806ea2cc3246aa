#include "app/shell/worker.h"

#include <exception>
#include <string>
#include <string_view>

#include "engine/display_text.h"
#include "engine/error_text.h"

namespace tarvenix::shell {

void PendingCompletionDialog::set(std::optional<CompletionDialog> dialog) {
    std::lock_guard lock(mutex_);
    value_ = std::move(dialog);
}

std::optional<CompletionDialog> PendingCompletionDialog::take() {
    std::lock_guard lock(mutex_);
    std::optional<CompletionDialog> result = std::move(value_);
    // A moved-from optional still counts as holding a value; the reset makes a second take return
    // nothing.
    value_.reset();
    return result;
}

void register_worker_types() {
    // Queued connections copy their arguments by meta-type, so both types must be known before
    // such a signal crosses threads.
    qRegisterMetaType<std::any>();
    qRegisterMetaType<tarvenix::TaskOutcome>();
}

Worker::Worker(TaskFunction fn, PendingCompletionDialog* completion_slot, QObject* parent)
    : QThread(parent), fn_(std::move(fn)), completion_slot_(completion_slot) {
    register_worker_types();
}

Worker::~Worker() {
    // A thread object must not die under its running thread: ask the task to stop and wait for it.
    cancel();
    wait();
}

void Worker::cancel() {
    cancel_event_.store(true);
}

QStringList Worker::take_log_lines() {
    std::lock_guard lock(log_mutex_);
    QStringList lines;
    lines.swap(log_lines_);
    return lines;
}

void Worker::send_log(const QString& line) {
    bool first_of_batch = false;
    {
        std::lock_guard lock(log_mutex_);
        first_of_batch = log_lines_.isEmpty();
        log_lines_.append(line);
    }
    // Sent after the lock is released, as a directly connected receiver calling take_log_lines
    // would otherwise block on the same mutex. Lines A and B before a take give one signal; C
    // after it gives a second.
    if (first_of_batch) {
        emit log_ready();
    }
}

void Worker::run() {
    TaskContext context;
    // A task may log a block of lines in one call (a VirusTotal summary); each of its lines reaches the
    // console with every other control character (a carriage return, an escape sequence that outside
    // text brought in) shown as an escape. Already escaped text passes unchanged. Outside text itself is
    // escaped where the line is made, so a line break inside it never starts a line.
    context.log = [this](const std::string& text) {
        std::string shown;
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = text.find('\n', start);
            shown += line_text(std::string_view(text).substr(
                start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos) {
                break;
            }
            shown += '\n';
            start = end + 1;
        }
        send_log(QString::fromStdString(shown));
    };
    context.status = [this](const std::string& text, const std::string& detail) {
        emit status(QString::fromStdString(text), QString::fromStdString(detail));
    };
    context.progress = [this](int percent, const std::string& detail) {
        emit progress(percent, QString::fromStdString(detail));
    };
    context.publish = [this](std::any value) { emit results(value); };
    context.set_outcome = [this](TaskOutcome value) { emit outcome(value); };
    context.set_completion_dialog = [this](std::optional<CompletionDialog> dialog) {
        if (completion_slot_ != nullptr) {
            completion_slot_->set(std::move(dialog));
        }
    };
    context.cancel_flag = &cancel_event_;

    // Nothing may escape the thread function: every outcome becomes signals, `completed` last.
    bool success = false;
    bool cancelled = false;
    try {
        if (fn_) {
            fn_(context);
        }
        success = true;
    } catch (const ScanCancelledError& stopped) {
        cancelled = true;
        send_log(QStringLiteral("[i] ") + QString::fromStdString(stopped.what()));
    } catch (const std::exception& failure) {
        emit error(QString::fromStdString(error_text(failure)));
    } catch (...) {
        emit error(QStringLiteral("The task failed with an unknown error."));
    }
    emit completed(success, cancelled);
}

}  // namespace tarvenix::shell
