#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>

#include "app/shell/widgets.h"
#include "tests/support/gui/live_network_probe.h"
#include "tests/support/gui/results_probe.h"

namespace tarvenix::test {

// The Security Center tab's widgets as the operator finds them: the sub-tabs, fields, slot and table by
// object name, the badge by its style, the buttons by caption, the cards by caption, the overview box by its
// style in the Overview sub-tab and the detections counter beside the Threats buttons. All null while the
// view is not built.
struct SecurityCenterWidgets {
    QTabWidget* security_tabs = nullptr;  // "Scan", "Overview", "Threats"
    QScrollArea* scan_scroll = nullptr;
    QLabel* live_protection_badge = nullptr;
    QLineEdit* vt_file_edit = nullptr;
    QPushButton* btn_pick_vt_file = nullptr;
    QPushButton* btn_pick_vt_folder = nullptr;
    QPushButton* btn_run_vt_scan = nullptr;
    QPushButton* btn_stop_vt_scan = nullptr;
    QVBoxLayout* live_panel_slot = nullptr;
    QWidget* overview_tab = nullptr;
    QWidget* threats_tab = nullptr;
    shell::Card dangerous_card;
    shell::Card suspicious_card;
    shell::Card quarantined_card;
    QTextEdit* antivirus_overview_box = nullptr;
    QPushButton* btn_open_threat = nullptr;
    QPushButton* btn_quarantine_threat = nullptr;
    QPushButton* btn_delete_threat = nullptr;
    QPushButton* btn_open_vt_report = nullptr;
    QLabel* detections_counter = nullptr;
    QTableWidget* antivirus_threats_table = nullptr;
};

// The widgets of the Security Center view `view` (the page's widget(), or null).
inline SecurityCenterWidgets security_center_widgets(QWidget* view) {
    SecurityCenterWidgets w;
    if (view == nullptr) {
        return w;
    }
    w.security_tabs = view->findChild<QTabWidget*>(QStringLiteral("securityTabs"));
    w.scan_scroll = view->findChild<QScrollArea*>(QStringLiteral("securityScanScroll"));
    w.live_protection_badge = view->findChild<QLabel*>(QStringLiteral("chip"));
    w.vt_file_edit = view->findChild<QLineEdit*>(QStringLiteral("vt_file_edit"));
    w.btn_pick_vt_file = button_captioned(view, QStringLiteral("Select File"));
    w.btn_pick_vt_folder = button_captioned(view, QStringLiteral("Select Folder"));
    w.btn_run_vt_scan = button_captioned(view, QStringLiteral("Run Antivirus Scan"));
    w.btn_stop_vt_scan = button_captioned(view, QStringLiteral("Stop Antivirus Scan"));
    if (auto* slot = view->findChild<QWidget*>(QStringLiteral("livePanelSlot"))) {
        w.live_panel_slot = qobject_cast<QVBoxLayout*>(slot->layout());
    }
    w.overview_tab = view->findChild<QWidget*>(QStringLiteral("securityOverviewTab"));
    w.threats_tab = view->findChild<QWidget*>(QStringLiteral("securityThreatsTab"));
    w.dangerous_card = stat_card_captioned(view, QStringLiteral("Dangerous"));
    w.suspicious_card = stat_card_captioned(view, QStringLiteral("Suspicious"));
    w.quarantined_card = stat_card_captioned(view, QStringLiteral("Quarantined"));
    if (w.overview_tab != nullptr) {
        w.antivirus_overview_box = w.overview_tab->findChild<QTextEdit*>(QStringLiteral("detailBox"));
    }
    w.btn_open_threat = button_captioned(view, QStringLiteral("Open Selected Threat"));
    w.btn_quarantine_threat = button_captioned(view, QStringLiteral("Quarantine Selected Threat"));
    w.btn_delete_threat = button_captioned(view, QStringLiteral("Delete Selected Threat"));
    w.btn_open_vt_report = button_captioned(view, QStringLiteral("Open VirusTotal Report"));
    w.antivirus_threats_table = view->findChild<QTableWidget*>(QStringLiteral("antivirus_threats_table"));
    if (w.antivirus_threats_table != nullptr) {
        w.detections_counter = last_muted_label_of(w.antivirus_threats_table->parentWidget());
    }
    return w;
}

}  // namespace tarvenix::test
