#pragma once

#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "app/shell/widgets.h"

class QLabel;
class QTableWidget;
class QTextEdit;
class QVBoxLayout;
class QWidget;

namespace tarvenix::systools {

inline QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// A stat card whose value is shown as plain text.
shell::Card plain_stat_card(const QString& title, const QString& value, QWidget* parent);

// A label added to `layout`, named `name`, word-wrapped when asked; its text (paths, names, figures from
// the system) is shown as it is, never as markup.
QLabel* add_label(QVBoxLayout* layout, QWidget* owner, const QString& text, const char* name, bool wrap);

// A read-only text box ("detailBox": a console, an event's details) that never reads its text as markup.
QTextEdit* make_console_box(const QString& text, QWidget* parent);

// A list table: whole rows selected, not editable, alternating rows, no row numbers; the columns of
// `stretch_columns` stretch and every other fits its contents.
QTableWidget* make_list_table(const QStringList& headers, const QList<int>& stretch_columns, QWidget* parent);
// Fills a list table with plain-text, non-editable cells, one row per entry, nothing selected.
void fill_list_table(QTableWidget* table, const std::vector<QStringList>& rows);

}  // namespace tarvenix::systools
