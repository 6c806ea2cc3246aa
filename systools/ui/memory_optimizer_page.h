#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "app/shell/page.h"
#include "app/shell/shell.h"
#include "platform/memory_facility.h"
#include "systools/memory_optimizer.h"
#include "systools/systools_news.h"

namespace tarvenix::systools {

class MemoryOptimizerView;

// A process of the table: its name and id.
using MemoryProcessChoice = std::pair<QString, std::uint32_t>;

// The "Memory Optimizer" tab's state and its tools: physical memory figures, the 24 processes with the
// largest working sets, a plain assessment, and working-set trims of this application or of the selected
// process. Everything runs on the GUI thread; the memory facility answers without starting any tool, so
// the two-second silent refresh never waits on a child process. Each refresh also sends the load it
// shows as `SystoolsNews::memory_load_changed`, which the frame's "Memory Load" card follows. The view (built
// on the tab's first show) shows what the last refresh read.
class MemoryOptimizerPage : public QObject, public shell::Page {
    Q_OBJECT

public:
    // Processes shown in the table.
    static constexpr std::size_t TABLE_LIMIT = 24;

    // On this machine's memory facility (the registration list's form).
    MemoryOptimizerPage(shell::Shell& shell, SystoolsNews& news, QObject* parent = nullptr);
    MemoryOptimizerPage(shell::Shell& shell, SystoolsNews& news, const platform::MemoryFacility& facility,
                        QObject* parent = nullptr);
    ~MemoryOptimizerPage() override;

    // Page
    QString id() const override { return QStringLiteral("memory"); }
    QString title() const override { return QStringLiteral("Memory Optimizer"); }
    // Builds the view on the first call; a tick that came before it is caught up at once.
    QWidget* widget() override;
    // The shell's metrics tick, also run once while the window is built. Until the view exists only the
    // memory status is read (for the "Memory Load" card): no process is listed for a tab nobody has
    // opened.
    void metrics_tick() override;

    // Reads the memory status and the process list, and the view rebuilds the cards, the table and the
    // guidance; the selected row keeps its position, not its process. Not silent: also sets the status
    // line.
    void refresh_memory_optimizer(bool silent = false);
    void optimize_application_memory();
    // Trims `selected` (the view's selected row), after asking; nothing selected is said so.
    void optimize_selected_process(const std::optional<MemoryProcessChoice>& selected);
    void open_task_manager();
    void show_memory_success_dialog(const QString& title, const QString& subtitle, const QStringList& lines);

    // The load shown by the last refresh (or read by the last tick before the view was built).
    int last_memory_load() const { return last_load_; }
    // What the last refresh read (nothing before the first).
    bool refreshed() const { return refreshed_; }
    const PhysicalMemorySnapshot& snapshot() const { return snapshot_; }
    const std::vector<MemoryProcessRecord>& processes() const { return processes_; }
    const QString& summary() const { return summary_; }

signals:
    void memory_changed();

private:
    shell::Shell& shell_;
    SystoolsNews& news_;
    const platform::MemoryFacility& facility_;
    int last_load_ = 0;
    bool refreshed_ = false;
    PhysicalMemorySnapshot snapshot_{};
    std::vector<MemoryProcessRecord> processes_;
    QString summary_;
    // A tick came while the view was not built: the first build refreshes it.
    bool refresh_due_ = false;
    QPointer<MemoryOptimizerView> view_;
};

}  // namespace tarvenix::systools
