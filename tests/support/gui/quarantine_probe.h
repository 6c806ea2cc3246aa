#pragma once

#include <QPushButton>
#include <QTableWidget>
#include <QWidget>

#include "tests/support/gui/results_probe.h"

namespace tarvenix::test {

// The Quarantine tab's widgets as the operator finds them: the table by its object name, the buttons by
// caption. All null while the tab is not built.
struct QuarantineWidgets {
    QTableWidget* table = nullptr;
    QPushButton* btn_refresh = nullptr;
    QPushButton* btn_restore = nullptr;
    QPushButton* btn_delete = nullptr;
    QPushButton* btn_open_folder = nullptr;
};

// The widgets under `tab` (the page's widget() builds it; a page not yet shown holds none).
inline QuarantineWidgets quarantine_widgets(QWidget* tab) {
    QuarantineWidgets w;
    w.table = tab->findChild<QTableWidget*>(QStringLiteral("quarantine_table"));
    if (w.table == nullptr) {
        return w;
    }
    w.btn_refresh = button_captioned(tab, QStringLiteral("Refresh Quarantine List"));
    w.btn_restore = button_captioned(tab, QStringLiteral("Restore Selected"));
    w.btn_delete = button_captioned(tab, QStringLiteral("Delete Permanently"));
    w.btn_open_folder = button_captioned(tab, QStringLiteral("Open Quarantine Folder"));
    return w;
}

}  // namespace tarvenix::test
