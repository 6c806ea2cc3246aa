#pragma once

#include <vector>

#include <QDialog>

#include "network/firewall_rules.h"

class QLabel;
class QPushButton;
class QTableWidget;
class QTextEdit;

namespace tarvenix::network {

// "Tarvenix - Blocked Hosts Manager": the hosts the program's firewall rules block. The dialog shows
// what it is given and reports the operator's requests; the Live Network page lists, unblocks and opens
// the firewall console. Hosts and rule names are shown as plain text.
class BlockedHostsDialog : public QDialog {
    Q_OBJECT

public:
    explicit BlockedHostsDialog(QWidget* parent = nullptr);

    // Fills the table, the counter and the summary box from a listing.
    void show_records(const std::vector<BlockedHostRecord>& records);

    QTableWidget* table() const { return table_; }
    QLabel* counter() const { return counter_; }
    QTextEdit* summary_box() const { return summary_; }
    QPushButton* refresh_button() const { return refresh_; }
    QPushButton* unblock_button() const { return unblock_; }
    QPushButton* unblock_all_button() const { return unblock_all_; }
    QPushButton* firewall_button() const { return firewall_; }
    QPushButton* close_button() const { return close_; }

signals:
    void refresh_requested();
    // "Unblock Selected Host" or a double click on a row.
    void unblock_requested();
    void unblock_all_requested();
    void firewall_requested();

private:
    QTableWidget* table_ = nullptr;
    QLabel* counter_ = nullptr;
    QTextEdit* summary_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QPushButton* unblock_ = nullptr;
    QPushButton* unblock_all_ = nullptr;
    QPushButton* firewall_ = nullptr;
    QPushButton* close_ = nullptr;
};

// The summary box's text for a listing.
QString blocked_hosts_summary_text(const std::vector<BlockedHostRecord>& records);
QString blocked_hosts_style_sheet();

}  // namespace tarvenix::network
