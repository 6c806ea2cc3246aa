#include "systools/ui/memory_optimizer_page.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/shell/guard.h"
#include "platform/process.h"
#include "systools/memory_summary.h"
#include "systools/ui/memory_success_dialog.h"

namespace tarvenix::systools {

using namespace tarvenix::shell;

namespace {

QString from_utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString gb(std::uint64_t bytes) {
    return from_utf8(format_bytes_gb(static_cast<std::int64_t>(bytes)));
}

QTableWidgetItem* cell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

QString process_label(const QString& name, std::uint32_t pid) {
    return QStringLiteral("%1 (PID %2)").arg(name).arg(pid);
}

}  // namespace

MemoryOptimizerPage::MemoryOptimizerPage(Shell& shell, QWidget* parent)
    : MemoryOptimizerPage(shell, platform::memory_facility(), parent) {}

MemoryOptimizerPage::MemoryOptimizerPage(Shell& shell, const platform::MemoryFacility& facility,
                                         QWidget* parent)
    : QWidget(parent), shell_(shell), facility_(facility) {
    setObjectName(QStringLiteral("memoryOptimizerPage"));
}

QWidget* MemoryOptimizerPage::widget() {
    if (!built_) {
        built_ = true;
        build();
        connect_buttons();
        if (refresh_due_) {
            refresh_memory_optimizer(true);
        }
    }
    return this;
}

void MemoryOptimizerPage::metrics_tick() {
    if (built_) {
        refresh_memory_optimizer(true);
        return;
    }
    // One status read, no process listing: the card still shows the load from the first tick.
    refresh_due_ = true;
    last_load_ = physical_memory_snapshot(facility_).load;
    emit shell_.shell_signals().memory_load_changed(last_load_);
}

void MemoryOptimizerPage::build() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    QFrame* center = make_panel(QStringLiteral("Memory Optimization Center"),
                                QStringLiteral("Professional RAM analysis, process review, and safe "
                                               "working-set optimization."),
                                this);
    auto* cards = new QHBoxLayout();
    cards->setSpacing(10);
    memory_total_card = make_stat_card(QStringLiteral("Total RAM"), QStringLiteral("0 GB"), center);
    memory_available_card = make_stat_card(QStringLiteral("Available RAM"), QStringLiteral("0 GB"), center);
    memory_pressure_card = make_stat_card(QStringLiteral("Memory Pressure"), QStringLiteral("0%"), center);
    for (const Card& card : {memory_total_card, memory_available_card, memory_pressure_card}) {
        cards->addWidget(card.frame, 1);
    }
    center->layout()->addItem(cards);
    layout->addWidget(center);

    QFrame* actions = make_panel(QStringLiteral("Optimization Actions"),
                                 QStringLiteral("Use safe memory trimming and refresh tools designed for "
                                                "Windows operators."),
                                 this);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(10);
    btn_refresh_memory = new QPushButton(QStringLiteral("Refresh Memory Analysis"), actions);
    btn_refresh_memory->setObjectName(QStringLiteral("primary"));
    btn_optimize_memory = new QPushButton(QStringLiteral("Optimize Application Memory"), actions);
    btn_optimize_memory->setObjectName(QStringLiteral("primary"));
    btn_trim_process = new QPushButton(QStringLiteral("Trim Selected Process"), actions);
    btn_open_task_manager = new QPushButton(QStringLiteral("Open Task Manager"), actions);
    for (QPushButton* button :
         {btn_refresh_memory, btn_optimize_memory, btn_trim_process, btn_open_task_manager}) {
        button->setMinimumHeight(32);
        buttons->addWidget(button);
    }
    actions->layout()->addItem(buttons);
    layout->addWidget(actions);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    memory_table = new QTableWidget(0, 4, splitter);
    memory_table->setObjectName(QStringLiteral("memory_table"));
    memory_table->setHorizontalHeaderLabels({QStringLiteral("Process"), QStringLiteral("PID"),
                                             QStringLiteral("Memory MB"), QStringLiteral("Session")});
    memory_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    memory_table->setSelectionMode(QAbstractItemView::SingleSelection);
    memory_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    memory_table->setAlternatingRowColors(true);
    QHeaderView* header = memory_table->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < 4; ++column) {
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }

    QFrame* guidance = make_panel(QStringLiteral("Optimization Guidance"),
                                  QStringLiteral("Enterprise-safe recommendations for high memory pressure "
                                                 "situations."),
                                  splitter);
    memory_summary = new QTextEdit(guidance);
    memory_summary->setObjectName(QStringLiteral("detailBox"));
    memory_summary->setReadOnly(true);
    guidance->layout()->addWidget(memory_summary);

    splitter->addWidget(memory_table);
    splitter->addWidget(guidance);
    splitter->setStretchFactor(0, 5);
    splitter->setStretchFactor(1, 3);
    layout->addWidget(splitter, 1);
    apply_common_sizes(this);
}

