#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

#include "app/shell/page.h"
#include "app/shell/shell.h"
#include "network/network_commands.h"
#include "network/network_overview.h"

namespace tarvenix::network {

class NetworkResetView;

// How long each kind of run may take.
struct NetworkResetLimits {
    OverviewLimits overview;
    std::chrono::seconds command{NETWORK_COMMAND_TIMEOUT_S};
    std::chrono::seconds repair_step{NETWORK_REPAIR_STEP_TIMEOUT_S};
};

// The "Network Reset" tab's state and its tools: the host name and the adapters with their addresses, the
// console text, and the manual network tools (overview, DNS lookup, DNS flush, DHCP release and renew,
// the connection repair, copying the console, the network connections panel). Nothing runs until its
// button is pressed. Every tool runs as a short operation of the shell (owner: the page's id), off the
// GUI thread; its result is applied here when it ends, and the view (built on the tab's first show)
// follows. While one runs, the view disables the buttons that would start another.
class NetworkResetPage : public QObject, public shell::Page {
    Q_OBJECT

public:
    explicit NetworkResetPage(shell::Shell& shell, QObject* parent = nullptr);
    ~NetworkResetPage() override;

    // Page
    QString id() const override { return QStringLiteral("network_reset"); }
    QString title() const override { return QStringLiteral("Network Reset"); }
    // Builds the view on the first call.
    QWidget* widget() override;

    // Tests shorten the limits.
    void set_time_limits(const NetworkResetLimits& limits) { limits_ = limits; }

    // "Load Network Details": the overview into the cards, the table and the console.
    void load_network_details();
    // `target` is the target field's text as it stood when the button was pressed.
    void lookup_network_target(const QString& target);
    void flush_dns_cache();
    void release_network_ip();
    void renew_network_ip();
    void repair_network_connection();
    void copy_network_report();
    void open_network_connections();

    // What the view shows.
    const NetworkOverview& overview() const { return overview_; }
    const QString& console_text() const { return console_text_; }
    // Whether one of the page's operations runs or waits.
    bool busy() const;

    shell::Shell& shell() const { return shell_; }

signals:
    void overview_changed();
    void console_changed();
    void busy_changed(bool busy);

private:
    // The overview's inputs, read on the GUI thread before a job starts.
    struct OverviewInputs {
        std::string host;
        std::string encoding;
        OverviewLimits limits;
    };
    OverviewInputs overview_inputs() const;

    // Runs `command` as the job `name` (the button's text, which the status line shows while it runs).
    void run_network_command(const QString& name, const NetworkCommand& command,
                             const QString& success_message);
    void apply_overview(NetworkOverview overview, bool silent);
    void finish_repair_step(std::size_t index, const shell::ShortTaskResult& result);
    void show_text(const QString& text);

    shell::Shell& shell_;
    NetworkResetLimits limits_;
    NetworkOverview overview_;
    QString console_text_;
    QPointer<NetworkResetView> view_;

    // The connection repair while its steps run.
    bool repair_running_ = false;
    RepairReport repair_report_;
};

}  // namespace tarvenix::network
