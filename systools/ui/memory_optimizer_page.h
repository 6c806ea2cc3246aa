#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>
#include <QWidget>

#include "app/shell/page.h"
#include "app/shell/shell.h"
#include "app/shell/widgets.h"
#include "platform/memory_facility.h"
#include "systools/memory_optimizer.h"

class QPushButton;
class QTableWidget;
class QTextEdit;

namespace tarvenix::systools {

// The "Memory Optimizer" tab: physical memory figures, the 24 processes with the largest working sets,
// a plain assessment, and working-set trims of this application or of the selected process. Everything
// runs on the GUI thread; the memory facility answers without starting any tool, so the two-second
// silent refresh never waits on a child process. Each refresh also sends the load it shows as the shell's
// memory_load_changed, which the frame's "Memory Load" card follows.
class MemoryOptimizerPage : public QWidget, public shell::Page {
    Q_OBJECT

public:
    // Processes shown in the table.
    static constexpr std::size_t TABLE_LIMIT = 24;

    // On this machine's memory facility (the registration list's form).
    explicit MemoryOptimizerPage(shell::Shell& shell, QWidget* parent = nullptr);
    MemoryOptimizerPage(shell::Shell& shell, const platform::MemoryFacility& facility,
                        QWidget* parent = nullptr);

    // Page
    QString id() const override { return QStringLiteral("memory"); }
    QString title() const override { return QStringLiteral("Memory Optimizer"); }
    // Builds the tab's content on the first call; a tick that came before it is caught up at once.
    QWidget* widget() override;
    // The shell's metrics tick, also run once while the window is built. Until the tab's content exists
    // only the memory status is read (for the "Memory Load" card): no process is listed for a tab nobody
    // has opened.
    void metrics_tick() override;

    // Reads the memory status and the process list and rebuilds the cards, the table and the guidance.
    // The selected row keeps its position, not its process. Not silent: also sets the status line.
    // Builds the content first when the tab was never shown.
    void refresh_memory_optimizer(bool silent = false);
    void optimize_application_memory();
    void optimize_selected_process();
    void open_task_manager();
    // (name, pid) of the selected row, or nothing.
    std::optional<std::pair<QString, std::uint32_t>> selected_memory_process() const;
    void show_memory_success_dialog(const QString& title, const QString& subtitle, const QStringList& lines);

    // The load shown by the last refresh (or read by the last tick before the content was built).
    int last_memory_load() const { return last_load_; }

    // The widgets below exist once widget() built the content (null before).

    shell::Card memory_total_card;      // "Total RAM"
    shell::Card memory_available_card;  // "Available RAM"
    shell::Card memory_pressure_card;   // "Memory Pressure"
    QPushButton* btn_refresh_memory = nullptr;
    QPushButton* btn_optimize_memory = nullptr;
    QPushButton* btn_trim_process = nullptr;
    QPushButton* btn_open_task_manager = nullptr;
    QTableWidget* memory_table = nullptr;
    QTextEdit* memory_summary = nullptr;  // the guidance box, "detailBox"

private:
    void build();
    void connect_buttons();
    void guarded(const char* where, const std::function<void()>& body);
    void fill_table(const std::vector<MemoryProcessRecord>& processes);

    shell::Shell& shell_;
    const platform::MemoryFacility& facility_;
    int last_load_ = 0;
    bool built_ = false;
    // A tick came while the content was not built: the first build refreshes it.
    bool refresh_due_ = false;
};

}  // namespace tarvenix::systools