void MemoryOptimizerPage::guarded(const char* where, const std::function<void()>& body) {
    run_guarded(where, body, [this](const QString& message) { shell_.log(message); });
}

void MemoryOptimizerPage::connect_buttons() {
    connect(btn_refresh_memory, &QPushButton::clicked, this,
            [this] { guarded("Refresh Memory Analysis", [this] { refresh_memory_optimizer(false); }); });
    connect(btn_optimize_memory, &QPushButton::clicked, this,
            [this] { guarded("Optimize Application Memory", [this] { optimize_application_memory(); }); });
    connect(btn_trim_process, &QPushButton::clicked, this,
            [this] { guarded("Trim Selected Process", [this] { optimize_selected_process(); }); });
    connect(btn_open_task_manager, &QPushButton::clicked, this,
            [this] { guarded("Open Task Manager", [this] { open_task_manager(); }); });
}

void MemoryOptimizerPage::refresh_memory_optimizer(bool silent) {
    widget();
    const PhysicalMemorySnapshot snapshot = physical_memory_snapshot(facility_);
    set_stat(memory_total_card, gb(snapshot.total));
    set_stat(memory_available_card, gb(snapshot.available));
    set_stat(memory_pressure_card, QStringLiteral("%1%").arg(snapshot.load));

    const auto processes = list_memory_processes(TABLE_LIMIT, facility_);
    fill_table(processes);
    const QString summary = from_utf8(memory_summary_text(snapshot, processes));
    if (memory_summary->toPlainText() != summary) {
        memory_summary->setPlainText(summary);
    }

    last_load_ = snapshot.load;
    emit shell_.shell_signals().memory_load_changed(snapshot.load);
    if (!silent) {
        shell_.set_status(QStringLiteral("Memory optimizer ready"),
                          QStringLiteral("Live RAM analysis and process memory table were refreshed"));
    }
}

void MemoryOptimizerPage::fill_table(const std::vector<MemoryProcessRecord>& processes) {
    // Cells are rewritten in place and only where their text changed: the current row and the scroll
    // position stay where the operator left them, and the columns sized to their contents are measured
    // again only when something in them changed.
    const int rows = static_cast<int>(processes.size());
    memory_table->setUpdatesEnabled(false);
    memory_table->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        const MemoryProcessRecord& record = processes[static_cast<std::size_t>(row)];
        const QString texts[] = {from_utf8(record.name), QString::number(record.pid),
                                 from_utf8(format_memory_mb(record.memory_mb)), from_utf8(record.session)};
        for (int column = 0; column < 4; ++column) {
            QTableWidgetItem* item = memory_table->item(row, column);
            if (item == nullptr) {
                memory_table->setItem(row, column, cell(texts[column]));
            } else if (item->text() != texts[column]) {
                item->setText(texts[column]);
            }
        }
    }
    memory_table->setUpdatesEnabled(true);
}

std::optional<std::pair<QString, std::uint32_t>> MemoryOptimizerPage::selected_memory_process() const {
    if (memory_table == nullptr) {
        return std::nullopt;
    }
    const int row = memory_table->currentRow();
    if (row < 0) {
        return std::nullopt;
    }
    const QTableWidgetItem* name = memory_table->item(row, 0);
    const QTableWidgetItem* pid = memory_table->item(row, 1);
    if (name == nullptr || pid == nullptr) {
        return std::nullopt;
    }
    bool whole = false;
    const uint value = pid->text().trimmed().toUInt(&whole);
    if (!whole) {
        return std::nullopt;
    }
    return std::make_pair(name->text(), static_cast<std::uint32_t>(value));
}

void MemoryOptimizerPage::optimize_application_memory() {
    widget();
    const PhysicalMemorySnapshot before = physical_memory_snapshot(facility_);
    if (trim_process_working_set(facility_.current_pid(), facility_) != platform::TrimOutcome::trimmed) {
        shell_.prompts().warning(QStringLiteral("The application memory working set could not be trimmed."));
        return;
    }
    shell_.log(QStringLiteral("[+] Application memory working set was trimmed successfully."));
    shell_.set_status(QStringLiteral("Application memory optimized"),
                      QStringLiteral("Tarvenix reduced its working set successfully"));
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

void MemoryOptimizerPage::optimize_selected_process() {
    widget();
    const auto selected = selected_memory_process();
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
    auto dialog = build_memory_success_dialog(window(), title, subtitle, lines);
    shell_.prompts().run_dialog(*dialog);
}

}  // namespace tarvenix::systools
