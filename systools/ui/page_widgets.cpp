#include "systools/ui/page_widgets.h"

#include <QHeaderView>
#include <QLabel>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace tarvenix::systools {

shell::Card plain_stat_card(const QString& title, const QString& value, QWidget* parent) {
    shell::Card card = shell::make_stat_card(title, value, parent);
    card.value->setTextFormat(Qt::PlainText);
    return card;
}

QLabel* add_label(QVBoxLayout* layout, QWidget* owner, const QString& text, const char* name, bool wrap) {
    auto* label = new QLabel(text, owner);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(wrap);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    return label;
}

QTextEdit* make_console_box(const QString& text, QWidget* parent) {
    auto* box = new QTextEdit(parent);
    box->setObjectName(QStringLiteral("detailBox"));
    box->setReadOnly(true);
    box->setAcceptRichText(false);
    box->setPlainText(text);
    return box;
}

QTableWidget* make_list_table(const QStringList& headers, const QList<int>& stretch_columns,
                              QWidget* parent) {
    auto* table = new QTableWidget(0, static_cast<int>(headers.size()), parent);
    table->setHorizontalHeaderLabels(headers);
    QHeaderView* header = table->horizontalHeader();
    for (int column = 0; column < headers.size(); ++column) {
        header->setSectionResizeMode(
            column, stretch_columns.contains(column) ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    }
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setAlternatingRowColors(true);
    table->verticalHeader()->setVisible(false);
    // Rows keep their common height: long commands and key paths are cut with "...", never wrapped.
    table->setWordWrap(false);
    return table;
}

void fill_list_table(QTableWidget* table, const std::vector<QStringList>& rows) {
    const QSignalBlocker quiet(table);
    table->clearContents();
    table->setRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        const QStringList& cells = rows[static_cast<std::size_t>(row)];
        for (int column = 0; column < cells.size(); ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            table->setItem(row, column, item);
        }
    }
    table->setCurrentCell(-1, -1);
}

}  // namespace tarvenix::systools
