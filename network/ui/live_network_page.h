#pragma once

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QList>
#include <QString>
#include <QWidget>

#include "app/shell/page.h"
#include "app/shell/shell.h"
#include "network/connection_table.h"
#include "network/firewall_rules.h"
#include "network/live_network_policy.h"
#include "network/live_network_snapshot.h"
#include "network/network_risk.h"
#include "platform/connection_list.h"
#include "platform/network_adapters.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTextEdit;
class QTimer;

namespace tarvenix::network {

class BlockedHostsDialog;
// The state of one emergency lockdown while its blocks run host after host.
struct LockdownRun;

// The tab's widgets, for the page and for tests.
struct LiveNetworkWidgets {
    QLabel* badge = nullptr;
    QLabel* header_label = nullptr;
    QLabel* status_label = nullptr;
    QCheckBox* auto_start_check = nullptr;
    QList<QPushButton*> buttons;  // the twelve, in their order
    shell::Card live_connections;
    shell::Card established;
    shell::Card syn_sent;
    shell::Card time_wait;
    shell::Card external_peers;
    shell::Card top_remote_host;
    shell::Card burst_growth;
    shell::Card listening;
    shell::Card risk_level;
    shell::Card last_snapshot;
    QComboBox* state_combo = nullptr;
    QLineEdit* search_edit = nullptr;
    QLabel* visible_count_label = nullptr;
    QCheckBox* auto_block_check = nullptr;
    QComboBox* threshold_combo = nullptr;
    QTextEdit* allowlist_box = nullptr;
    QTableWidget* live_network_table = nullptr;
    QTextEdit* feed = nullptr;
    QTextEdit* summary_box = nullptr;
};

// The "Live Network" tab: snapshots of the machine's sockets (every LIVE_NETWORK_POLL_MS while monitoring
// runs, or one by hand) scored into cards, the connection table, the feed and an executive summary; the
// threat alert on the first critical snapshot of a run; automatic blocking by policy; the operator's
// defence actions (block, trust, unblock, lockdown, the blocked hosts manager, the firewall console); the
// clipboard and incident reports. The snapshot (with its automatic block) and every firewall script run
// on the shell's short tasks with the page's id as owner, one after another in the order asked; their
// results are applied on the GUI thread, and the buttons that would start another firewall operation are
// disabled until the running one's result is shown.
class LiveNetworkPage : public QWidget, public shell::Page {
    Q_OBJECT

public:
    explicit LiveNetworkPage(shell::Shell& shell, QWidget* parent = nullptr);
    ~LiveNetworkPage() override;

    // Page
    QString id() const override { return QStringLiteral("live_network"); }
    QString title() const override { return QStringLiteral("Live Network"); }
    // Builds the tab's content on the first call. The monitor's state, its policy, the auto-start box
    // (bound to a settings key) and the actions exist from construction; each operation below builds the
    // content first.
    QWidget* widget() override;
    QList<QAction*> actions() override { return published_actions_; }
    // live_network_auto_start, live_network_allowlist, live_network_auto_block_enabled and
    // live_network_auto_block_threshold. Absent keys give the start values (what a missing settings file
    // gives); an allowlist that is present but not a list leaves the list as it is.
    void load_settings(const QJsonObject& settings) override;
    // No saved file: the four keys' own start values (the same as a file without them).
    void settings_missing() override { load_settings(QJsonObject{}); }
    void save_settings(QJsonObject& settings) const override;
    // Starts monitoring on the event loop's next turn when the auto-start box is ticked.
    void runtime_services_ready() override;

    // Where the snapshots and the protected addresses come from (tests hand in their own; both must
    // outlive the page).
    void set_connection_source(const platform::ConnectionList& list) { connections_ = &list; }
    void set_adapter_source(const platform::NetworkAdapterSource& adapters) { adapters_ = &adapters; }
    // Runs the blocked hosts manager modally and returns the result code. The default hands the dialog to
    // the prompt object; tests put in a runner that looks at the dialog and presses its buttons.
    using DialogRunner = std::function<int(QDialog&)>;
    void set_dialog_runner(DialogRunner runner) { run_dialog_ = std::move(runner); }

    // Monitoring.
    void start_live_network_monitoring();
    void stop_live_network_monitoring();
    // Asks for one snapshot; it is taken on a short task and applied when it arrives. While one is still
    // being taken, another is not asked for (a manual one only makes the coming one announce its status).
    void refresh_live_network_snapshot(bool announce_status = false);
    void apply_live_network_filters();
    QString build_live_network_summary_text() const;
    void update_live_network_status(const QString& text, const QString& detail = QString());
    void append_live_network_event(const QString& level, const QString& message);
    // The non-modal alert (one at a time: an open one is refreshed in place).
    void show_live_network_threat_alert(const NetworkRiskSummary& summary);
    void refresh_live_network_allowlist_box();
    void update_live_network_policy_from_controls();
    bool host_is_allowlisted(const std::string& host) const;
    void copy_live_network_report();
    void export_live_network_incident_report();
    void open_live_network_center();

