#include "systools/ui/memory_optimizer_view.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/shell/guard.h"
#include "app/shell/keyboard_access.h"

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

}  // namespace

MemoryOptimizerView::MemoryOptimizerView(MemoryOptimizerPage& page, Shell& shell, QWidget* parent)
    : QWidget(parent), page_(page) {
    setObjectName(QStringLiteral("memoryOptimizerPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    QFrame* center = make_panel(QStringLiteral("Memory Optimization Center"),
                                QStringLiteral("Professional RAM analysis, process review, and safe "
                                               "working-set optimization."),
                                this);
    auto* cards = new QHBoxLayout();
    cards->setSpacing(10);
    memory_total_card_ = make_stat_card(QStringLiteral("Total RAM"), QStringLiteral("0 GB"), center);
    memory_available_card_ = make_stat_card(QStringLiteral("Available RAM"), QStringLiteral("0 GB"), center);
    memory_pressure_card_ = make_stat_card(QStringLiteral("Memory Pressure"), QStringLiteral("0%"), center);
    memory_total_card_.value->setObjectName(QStringLiteral("memory_total_label"));
    memory_available_card_.value->setObjectName(QStringLiteral("memory_available_label"));
    memory_pressure_card_.value->setObjectName(QStringLiteral("memory_pressure_label"));
    for (const Card& card : {memory_total_card_, memory_available_card_, memory_pressure_card_}) {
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
    MemoryOptimizerPage* controller = &page_;
    Shell* guard_shell = &shell;
    const auto add_button = [&](const char* text, bool primary, std::function<void()> press) {
        auto* button = new QPushButton(QString::fromLatin1(text), actions);
        if (primary) {
            button->setObjectName(QStringLiteral("primary"));
        }
        button->setMinimumHeight(32);
        buttons->addWidget(button);
        connect(button, &QPushButton::clicked, controller,
                [guard_shell, text, press = std::move(press)] { run_guarded(*guard_shell, text, press); });
    };
    add_button("Refresh Memory Analysis", true,
               [controller] { controller->refresh_memory_optimizer(false); });
    add_button("Optimize Application Memory", true,
               [controller] { controller->optimize_application_memory(); });
    // The selection is read as the button is pressed.
    add_button("Trim Selected Process", false,
               [controller, this] { controller->optimize_selected_process(selected_memory_process()); });
    add_button("Open Task Manager", false, [controller] { controller->open_task_manager(); });
    actions->layout()->addItem(buttons);
    layout->addWidget(actions);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    // Neither side can be dragged down to nothing.
    splitter->setChildrenCollapsible(false);
    memory_table_ = new QTableWidget(0, 4, splitter);
    memory_table_->setObjectName(QStringLiteral("memory_table"));
    name_widget(memory_table_, QStringLiteral("Processes"));
    memory_table_->setHorizontalHeaderLabels({QStringLiteral("Process"), QStringLiteral("PID"),
                                              QStringLiteral("Memory MB"), QStringLiteral("Session")});
    memory_table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    memory_table_->setSelectionMode(QAbstractItemView::SingleSelection);
    memory_table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    memory_table_->setAlternatingRowColors(true);
    QHeaderView* header = memory_table_->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < 4; ++column) {
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }

    QFrame* guidance = make_panel(QStringLiteral("Optimization Guidance"),
                                  QStringLiteral("Enterprise-safe recommendations for high memory pressure "
                                                 "situations."),
                                  splitter);
    memory_summary_ = new QTextEdit(guidance);
    memory_summary_->setObjectName(QStringLiteral("detailBox"));
    memory_summary_->setReadOnly(true);
    guidance->layout()->addWidget(memory_summary_);

    splitter->addWidget(memory_table_);
    splitter->addWidget(guidance);
    splitter->setStretchFactor(0, 5);
    splitter->setStretchFactor(1, 3);
    layout->addWidget(splitter, 1);
    apply_common_sizes(this);

    connect(&page_, &MemoryOptimizerPage::memory_changed, this, &MemoryOptimizerView::show_memory);
    show_memory();
}

void MemoryOptimizerView::show_memory() {
    if (!page_.refreshed()) {
        return;
    }
    const PhysicalMemorySnapshot& snapshot = page_.snapshot();
    set_stat(memory_total_card_, gb(snapshot.total));
    set_stat(memory_available_card_, gb(snapshot.available));
    set_stat(memory_pressure_card_, QStringLiteral("%1%").arg(snapshot.load));
    fill_table(page_.processes());
    if (memory_summary_->toPlainText() != page_.summary()) {
        memory_summary_->setPlainText(page_.summary());
    }
}

void MemoryOptimizerView::fill_table(const std::vector<MemoryProcessRecord>& processes) {
    // Cells are rewritten in place and only where their text changed: the current row and the scroll
    // position stay where the operator left them, and the columns sized to their contents are measured
    // again only when something in them changed.
    const int rows = static_cast<int>(processes.size());
    memory_table_->setUpdatesEnabled(false);
    memory_table_->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        const MemoryProcessRecord& record = processes[static_cast<std::size_t>(row)];
        const QString texts[] = {from_utf8(record.name), QString::number(record.pid),
                                 from_utf8(format_memory_mb(record.memory_mb)), from_utf8(record.session)};
        for (int column = 0; column < 4; ++column) {
            QTableWidgetItem* item = memory_table_->item(row, column);
            if (item == nullptr) {
                memory_table_->setItem(row, column, cell(texts[column]));
            } else if (item->text() != texts[column]) {
                item->setText(texts[column]);
            }
        }
    }
    memory_table_->setUpdatesEnabled(true);
}

std::optional<MemoryProcessChoice> MemoryOptimizerView::selected_memory_process() const {
    const int row = memory_table_->currentRow();
    if (row < 0) {
        return std::nullopt;
    }
    const QTableWidgetItem* name = memory_table_->item(row, 0);
    const QTableWidgetItem* pid = memory_table_->item(row, 1);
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

}  // namespace tarvenix::systools
