#pragma once

#include <QList>
#include <QWidget>

#include "app/shell/widgets.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTextEdit;

namespace tarvenix::network {

class LiveNetworkPage;

// The widgets of the "Live Network" tab, built on its first show. They show what the page holds (the
// watch status and badge, the cards, the connection table, the feed and the summary, the policy and the
// trusted hosts) and hand each button's press and each control's change to the page; while a firewall
// operation runs, the buttons that would start another are disabled. Tests find the widgets by their
// object names ("live_network_table", "live_network_state_combo", "live_network_search_edit",
// "live_network_threshold_combo", "live_network_auto_block_check", "live_network_auto_start_check"), the
// styled ones by theirs ("chip" the badge, "status" the watch status, "detailBox" the trusted hosts, the
// feed and the summary in that order), the buttons by caption and the cards by their caption.
class LiveNetworkView : public QWidget {
    Q_OBJECT

public:
    // The feed and the executive summary scroll inside these heights in a short tab; a taller tab gives
    // them more.
    static constexpr int FEED_MIN_HEIGHT = 80;
    static constexpr int SUMMARY_MIN_HEIGHT = 56;

    explicit LiveNetworkView(LiveNetworkPage& page, QWidget* parent = nullptr);

private:
    QWidget* build_header_panel();
    QWidget* build_control_panel();
    QWidget* build_metrics_panel();
    QWidget* build_filter_panel();
    QWidget* build_policy_panel();
    QWidget* build_table_and_feed();
    void show_status();
    void show_header();
    void show_event(const QString& line);
    void show_cards();
    void show_filters_of_page();
    void show_rows();
    void show_policy();
    void show_auto_start(bool on);
    void show_operations_busy(bool busy);
    void filters_changed();
    void policy_controls_changed();

    LiveNetworkPage& page_;
    QLabel* badge_ = nullptr;
    QLabel* header_label_ = nullptr;
    QLabel* status_label_ = nullptr;
    QCheckBox* auto_start_check_ = nullptr;
    QList<QPushButton*> buttons_;  // the twelve, in their order
    shell::Card live_connections_;
    shell::Card established_;
    shell::Card syn_sent_;
    shell::Card time_wait_;
    shell::Card external_peers_;
    shell::Card top_remote_host_;
    shell::Card burst_growth_;
    shell::Card listening_;
    shell::Card risk_level_;
    shell::Card last_snapshot_;
    QComboBox* state_combo_ = nullptr;
    QLineEdit* search_edit_ = nullptr;
    QLabel* visible_count_label_ = nullptr;
    QCheckBox* auto_block_check_ = nullptr;
    QComboBox* threshold_combo_ = nullptr;
    QTextEdit* allowlist_box_ = nullptr;
    QTableWidget* live_network_table_ = nullptr;
    QTextEdit* feed_ = nullptr;
    QTextEdit* summary_box_ = nullptr;
};

}  // namespace tarvenix::network
