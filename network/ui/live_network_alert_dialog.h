#pragma once

#include <string>
#include <vector>

#include <QDialog>

#include "network/connection_table.h"
#include "network/network_risk.h"

class QLabel;
class QPushButton;
class QTextEdit;

namespace tarvenix::network {

// "Tarvenix Network Threat Alert": the figures and guidance of one critical snapshot. Non-modal: it is
// raised from the monitor's timer, which keeps running while it is open. Every text from outside (hosts,
// reasons) is shown as plain text.
class LiveNetworkAlertDialog : public QDialog {
    Q_OBJECT

public:
    LiveNetworkAlertDialog(const NetworkRiskSummary& summary, const std::string& last_updated,
                           const std::vector<ConnectionRow>& rows, QWidget* parent = nullptr);

    // Shows the figures of a newer critical snapshot in place.
    void show_summary(const NetworkRiskSummary& summary, const std::string& last_updated,
                      const std::vector<ConnectionRow>& rows);

    QLabel* connections_value() const { return connections_; }
    QLabel* established_value() const { return established_; }
    QLabel* syn_sent_value() const { return syn_sent_; }
    QLabel* growth_value() const { return growth_; }
    QLabel* banner() const { return banner_; }
    QTextEdit* details() const { return details_; }
    QPushButton* open_button() const { return open_; }
    QPushButton* close_button() const { return close_; }

signals:
    // "Open Live Network" was pressed; the dialog then closes as accepted.
    void open_live_network();

private:
    QLabel* connections_ = nullptr;
    QLabel* established_ = nullptr;
    QLabel* syn_sent_ = nullptr;
    QLabel* growth_ = nullptr;
    QLabel* banner_ = nullptr;
    QTextEdit* details_ = nullptr;
    QPushButton* open_ = nullptr;
    QPushButton* close_ = nullptr;
};

QString live_network_alert_style_sheet();

}  // namespace tarvenix::network
