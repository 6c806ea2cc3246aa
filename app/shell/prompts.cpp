#include "app/shell/prompts.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

#include "app/shell/constants.h"
#include "app/shell/operator_dialogs.h"

namespace tarvenix {

void QtPrompts::information(const QString& text) {
    QMessageBox::information(parent_, APP_TITLE, text);
}

void QtPrompts::warning(const QString& text) {
    QMessageBox::warning(parent_, APP_TITLE, text);
}

void QtPrompts::critical(const QString& text) {
    QMessageBox::critical(parent_, APP_TITLE, text);
}

bool QtPrompts::ask_yes_no(const QString& text) {
    // No is the default button: the questions guard deletions and resets, so Enter must not confirm them.
    return QMessageBox::question(parent_, APP_TITLE, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

QString QtPrompts::choose_save_file(const QString& title, const QString& proposed, const QString& filter) {
    return QFileDialog::getSaveFileName(parent_, title, proposed, filter);
}

QString QtPrompts::choose_open_file(const QString& title, const QString& start, const QString& filter) {
    return QFileDialog::getOpenFileName(parent_, title, start, filter);
}

QString QtPrompts::choose_folder(const QString& title, const QString& start) {
    return QFileDialog::getExistingDirectory(parent_, title, start);
}

void QtPrompts::operation_success(const QString& title, const QString& subtitle, const QStringList& details) {
    run_operation_success_dialog(parent_, title, subtitle, details);
}

void QtPrompts::workspace_notice(const QString& title, const QString& subtitle, const QString& detail) {
    run_workspace_dialog(parent_, title, subtitle, detail);
}

void QtPrompts::run_dialog(QDialog& dialog) {
    dialog.exec();
}

}  // namespace tarvenix
