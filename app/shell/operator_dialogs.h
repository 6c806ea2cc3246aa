#pragma once

#include <memory>

#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

namespace tarvenix::shell {

// The branded confirmation that closes an operation: a hero block with `title` and `subtitle`, a card
// with one line per entry of `details`, and an OK button. Built but not shown, so it can be inspected.
std::unique_ptr<QDialog> build_operation_success_dialog(QWidget* parent, const QString& title,
                                                        const QString& subtitle, const QStringList& details);
// The confirmation that the workspace settings were saved or loaded; `detail` is shown under
// "Workspace Path".
std::unique_ptr<QDialog> build_workspace_dialog(QWidget* parent, const QString& title,
                                                const QString& subtitle, const QString& detail);

// Build, run modally, discard. They return once the operator has closed the dialog (OK, Escape or the
// window's close button all do the same).
void run_operation_success_dialog(QWidget* parent, const QString& title, const QString& subtitle,
                                  const QStringList& details);
void run_workspace_dialog(QWidget* parent, const QString& title, const QString& subtitle,
                          const QString& detail);

QString operation_success_style_sheet();
QString workspace_style_sheet();

}  // namespace tarvenix::shell
