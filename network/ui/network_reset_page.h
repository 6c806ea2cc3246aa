#pragma once

#include <chrono>
#include <functional>

#include <QString>
#include <QWidget>

#include "app/shell/page.h"
#include "app/shell/shell.h"
#include "network/network_commands.h"
#include "network/network_overview.h"

class QLineEdit;
class QPushButton;
class QTableWidget;
class QTextEdit;

namespace tarvenix::network {

// How long each kind of run may take.
struct NetworkResetLimits {
    OverviewLimits overview;
    std::chrono::seconds command{NETWORK_COMMAND_TIMEOUT_S};
    std::chrono::seconds repair_step{NETWORK_REPAIR_STEP_TIMEOUT_S};
};

// The "Network Reset" tab: the host name and the adapters with their addresses, and the manual network
// tools (DNS lookup, DNS flush, DHCP release and renew, the connection repair, copying the console,
// the network connections panel). Nothing runs until its button is pressed. The tools are short Windows
// commands run on the GUI thread, each within its time limit, with their output in the tab's console.
class NetworkResetPage : public QWidget, public shell::Page {
    Q_OBJECT

public:
    explicit NetworkResetPage(shell::Shell& shell, QWidget* parent = nullptr);

    // Page
    QString id() const override { return QStringLiteral("network_reset"); }
    QString title() const override { return QStringLiteral("Network Reset"); }
    // Builds the tab's content on the first call; each operation below builds it first too.
    QWidget* widget() override;

    // Tests shorten the limits.
    void set_time_limits(const NetworkResetLimits& limits) { limits_ = limits; }

    // "Load Network Details": the overview into the cards, the table and the console.
    void load_network_details();
    void refresh_network_tools(bool silent = false);
    void run_network_command(const NetworkCommand& command, const QString& success_message);
    void lookup_network_target();
    void flush_dns_cache();
    void release_network_ip();
    void renew_network_ip();
    void repair_network_connection();
    void copy_network_report();
    void open_network_connections();

    QLineEdit* network_target_edit() const { return network_target_edit_; }
    QTableWidget* network_table() const { return network_table_; }
    QTextEdit* console() const { return console_; }
    const shell::Card& host_card() const { return host_card_; }
    const shell::Card& primary_ipv4_card() const { return primary_ipv4_card_; }
    const shell::Card& active_adapters_card() const { return active_adapters_card_; }

private:
    void build();
    QWidget* build_overview_panel();
    QWidget* build_actions_panel();
    QWidget* build_console_panel();
    QPushButton* add_button(const QString& text, const char* where, void (NetworkResetPage::*operation)(),
                            bool primary = false);
    void show_text(const QString& text);

    shell::Shell& shell_;
    NetworkResetLimits limits_;
    bool built_ = false;
    shell::Card host_card_;
    shell::Card primary_ipv4_card_;
    shell::Card active_adapters_card_;
    QLineEdit* network_target_edit_ = nullptr;
    QTableWidget* network_table_ = nullptr;
    QTextEdit* console_ = nullptr;
};

}  // namespace tarvenix::network
