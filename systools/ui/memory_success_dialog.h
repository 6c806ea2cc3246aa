#pragma once

#include <memory>

#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

namespace tarvenix::systools {

// The dialog that closes the application's own memory trim: a green hero band with `title` and
// `subtitle`, a card with one line per entry of `lines`, and an OK button. Built but not shown, so it can
// be inspected; the page runs it through the prompt object.
std::unique_ptr<QDialog> build_memory_success_dialog(QWidget* parent, const QString& title,
                                                     const QString& subtitle, const QStringList& lines);

QString memory_success_style_sheet();

}  // namespace tarvenix::systools
