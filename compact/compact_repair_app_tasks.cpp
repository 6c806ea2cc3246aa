// How CompactRepairApp runs one operation at a time on the shell's Worker and hears back from it.
#include <QApplication>
#include <QLineEdit>
#include <any>
#include <exception>
#include <stdexcept>

#include "app/shell/worker.h"
#include "compact/compact_repair_app.h"

namespace tarvenix::compact {

namespace {

// The operation as the Worker runs it: a failure that is no exception object still gets the window's
// own words.
TaskFunction with_plain_failure(TaskFunction body) {
    // The body moves into the closure, so the returned function owns it and everything it captured
    // for as long as the Worker keeps that function.
    return [body = std::move(body)](TaskContext& task) {
        try {
            body(task);
        } catch (const std::exception&) {
            // A bare throw passes the original exception on, so its type and message are kept.
            throw;
        } catch (...) {
            throw std::runtime_error("unexpected failure");
        }
    };
}

}  // namespace

void CompactRepairApp::run_async(const QString& task_name, TaskFunction body) {
    if (busy_) {
        prompts_->information(QStringLiteral("O operatiune este deja in desfasurare."));
        return;
    }
    busy_ = true;
    current_task_ = task_name;
    stop_requested_ = false;
    failure_.reset();
    set_progress(0);
    set_task_state(QStringLiteral("Running"));
    set_status(task_name, QStringLiteral("Preparing task..."));
    QApplication::setOverrideCursor(Qt::WaitCursor);

    worker_ = new shell::Worker(with_plain_failure(std::move(body)));
    shell::Worker* worker = worker_;
    connect(worker, &shell::Worker::status, this,
            [this](const QString& text, const QString& detail) { set_status(text, detail); });
    connect(worker, &shell::Worker::progress, this,
            [this](int percent, const QString& detail) { show_progress(percent, detail); });
    connect(worker, &shell::Worker::results, this, [this](const std::any& value) {
        if (const auto* found = std::any_cast<ScanResults>(&value)) {
            handle_results(found->take_issues(), found->scanned, static_cast<int>(found->repaired));
        }
    });
    connect(worker, &shell::Worker::error, this, [this](const QString& message) {
        log(QStringLiteral("[-] Eroare: ") + message);
        set_status(QStringLiteral("Task failed"));
        failure_ = message;
    });
    connect(worker, &shell::Worker::completed, this,
            [this](bool succeeded, bool cancelled) { task_completed(succeeded, cancelled); });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void CompactRepairApp::task_completed(bool succeeded, bool cancelled) {
    // The operation's last lines come before anything the window adds now.
    take_worker_lines();
    // The Worker goes away by itself after finished, so the pointer is dropped here before it can
    // dangle.
    worker_ = nullptr;
    if (cancelled) {
        set_status(QStringLiteral("Task stopped"));
    }
    const std::optional<QString> failure = std::exchange(failure_, std::nullopt);
    finish_task(succeeded, cancelled);
    // The error box comes once the window is idle again, so the busy cursor is not left over it.
    if (failure) {
        prompts_->critical(*failure);
    }
}

// Cancelled is tested first and wins over succeeded: a run reported as both ends as Stopped, and
// its progress is not raised to 100.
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
    // Emitted last, when busy_ is already false, so a slot connected to it can start the next
    // operation.
    emit task_finished();
}

FolderJob CompactRepairApp::folder_job() const {
    return {target_edit_->text().toStdString(), report_edit_->text().toStdString(),
            backup_edit_->text().toStdString(), system_->home_folder()};
}

// The six operations: field values are taken here, on the window thread, before the thread starts.

void CompactRepairApp::system_file_scan() {
    // The lambda takes the pointer and not this, so the worker thread never reaches into the
    // window. The object behind it must outlive the run.
    const platform::SystemFacilities* system = system_;
    run_async(QStringLiteral("System File Scan"),
              [system](TaskContext& task) { run_system_file_scan(task, *system); });
}

void CompactRepairApp::system_file_repair() {
    const platform::SystemFacilities* system = system_;
    run_async(QStringLiteral("System File Repair"),
              [system](TaskContext& task) { run_system_file_repair(task, *system); });
}

void CompactRepairApp::chkdsk_scan() {
    const platform::SystemFacilities* system = system_;
    const std::string drive = drive_edit_->text().toStdString();
    run_async(QStringLiteral("CHKDSK Scan"),
              [system, drive](TaskContext& task) { run_chkdsk(task, drive, false, *system); });
}

void CompactRepairApp::chkdsk_repair() {
    const platform::SystemFacilities* system = system_;
    const std::string drive = drive_edit_->text().toStdString();
    run_async(QStringLiteral("CHKDSK Repair"),
              [system, drive](TaskContext& task) { run_chkdsk(task, drive, true, *system); });
}

void CompactRepairApp::scan_folder() {
    // The job holds plain string copies, so edits made during the run do not affect it.
    const FolderJob job = folder_job();
    run_async(QStringLiteral("Folder Scan"), [job](TaskContext& task) { run_folder_scan(task, job); });
}

void CompactRepairApp::repair_folder() {
    const FolderJob job = folder_job();
    run_async(QStringLiteral("Folder Repair"), [job](TaskContext& task) { run_folder_repair(task, job); });
}

}  // namespace tarvenix::compact
