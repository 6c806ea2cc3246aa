/*
 * Collects pointers to one page's widgets in a single call, so that a test can read fields and
 * press buttons directly. scan_setup_widgets() fills the struct through two lookups: the local
 * `named` helper for object names, and button_captioned() for captions. The pointers are borrowed
 * from the page's widget tree, so they hold only as long as those widgets live, and a page that is
 * built again needs a fresh call.
 */
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "tests/support/gui/results_probe.h"

namespace tarvenix::test {

// The Scan Setup tab's widgets as the operator finds them: the fields, the "Browse" buttons and the
// workspace buttons by object name, the action buttons (whose object names are their styles) by caption.
struct ScanSetupWidgets {
    QLineEdit* path_edit = nullptr;
    QLineEdit* report_edit = nullptr;
    QLineEdit* backup_edit = nullptr;
    QComboBox* drive_edit = nullptr;
    QLineEdit* vt_key_edit = nullptr;
    QPushButton* btn_browse_folder = nullptr;
    QPushButton* btn_browse_report = nullptr;
    QPushButton* btn_browse_backup = nullptr;
    QPushButton* btn_open_backup = nullptr;
    QPushButton* btn_save_settings = nullptr;
    QPushButton* btn_load_settings = nullptr;
    QCheckBox* save_vt_checkbox = nullptr;
    QPushButton* btn_scan_folder = nullptr;
    QPushButton* btn_repair_folder = nullptr;
    QPushButton* btn_export_csv = nullptr;
    QPushButton* btn_open_report = nullptr;
    QPushButton* btn_system_scan = nullptr;
    QPushButton* btn_system_repair = nullptr;
    QPushButton* btn_disk_scan = nullptr;
    QPushButton* btn_disk_repair = nullptr;
};

// `page` must not be null, because the first lookup already calls into it;
// security_center_widgets() accepts null, this one does not.
inline ScanSetupWidgets scan_setup_widgets(QWidget* page) {
    ScanSetupWidgets s;
    // The widget type is deduced from the field passed in, so a match needs both the class and the
    // object name. A name that belongs to a widget of another class leaves the field null, as does
    // a name that is not found.
    const auto named = [page]<typename T>(T*& out, const char* name) {
        out = page->findChild<T*>(QString::fromLatin1(name));
    };
    named(s.path_edit, "path_edit");
    named(s.report_edit, "report_edit");
    named(s.backup_edit, "backup_edit");
    named(s.drive_edit, "drive_edit");
    named(s.vt_key_edit, "vt_key_edit");
    named(s.btn_browse_folder, "btn_browse_folder");
    named(s.btn_browse_report, "btn_browse_report");
    named(s.btn_browse_backup, "btn_browse_backup");
    named(s.btn_open_backup, "btn_open_backup");
    named(s.btn_save_settings, "btn_save_settings");
    named(s.btn_load_settings, "btn_load_settings");
    named(s.save_vt_checkbox, "save_vt_checkbox");
    // The captions are the lookup keys here, so rewording a button on the page means changing its
    // text here too.
    s.btn_scan_folder = button_captioned(page, QStringLiteral("Scan Folder"));
    s.btn_repair_folder = button_captioned(page, QStringLiteral("Repair Folder"));
    s.btn_export_csv = button_captioned(page, QStringLiteral("Export"));
    s.btn_open_report = button_captioned(page, QStringLiteral("Report"));
    s.btn_system_scan = button_captioned(page, QStringLiteral("System Scan"));
    s.btn_system_repair = button_captioned(page, QStringLiteral("System Repair"));
    s.btn_disk_scan = button_captioned(page, QStringLiteral("CHKDSK Scan"));
    s.btn_disk_repair = button_captioned(page, QStringLiteral("CHKDSK Repair"));
    return s;
}

}  // namespace tarvenix::test
