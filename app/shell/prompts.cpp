/*
 * Puts message boxes, file choosers and operator dialogs behind one interface, which QtPrompts
 * answers with real Qt dialogs. Those run with exec() hold the caller until the operator answers,
 * while show_alert() shows its dialog and returns at once. alerts_ keeps a guarded pointer per
 * kind, written by show_alert() and read by open_alert(), so an alert that was closed and deleted
 * reads as absent.
 */
#include "app/shell/prompts.h"

#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

#include "app/shell/constants.h"
#include "app/shell/operator_dialogs.h"

namespace tarvenix::shell {

std::unique_ptr<QMessageBox> build_message_box(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                               QMessageBox::StandardButtons buttons,
                                               QMessageBox::StandardButton default_button) {
    auto box = std::make_unique<QMessageBox>(icon, APP_TITLE, text, buttons, parent);
    // Messages carry paths, detection names and service text: a "<b>" in them is shown as typed.
    box->setTextFormat(Qt::PlainText);
    // NoButton leaves the choice of default to QMessageBox.
    if (default_button != QMessageBox::NoButton) {
        box->setDefaultButton(default_button);
    }
    return box;
}

QString Prompts::choose_save_file_as(const SaveFileRequest& request) {
    // A directory "/out" with the name "a.csv" proposes "/out/a.csv"; without a name the chooser
    // gets the directory alone.
    const QString proposed = request.proposed_name.isEmpty()
                                 ? request.directory
                                 : QDir(request.directory).filePath(request.proposed_name);
    return choose_save_file(request.title, proposed, request.filters.join(QStringLiteral(";;")));
}

void QtPrompts::information(const QString& text) {
    build_message_box(parent_, QMessageBox::Information, text)->exec();
}

void QtPrompts::warning(const QString& text) {
    build_message_box(parent_, QMessageBox::Warning, text)->exec();
}

void QtPrompts::critical(const QString& text) {
    build_message_box(parent_, QMessageBox::Critical, text)->exec();
}

// Dismissing the box with Escape also counts as a no, since only Yes compares equal.
bool QtPrompts::ask_yes_no(const QString& text) {
    // No is the default button: the questions guard deletions and resets, so Enter must not confirm them.
    return build_message_box(parent_, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No,
                             QMessageBox::No)
               ->exec() == QMessageBox::Yes;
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

QString QtPrompts::choose_save_file_as(const SaveFileRequest& request) {
    // The static helper has no default suffix, so the dialog is set up by hand.
    QFileDialog dialog(parent_, request.title, request.directory);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(request.filters);
    dialog.setDefaultSuffix(request.default_suffix);
    dialog.selectFile(request.proposed_name);
    // constFirst() needs a non-empty list, so an accepted dialog without a selection is answered
    // like a cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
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

// Takes over `dialog`, which must not be null: it is dereferenced without a check.
void Prompts::show_alert(const QString& kind, std::unique_ptr<QDialog> dialog) {
    // The comparison keeps a dialog that is passed in again from being closed just before it is
    // shown.
    if (QDialog* open = open_alert(kind); open != nullptr && open != dialog.get()) {
        open->close();
    }
    // From here no smart pointer owns the dialog; WA_DeleteOnClose frees it when it closes, and
    // the QPointer in alerts_ then turns null by itself.
    QDialog* shown = dialog.release();
    shown->setAttribute(Qt::WA_DeleteOnClose);
    shown->setModal(false);
    shown->setWindowModality(Qt::NonModal);
    // Replaces any earlier entry of this kind. Entries are not erased when an alert closes, which
    // is why open_alert() checks more than the key.
    alerts_[kind] = shown;
    shown->show();
    shown->raise();
}

QDialog* Prompts::open_alert(const QString& kind) const {
    const auto found = alerts_.find(kind);
    // Three cases count as not open: a kind never shown, a dialog already deleted, and one closed
    // but still waiting for its deferred deletion, which only the visibility check catches.
    if (found == alerts_.end() || found->second.isNull() || !found->second->isVisible()) {
        return nullptr;
    }
    return found->second.data();
}

}  // namespace tarvenix::shell
