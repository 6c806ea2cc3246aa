#pragma once

#include <optional>

#include <QWidget>

#include "app/shell/widgets.h"
#include "systools/ui/memory_optimizer_page.h"

class QTableWidget;
class QTextEdit;

namespace tarvenix::systools {

// The widgets of the "Memory Optimizer" tab, built on its first show: the cards, the process table and
// the guidance box show what the page's last refresh read, and each button's press goes to the page.
// Tests find the widgets by their object names ("memory_table", "detailBox", "memory_total_label",
// "memory_available_label", "memory_pressure_label") and the buttons by their texts.
class MemoryOptimizerView : public QWidget {
    Q_OBJECT

public:
    MemoryOptimizerView(MemoryOptimizerPage& page, shell::Shell& shell, QWidget* parent = nullptr);

    // (name, pid) of the selected row, or nothing.
    std::optional<MemoryProcessChoice> selected_memory_process() const;

private:
    void show_memory();
    void fill_table(const std::vector<MemoryProcessRecord>& processes);

    MemoryOptimizerPage& page_;
    shell::Card memory_total_card_;      // "Total RAM"
    shell::Card memory_available_card_;  // "Available RAM"
    shell::Card memory_pressure_card_;   // "Memory Pressure"
    QTableWidget* memory_table_ = nullptr;
    QTextEdit* memory_summary_ = nullptr;  // the guidance box, "detailBox"
};

}  // namespace tarvenix::systools
