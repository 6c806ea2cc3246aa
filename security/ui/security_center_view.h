#pragma once

#include <QWidget>

#include "app/shell/widgets.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QTableWidget;
class QTextEdit;

namespace tarvenix::security {

class SecurityCenterPage;

// The widgets of the "Security Center" tab, built on its first show: the "Scan", "Overview" and "Threats"
// sub-tabs with live protection's panel in the Scan sub-tab. They show what the page holds (the antivirus
// target, the live protection badge, the detections and their counts, the sub-tab asked for) and hand each
// button's press and the detection row chosen to the page. Tests find the widgets by their object names
// ("securityTabs", "securityScanScroll", "vt_file_edit", "livePanelSlot", "securityOverviewTab",
// "securityThreatsTab", "antivirus_threats_table"), the styled ones by theirs ("chip" the badge,
// "detailBox" the overview box), the buttons by caption and the cards by their caption.
class SecurityCenterView : public QWidget {
    Q_OBJECT

public:
    explicit SecurityCenterView(SecurityCenterPage& page, QWidget* parent = nullptr);

private:
    QWidget* build_scan_tab();
    QWidget* build_overview_tab();
    QWidget* build_threats_tab();
    void connect_buttons();
    void show_target();
    void show_badge();
    void show_detections();

    SecurityCenterPage& page_;
    QTabWidget* security_tabs_ = nullptr;
    QLabel* badge_ = nullptr;
    QLineEdit* vt_file_edit_ = nullptr;
    QPushButton* btn_pick_vt_file_ = nullptr;
    QPushButton* btn_pick_vt_folder_ = nullptr;
    QPushButton* btn_run_vt_scan_ = nullptr;
    QPushButton* btn_stop_vt_scan_ = nullptr;
    shell::Card dangerous_card_;
    shell::Card suspicious_card_;
    shell::Card quarantined_card_;
    QPushButton* btn_open_threat_ = nullptr;
    QPushButton* btn_quarantine_threat_ = nullptr;
    QPushButton* btn_delete_threat_ = nullptr;
    QPushButton* btn_open_vt_report_ = nullptr;
    QLabel* detections_counter_ = nullptr;
    QTableWidget* threats_table_ = nullptr;
};

}  // namespace tarvenix::security
