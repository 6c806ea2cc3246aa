/*
 * Holds the texts the pages share and passes each setter through one compare, store and signal
 * helper, while the quarantine path is worked out from the backup folder on request.
 */
#include "app/shell/workspace.h"

#include <QDir>

#include "app/shell/constants.h"
#include "app/shell/paths.h"

namespace tarvenix::shell {

namespace {

// Stores `value` and sends `changed` only when it differs, so a field echoing the model's own change back
// does not loop.
template <class T, class Signal>
void update(Workspace* model, T& slot, const T& value, Signal changed) {
    if (slot == value) {
        return;
    }
    // Stored before the signal goes out, so a directly connected slot that reads the model gets
    // the new value, and one that sets the same value again stops at the compare above.
    slot = value;
    emit(model->*changed)(value);
}

}  // namespace

// The start values go straight into the fields and send no signal, so a page has to read the
// getters once before it follows changes.
Workspace::Workspace(const QString& vt_api_key)
    : target_folder_(QDir::toNativeSeparators(home_path())),
      report_file_(path_to_qstring(USER_DATA_DIR() / "tarvex_report.txt")),
      backup_folder_(path_to_qstring(USER_DATA_DIR() / "tarvex_backups")),
      vt_api_key_(vt_api_key) {}

void Workspace::set_target_folder(const QString& value) {
    update(this, target_folder_, value, &Workspace::target_folder_changed);
}

void Workspace::set_report_file(const QString& value) {
    update(this, report_file_, value, &Workspace::report_file_changed);
}

void Workspace::set_backup_folder(const QString& value) {
    update(this, backup_folder_, value, &Workspace::backup_folder_changed);
}

void Workspace::set_drive(const QString& value) {
    update(this, drive_, value, &Workspace::drive_changed);
}

void Workspace::set_vt_api_key(const QString& value) {
    update(this, vt_api_key_, value, &Workspace::vt_api_key_changed);
}

void Workspace::set_include_vt_key(bool value) {
    update(this, include_vt_key_, value, &Workspace::include_vt_key_changed);
}

std::filesystem::path Workspace::quarantine_dir() const {
    // A text of nothing but spaces counts as blank too; callers need to check for the empty path.
    if (backup_folder_.trimmed().isEmpty()) {
        return {};
    }
    return expand_user_path(backup_folder_) / "quarantine";
}

// Sends no signal, so views must read the pair themselves; both stay unset until the first call.
void Workspace::note_folder_task(const std::filesystem::path& root, const std::filesystem::path& report) {
    last_scan_root_ = root;
    last_report_path_ = report;
}

}  // namespace tarvenix::shell
