#pragma once

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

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
class QDialog;
class QTimer;

namespace tarvenix::network {

class BlockedHostsDialog;
class LiveNetworkView;
struct LiveNetworkReportFields;
// The state of one emergency lockdown while its blocks run host after host.
struct LockdownRun;

// What the tab's ten cards show: the start values until the first snapshot, then that snapshot's.
struct LiveNetworkCards {
    QString live_connections = QStringLiteral("0");
    QString established = QStringLiteral("0");
    QString syn_sent = QStringLiteral("0");
    QString time_wait = QStringLiteral("0");
    QString external_peers = QStringLiteral("0");
    QString top_remote_host = QStringLiteral("-");
    QString burst_growth = QStringLiteral("0");
    QString listening = QStringLiteral("0");
    QString risk_level = QStringLiteral("Healthy");
    QString last_snapshot = QStringLiteral("-");
};

// The "Live Network" tab's state and its operations: snapshots of the machine's sockets (every
// LIVE_NETWORK_POLL_MS while monitoring runs, or one by hand) scored into cards, the connection rows, the
// feed and an executive summary; the threat alert on the first critical snapshot of a run; automatic
// blocking by policy; the operator's defence actions (block, trust, unblock, lockdown, the blocked hosts
// manager, the firewall console); the clipboard and incident reports; the settings it owns. It is built
// with the window and holds no widgets of the tab: a tick, a published action or a settings load works
// before the tab was ever shown, and the view (built on the first show) follows the signals below. The
// snapshot (with its automatic block) and every firewall script run on the shell's short tasks with the
// page's id as owner, one after another in the order asked; their results are applied on the GUI thread,
// and the operations that would start another firewall operation are disabled until the running one's
// result is shown.
class LiveNetworkPage : public QObject, public shell::Page {
    Q_OBJECT

public:
    explicit LiveNetworkPage(shell::Shell& shell, QObject* parent = nullptr);
    ~LiveNetworkPage() override;

    // Page
    QString id() const override { return QStringLiteral("live_network"); }
    QString title() const override { return QStringLiteral("Live Network"); }
    // Builds the view on the first call; it shows the state as it stands then.
    QWidget* widget() override;
    QList<QAction*> actions() override { return published_actions_; }
    // live_network_auto_start, live_network_allowlist, live_network_auto_block_enabled and
    // live_network_auto_block_threshold. Absent keys give the start values (what a missing settings file
    // gives); an allowlist that is present but not a list leaves the list as it is.
    void load_settings(const QJsonObject& settings) override;
    // No saved file: the four keys' own start values (the same as a file without them).
    void settings_missing() override { load_settings(QJsonObject{}); }
    void save_settings(QJsonObject& settings) const override;
    // Starts monitoring on the event loop's next turn when auto-start is on.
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
    // The rows the filters keep (at most LIVE_NETWORK_TABLE_LIMIT shown), their count and the summary.
    void apply_live_network_filters();
    // The view's filters: the state box's index and the search text.
    void set_live_network_filters(int state_index, const QString& search);
    QString build_live_network_summary_text() const;
    void update_live_network_status(const QString& text, const QString& detail = QString());
    void append_live_network_event(const QString& level, const QString& message);
    // The non-modal alert (one at a time: an open one is refreshed in place).
    void show_live_network_threat_alert(const NetworkRiskSummary& summary);
    // The policy controls' values (the view's auto-block box and threshold).
    void set_live_network_policy(bool auto_block, int threshold);
    void set_live_network_auto_start(bool on);
    bool host_is_allowlisted(const std::string& host) const;
    void copy_live_network_report();
    void export_live_network_incident_report();
    void open_live_network_center();

    // Defence actions.
    // The view's current row of the shown rows (-1: none).
    void set_selected_live_network_row(int row) { selected_row_ = row; }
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
    // Whether a firewall operation runs: the controls that would start another are disabled.
    bool operations_busy() const { return operations_pending_ > 0; }

    shell::Shell& shell() const { return shell_; }

    // What the view shows.
    const QString& status_text() const { return status_text_; }
    const QString& badge_text() const { return badge_text_; }
    const QString& header_text() const { return header_text_; }
    const QString& feed_text() const { return feed_text_; }
    const QString& summary_text() const { return summary_text_; }
    const QString& visible_count_text() const { return visible_count_text_; }
    const LiveNetworkCards& cards() const { return cards_; }
    // Indices into live_network_rows() of the rows shown, in their order.
    const std::vector<std::size_t>& shown_rows() const { return shown_rows_; }
    int state_filter_index() const { return state_filter_index_; }
    const QString& search_text() const { return search_text_; }
    QString trusted_hosts_text() const;
    bool live_network_auto_start() const { return live_network_auto_start_; }

    // State.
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

signals:
    // The watch status and the badge.
    void status_changed();
    void header_changed();
    // One line was added to the feed.
    void event_appended(const QString& line);
    void cards_changed();
    // The shown rows, their count or the summary.
    void rows_changed();
    // The auto-block box, the threshold or the trusted hosts.
    void policy_changed();
    void auto_start_changed(bool on);
    void operations_busy_changed(bool busy);

private:
    void publish_actions();
    LiveNetworkReportFields report_fields() const;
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
    QPointer<LiveNetworkView> view_;
    QList<QAction*> published_actions_;
    const platform::ConnectionList* connections_;
    const platform::NetworkAdapterSource* adapters_;
    DialogRunner run_dialog_;

    QTimer* live_network_timer_ = nullptr;
    bool live_network_running_ = false;
    bool live_network_auto_start_ = false;
    QString status_text_;
    QString badge_text_;
    QString header_text_;
    QString feed_text_;
    QString summary_text_;
    QString visible_count_text_;
    LiveNetworkCards cards_;
    std::vector<std::size_t> shown_rows_;
    int state_filter_index_ = 0;
    QString search_text_;
    int selected_row_ = -1;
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
