#pragma once

#include <memory>

#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

namespace tarvenix::security {

// How many items the quarantine confirmation lists before it sums up the rest in one line.
inline constexpr int QUARANTINE_CONFIRM_LISTED_ITEMS = 12;

// The red confirmation before quarantine entries are restored or deleted: a hero with `title` and
// `subtitle`, the first items one per line (then "... and {k} more item(s)"), the confirm button
// ("confirmDanger", accepts) and "Cancel" (rejects, as do Escape and the close button). Built, not shown.
std::unique_ptr<QDialog> build_quarantine_confirm_dialog(QWidget* parent, const QString& title,
                                                         const QString& subtitle, const QStringList& items,
                                                         const QString& confirm_label);

// The text the dialog's list shows for `items`.
QString quarantine_confirm_list_text(const QStringList& items);

QString quarantine_confirm_style_sheet();

}  // namespace tarvenix::security
