/*
 * Measures physical memory, lists processes and trims working sets, all through one memory
 * facility. refresh_memory_optimizer() is the centre: it replaces the stored snapshot, process
 * list and summary, then announces them to the view and the load to the news. Until the view is
 * built, ticks read and publish the load alone and note that a full refresh is due. The trim
 * operations refresh silently after a success, so that their own status message stays in place.
 */
#include "systools/ui/memory_optimizer_page.h"

#include <QDialog>

#include "platform/process.h"
#include "systools/memory_summary.h"
#include "systools/ui/memory_optimizer_view.h"
#include "systools/ui/memory_success_dialog.h"

namespace tarvenix::systools {

namespace {

// The length is passed along, so a text is not cut short at a null character inside it.
QString from_utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString process_label(const QString& name, std::uint32_t pid) {
    return QStringLiteral("%1 (PID %2)").arg(name).arg(pid);
}

}  // namespace

// Uses the system's memory facility; the constructor below takes one from its caller instead, and
// every reading and trim of the page goes through it.
MemoryOptimizerPage::MemoryOptimizerPage(shell::Shell& shell, SystoolsNews& news, QObject* parent)
    : MemoryOptimizerPage(shell, news, platform::memory_facility(), parent) {}

MemoryOptimizerPage::MemoryOptimizerPage(shell::Shell& shell, SystoolsNews& news,
                                         const platform::MemoryFacility& facility, QObject* parent)
    : QObject(parent), shell_(shell), news_(news), facility_(facility) {
    setObjectName(QStringLiteral("memoryOptimizer"));
}

MemoryOptimizerPage::~MemoryOptimizerPage() {
    // A view the window never took into a tab has no parent to end it.
    if (view_ && view_->parent() == nullptr) {
        // A view that has a parent is left to that parent, which deletes its children itself.
        delete view_.data();
    }
}

// Builds the view on the first call. The refresh comes after view_ is set, so memory_changed is
// sent when there is a view to receive it; without an earlier tick nothing is read here.
QWidget* MemoryOptimizerPage::widget() {
    if (!view_) {
        view_ = new MemoryOptimizerView(*this, shell_);
        if (refresh_due_) {
            refresh_memory_optimizer(true);
        }
    }
    return view_;
}

// Runs silently with or without a view, since a periodic tick must not replace the status left by
// the operator's last action.
void MemoryOptimizerPage::metrics_tick() {
    if (view_) {
        refresh_memory_optimizer(true);
        return;
    }
    // One status read, no process listing: the card still shows the load from the first tick.
    refresh_due_ = true;
    last_load_ = physical_memory_snapshot(facility_).load;
    news_.memory_load_changed.publish(last_load_);
}

// Reads everything anew. `silent` holds back only the status message; the signal and the published
// load go out either way.
void MemoryOptimizerPage::refresh_memory_optimizer(bool silent) {
    snapshot_ = physical_memory_snapshot(facility_);
    // The list is limited to TABLE_LIMIT, and the summary is made from this same list and
    // snapshot, so table and summary agree.
    processes_ = list_memory_processes(TABLE_LIMIT, facility_);
    summary_ = from_utf8(memory_summary_text(snapshot_, processes_));
    refreshed_ = true;
    // Sent only after all the fields above are filled, so a receiver that reads the page finds one
    // consistent set.
    emit memory_changed();

    last_load_ = snapshot_.load;
    news_.memory_load_changed.publish(snapshot_.load);
    if (!silent) {
        shell_.set_status(QStringLiteral("Memory optimizer ready"),
                          QStringLiteral("Live RAM analysis and process memory table were refreshed"));
    }
}

void MemoryOptimizerPage::optimize_application_memory() {
    // Has to be read before the trim, as the dialog's lines are made from one reading on each side
    // of it.
    const PhysicalMemorySnapshot before = physical_memory_snapshot(facility_);
    // Both other outcomes, failed and not supported, end in the same warning, with no log entry,
    // status or refresh.
    if (trim_process_working_set(facility_.current_pid(), facility_) != platform::TrimOutcome::trimmed) {
        shell_.prompts().warning(QStringLiteral("The application memory working set could not be trimmed."));
        return;
    }
    shell_.log(QStringLiteral("[+] Application memory working set was trimmed successfully."));
    shell_.set_status(QStringLiteral("Application memory optimized"),
                      QStringLiteral("Tarvenix reduced its working set successfully"));
    // Silent, because a normal refresh would replace the status set just above.
    refresh_memory_optimizer(true);
    const PhysicalMemorySnapshot after = physical_memory_snapshot(facility_);
    QStringList lines;
    for (const auto& line : application_trim_lines(before, after)) {
        lines << from_utf8(line);
    }
    show_memory_success_dialog(
        QStringLiteral("Application Memory Optimized"),
        QStringLiteral("Tarvenix completed a safe working-set trim for the current application session."),
        lines);
}

// Trims another process only after a choice and a confirmed question. Only a successful trim
// refreshes the page; the other outcomes warn and leave the shown figures alone. A new TrimOutcome
// value needs its own case here, or the operation would end without a message.
void MemoryOptimizerPage::optimize_selected_process(const std::optional<MemoryProcessChoice>& selected) {
    if (!selected) {
        shell_.prompts().information(QStringLiteral("Select a process in Memory Optimizer first."));
        return;
    }
    const auto& [name, pid] = *selected;
    if (!shell_.prompts().ask_yes_no(from_utf8(process_trim_question(name.toStdString(), pid)))) {
        return;
    }
    switch (trim_process_working_set(pid, facility_)) {
        case platform::TrimOutcome::trimmed:
            shell_.log(
                QStringLiteral("[+] Working set trimmed for process: %1").arg(process_label(name, pid)));
            shell_.set_status(QStringLiteral("Process memory trimmed"),
                              QStringLiteral("%1 was trimmed successfully").arg(process_label(name, pid)));
            refresh_memory_optimizer(true);
            return;
        case platform::TrimOutcome::not_supported:
            shell_.prompts().warning(
                QStringLiteral("Trimming another process's working set is not available on this system."));
            return;
        case platform::TrimOutcome::failed:
            shell_.prompts().warning(QStringLiteral(
                "The selected process could not be trimmed. It may require higher privileges or "
                "may not allow working-set changes."));
            return;
    }
}

// A failed start returns before the status is set, so "opened" is reported only when the start
// raised no error.
void MemoryOptimizerPage::open_task_manager() {
    try {
        platform::start_detached({"taskmgr.exe"});
    } catch (const platform::ProcessStartError& failure) {
        shell_.prompts().warning(QStringLiteral("Task Manager could not be opened.\n\n") +
                                 QString::fromUtf8(failure.what()));
        return;
    }
    shell_.set_status(QStringLiteral("Task Manager opened"),
                      QStringLiteral("Use Windows Task Manager for deeper performance inspection"));
}

void MemoryOptimizerPage::show_memory_success_dialog(const QString& title, const QString& subtitle,
                                                     const QStringList& lines) {
    // The operation can be called before the view is built; the main window is then the dialog's
    // parent.
    QWidget* parent = view_ ? view_->window() : shell_.window_widget();
    auto dialog = build_memory_success_dialog(parent, title, subtitle, lines);
    shell_.prompts().run_dialog(*dialog);
}

}  // namespace tarvenix::systools
