/*
 * Shows Qt's modal folder and save dialogs and turns their answers into optional paths with the
 * platform's own separators. Cancelling gives no value, so callers never have to test for an empty
 * path.
 */
#include "compact/file_chooser.h"

#include <QDir>
#include <QFileDialog>

namespace tarvenix::compact {

std::optional<QString> DialogFileChooser::choose_folder(const QString& title, const QString& start) {
    const QString chosen = QFileDialog::getExistingDirectory(parent_, title, start);
    // Qt returns an empty string on cancel.
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    return QDir::toNativeSeparators(chosen);
}

std::optional<QString> DialogFileChooser::choose_save_file(const SaveFileRequest& request) {
    // The static helper has no default suffix, so the dialog is set up by hand.
    QFileDialog dialog(parent_, request.title, request.directory);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(request.filters);
    dialog.setDefaultSuffix(request.default_suffix);
    dialog.selectFile(request.proposed_name);
    // The list is tested as well, because constFirst needs at least one entry.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

}  // namespace tarvenix::compact
