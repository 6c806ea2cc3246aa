// How CompactRepairApp runs one operation at a time on a background thread and hears back from it.
#include <QApplication>
#include <QLineEdit>
#include <exception>
#include <thread>

#include "compact/compact_repair_app.h"

namespace tarvenix::compact {

namespace {

QString to_qstring(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

// The operation's view of the window: log lines go to the queue, everything else is posted to the window
// thread. Only the posted calls touch the window, and they run only while it exists.
class WindowSink : public OperationSink {
public:
    WindowSink(CompactRepairApp* app, std::shared_ptr<TaskChannel> channel)
        : app_(app), channel_(std::move(channel)) {}

    void log(const std::string& line, LogLevel level) override { channel_->log_queue.put(level, line); }

    void status(const std::string& status, const std::optional<std::string>& detail) override {
        CompactRepairApp* app = app_;
        const QString status_text = to_qstring(status);
        const std::optional<QString> detail_text = detail ? std::optional(to_qstring(*detail)) : std::nullopt;
        channel_->post([app, status_text, detail_text] { app->set_status(status_text, detail_text); });
    }

    void progress(long long scanned, long long total, const std::filesystem::path& current) override {
        CompactRepairApp* app = app_;
        channel_->post([app, scanned, total, current] { app->show_progress(scanned, total, current); });
    }

    void reset_results() override {
        CompactRepairApp* app = app_;
        channel_->post([app] { app->reset_results(); });
    }

    void results(const std::vector<FileIssue>& issues, long long files_scanned, int repaired) override {
        CompactRepairApp* app = app_;
        channel_->post(
            [app, issues, files_scanned, repaired] { app->handle_results(issues, files_scanned, repaired); });
    }

    bool cancel_requested() const override { return channel_->cancel_requested.load(); }

    // The last step, after the action: the finish step, with the error box of a failed action shown once
    // the window is idle again (so the busy cursor is not left over the box).
    void finish(bool succeeded, bool cancelled, std::optional<std::string> failure) {
        CompactRepairApp* app = app_;
        channel_->post([app, succeeded, cancelled, failure = std::move(failure)] {
            if (failure) {
                app->set_status(QStringLiteral("Task failed"));
            }
            app->finish_task(succeeded, cancelled);
            if (failure) {
                app->prompt_->critical(QString::fromStdString(*failure));
            }
        });
    }

private:
    CompactRepairApp* app_;
    std::shared_ptr<TaskChannel> channel_;
};

namespace {

// The body of an operation's thread; nothing escapes it.
void run_operation(WindowSink sink, const std::function<void(OperationSink&)>& action) noexcept {
    bool succeeded = false;
    bool cancelled = false;
    std::optional<std::string> failure;
    try {
        action(sink);
        succeeded = true;
    } catch (const ScanCancelledError& stop) {
        cancelled = true;
        sink.log(std::string("[i] ") + stop.what(), LogLevel::info);
        sink.status("Task stopped", std::nullopt);
    } catch (const std::exception& error) {
        failure = error.what();
    } catch (...) {
        failure = "unexpected failure";
    }
    try {
        if (failure) {
            sink.log("[-] Eroare: " + *failure, LogLevel::error);
        }
        sink.finish(succeeded, cancelled, std::move(failure));
    } catch (...) {
        // Out of memory while reporting; the window stays busy, nothing more can be done from here.
    }
}

}  // namespace

void CompactRepairApp::run_async(const QString& task_name, Action action) {
    if (busy_) {
        prompt_->information(QStringLiteral("O operatiune este deja in desfasurare."));
        return;
    }
    busy_ = true;
    current_task_ = task_name;
    channel_->cancel_requested = false;
    set_progress(0);
    set_task_state(QStringLiteral("Running"));
    set_status(task_name, QStringLiteral("Preparing task..."));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // Detached: the operation must not keep the program alive once the window is closed.
        std::thread(run_operation, WindowSink(this, channel_), std::move(action)).detach();
    } catch (const std::exception& error) {
        log(QStringLiteral("[-] Eroare: ") + QString::fromUtf8(error.what()));
        set_status(QStringLiteral("Task failed"));
        finish_task(false, false);
        prompt_->critical(QString::fromUtf8(error.what()));
    }
}

void CompactRepairApp::finish_task(bool succeeded, bool cancelled) {
    if (busy_) {
        QApplication::restoreOverrideCursor();
    }
    busy_ = false;
    current_task_.clear();
    if (cancelled) {
        set_task_state(QStringLiteral("Stopped"));
    } else if (succeeded) {
        if (progress_ < 100) {
            set_progress(100);
        }
        set_task_state(QStringLiteral("Healthy"));
    } else {
        set_task_state(QStringLiteral("Attention"));
    }
    emit task_finished();
}

FolderJob CompactRepairApp::folder_job() const {
    return {target_edit_->text().toStdString(), report_edit_->text().toStdString(),
            backup_edit_->text().toStdString(), system_->home_folder()};
}

// The six operations: field values are taken here, on the window thread, before the thread starts.

void CompactRepairApp::system_file_scan() {
    const platform::SystemFacilities* system = system_;
    run_async(QStringLiteral("System File Scan"),
              [system](OperationSink& sink) { run_system_file_scan(sink, *system); });
}

void CompactRepairApp::system_file_repair() {
    const platform::SystemFacilities* system = system_;
    run_async(QStringLiteral("System File Repair"),
              [system](OperationSink& sink) { run_system_file_repair(sink, *system); });
}

void CompactRepairApp::chkdsk_scan() {
    const platform::SystemFacilities* system = system_;
    const std::string drive = drive_edit_->text().toStdString();
    run_async(QStringLiteral("CHKDSK Scan"),
              [system, drive](OperationSink& sink) { run_chkdsk(sink, drive, false, *system); });
}

void CompactRepairApp::chkdsk_repair() {
    const platform::SystemFacilities* system = system_;
    const std::string drive = drive_edit_->text().toStdString();
    run_async(QStringLiteral("CHKDSK Repair"),
              [system, drive](OperationSink& sink) { run_chkdsk(sink, drive, true, *system); });
}

void CompactRepairApp::scan_folder() {
    const FolderJob job = folder_job();
    run_async(QStringLiteral("Folder Scan"), [job](OperationSink& sink) { run_folder_scan(sink, job); });
}

void CompactRepairApp::repair_folder() {
    const FolderJob job = folder_job();
    run_async(QStringLiteral("Folder Repair"), [job](OperationSink& sink) { run_folder_repair(sink, job); });
}

}  // namespace tarvenix::compact