    // Defence actions.
    std::optional<std::string> selected_live_network_host() const;
    void block_live_network_remote_host(const std::string& host, const QString& source_label);
    void block_selected_live_network_remote();
    void block_top_live_network_remote();
    void allowlist_selected_live_network_remote();
    void unblock_live_network_remote();
    void run_live_network_emergency_lockdown();
    void open_windows_firewall_console();
    bool ensure_admin_for_network_defense();
    // The shared steps of both unblocks: rights, the question, the removal. `removed` gets the firewall's
    // answer once the rules went; a refusal or failure is said and `removed` is not called.
    void remove_block_rules_confirmed(const std::string& host, const QString& question,
                                      const QString& failure,
                                      std::function<void(const std::string& rule)> removed);
    // The manager; its table and buttons exist while it is shown (blocked_hosts_manager()).
    void show_blocked_hosts_manager();
    // Lists the blocked hosts on a short task; `then` runs once the listing was applied (or failed).
    void populate_blocked_hosts_table(std::function<void()> then = {});
    std::optional<std::string> selected_blocked_host() const;
    void unblock_selected_blocked_host();
    void unblock_all_blocked_hosts();
    BlockedHostsDialog* blocked_hosts_manager() const { return manager_; }

    // Whether a snapshot or a firewall operation of the page is asked for and its result not yet applied.
    bool jobs_pending() const { return snapshot_pending_ || operations_pending_ > 0 || manager_opening_; }

    // State, for tests.
    const LiveNetworkWidgets& widgets() const { return w_; }
    bool live_network_running() const { return live_network_running_; }
    QTimer* live_network_timer() const { return live_network_timer_; }
    const std::vector<ConnectionRow>& live_network_rows() const { return live_network_rows_; }
    const std::optional<NetworkRiskSummary>& live_network_summary_data() const {
        return live_network_summary_data_;
    }
    const std::vector<std::string>& live_network_allowlist() const { return live_network_allowlist_; }
    bool live_network_auto_block_enabled() const { return live_network_auto_block_enabled_; }
    int live_network_auto_block_threshold() const { return live_network_auto_block_threshold_; }
    bool live_network_alert_active() const { return live_network_alert_active_; }
    int critical_hits(const std::string& host) const { return live_network_critical_hits_.count(host); }
    const std::vector<std::string>& live_network_last_blocked_hosts() const {
        return live_network_last_blocked_hosts_;
    }
    const std::vector<BlockedHostRecord>& blocked_hosts_rows() const { return blocked_hosts_rows_; }
    const std::set<std::string>& live_network_blocked_hosts() const { return live_network_blocked_hosts_; }

private:
    void build();
    QWidget* build_header_panel();
    QWidget* build_control_panel();
    QWidget* build_metrics_panel();
    QWidget* build_filter_panel();
    QWidget* build_policy_panel();
    QWidget* build_table_and_feed();
    void publish_actions();
    void guarded(const char* where, const std::function<void()>& body);
    void set_cards(const NetworkRiskSummary& summary);
    void apply_snapshot(const LiveNetworkSnapshot& snapshot, bool announce_status);
    // Step 7.3 of a critical snapshot: the hit and the automatic block the snapshot's job did by policy.
    void count_critical_hit(const AutoBlockOutcome& outcome);
    // A firewall operation on the page's short tasks: `apply` runs with its result on the GUI thread on
    // the event loop's next turn after it ended (so a box it opens never holds the page's next job). The
    // operation buttons stay disabled until then.
    void run_operation(const QString& name, std::function<std::any()> job,
                       std::function<void(const shell::ShortTaskResult&)> apply);
    void operation_finished();
    void set_operation_controls_enabled(bool enabled);
    // The status of an operation that Stop ended before it finished.
    void operation_stopped(const QString& what);
    void block_lockdown_candidate(std::shared_ptr<LockdownRun> run, std::size_t index);
    void finish_lockdown(const LockdownRun& run);
    void open_blocked_hosts_dialog();
    void apply_blocked_hosts_listing(const shell::ShortTaskResult& result);
    int run_dialog(QDialog& dialog);
    std::vector<platform::NetworkAdapter> adapters() const;

    shell::Shell& shell_;
    LiveNetworkWidgets w_;
    QList<QAction*> published_actions_;
    const platform::ConnectionList* connections_;
    const platform::NetworkAdapterSource* adapters_;
    DialogRunner run_dialog_;

    QTimer* live_network_timer_ = nullptr;
    bool live_network_running_ = false;
    bool built_ = false;
    std::optional<long long> live_network_previous_total_;
    std::vector<ConnectionRow> live_network_rows_;
    std::optional<NetworkRiskSummary> live_network_summary_data_;
    std::string live_network_last_updated_ = "-";
    bool live_network_alert_active_ = false;
    std::vector<std::string> live_network_allowlist_;
    bool live_network_auto_block_enabled_ = false;
    int live_network_auto_block_threshold_ = 2;
    CriticalHits live_network_critical_hits_;
    std::vector<std::string> live_network_last_blocked_hosts_;
    // Every host known to be blocked by Tarvenix rules now (canonical form), not only the recent twenty:
    // what this run blocked, as the last listing of the firewall (the manager) found it, less what was
    // unblocked since. Automatic blocking passes these by.
    std::set<std::string> live_network_blocked_hosts_;

    bool snapshot_pending_ = false;
    bool announce_pending_ = false;
    bool discard_pending_snapshot_ = false;
    std::vector<std::function<void()>> after_snapshot_;
    int operations_pending_ = 0;
    bool manager_opening_ = false;

    BlockedHostsDialog* manager_ = nullptr;
    std::vector<BlockedHostRecord> blocked_hosts_rows_;
};

}  // namespace tarvenix::network
