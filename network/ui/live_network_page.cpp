// The Live Network tab: its widgets, monitoring and the snapshot, the filters, the alert, the reports and
// the settings it owns. The defence actions are in live_network_defense.cpp.
#include "network/ui/live_network_page.h"

#include <algorithm>
#include <ctime>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "app/shell/constants.h"
#include "app/shell/flow_layout.h"
#include "app/shell/guard.h"
#include "app/shell/paths.h"
#include "app/shell/published_action.h"
#include "app/shell/settings_text.h"
#include "network/connection_source.h"
#include "network/live_network_text.h"
#include "network/remote_host.h"
#include "network/ui/blocked_hosts_dialog.h"
#include "network/ui/live_network_alert_dialog.h"
#include "platform/file_io.h"
#include "platform/local_time.h"

namespace tarvenix::network {

using namespace tarvenix::shell;

namespace {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

std::string utf8(const QString& text) {
    return text.toStdString();
}

std::string local_stamp(const char* format) {
    const std::tm parts = platform::local_time(std::time(nullptr));
    char buffer[32] = {};
    std::strftime(buffer, sizeof buffer, format, &parts);
    return buffer;
}

const QString FEED_START = QStringLiteral(
    "Live network monitoring ready.\n\nStart monitoring to inspect active sockets, pressure spikes, peer "
    "concentration, and unusual connection bursts.");

constexpr int FEED_PANEL_NARROW_WIDTH = 240;
constexpr int ALLOWLIST_BOX_MAX_HEIGHT = 120;

QLabel* plain_label(const QString& text, QWidget* parent, const char* name = nullptr) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    if (name != nullptr) {
        label->setObjectName(QString::fromLatin1(name));
    }
    return label;
}

QTextEdit* detail_box(const QString& text, int min_height, QWidget* parent) {
    auto* box = new QTextEdit(parent);
    box->setObjectName(QStringLiteral("detailBox"));
    box->setReadOnly(true);
    box->setAcceptRichText(false);
    box->setPlainText(text);
    box->setMinimumHeight(min_height);
    return box;
}

struct StateColours {
    const char* state;
    const char* text;
    const char* background;
};
constexpr StateColours STATE_COLOURS[] = {
    {"SYN_SENT", "#ffffff", "#7a5a22"},
    {"ESTABLISHED", "#eef5fb", "#143348"},
    {"LISTENING", "#dffcf2", "#184533"},
};

// A threshold as the settings file holds it: a number truncated toward zero or a text of digits; any
// other value gives 2, as does a number other than 2, 3 or 4.
int threshold_from_json(const QJsonValue& value) {
    long long number = 0;
    if (value.isDouble()) {
        const double d = value.toDouble();
        if (d > -1e9 && d < 1e9) {
            number = static_cast<long long>(d);
        }
    } else if (value.isString()) {
        bool ok = false;
        const QString text = value.toString();
        const bool digits = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        });
        number = digits ? text.toLongLong(&ok) : 0;
        if (!ok) {
            number = 0;
        }
    }
    return number >= 2 && number <= 4 ? static_cast<int>(number) : 2;
}

QString json_entry_text(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::String:
            return value.toString();
        case QJsonValue::Double:
            return QString::number(value.toDouble(), 'g', 17);
        case QJsonValue::Bool:
            return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        default:
            return QString();
    }
}

}  // namespace

LiveNetworkPage::LiveNetworkPage(Shell& shell, QWidget* parent)
    : QWidget(parent),
      shell_(shell),
      connections_(&platform::system_connection_list()),
      adapters_(&platform::system_network_adapters()) {
    setObjectName(QStringLiteral("liveNetworkPage"));
    publish_actions();
    // Bound to a settings key, so it exists before the rest of the tab, which waits for its first show.
    w_.auto_start_check =
        new QCheckBox(QStringLiteral("Start live network monitoring automatically when the app opens"), this);
    // Ending the application stops monitoring (tray Exit, File > Exit, a real close).
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
        if (live_network_running_) {
            stop_live_network_monitoring();
        }
    });
}

LiveNetworkPage::~LiveNetworkPage() = default;

QWidget* LiveNetworkPage::widget() {
    if (!built_) {
        built_ = true;
        build();
        // The policy controls show the policy the settings loaded.
        const QSignalBlocker block_check(w_.auto_block_check);
        const QSignalBlocker block_combo(w_.threshold_combo);
        w_.auto_block_check->setChecked(live_network_auto_block_enabled_);
        w_.threshold_combo->setCurrentIndex(threshold_index(live_network_auto_block_threshold_));
        refresh_live_network_allowlist_box();
    }
    return this;
}

void LiveNetworkPage::guarded(const char* where, const std::function<void()>& body) {
    run_guarded(where, body, [this](const QString& message) { shell_.log(message); });
}

void LiveNetworkPage::publish_actions() {
    const struct {
        const char* name;
        const char* text;
        void (LiveNetworkPage::*operation)();
    } published[] = {
        {"start_live_network_monitoring", "Start Network Monitoring",
         &LiveNetworkPage::start_live_network_monitoring},
        {"stop_live_network_monitoring", "Stop Monitoring", &LiveNetworkPage::stop_live_network_monitoring},
        {"show_blocked_hosts_manager", "Blocked Hosts Manager", &LiveNetworkPage::show_blocked_hosts_manager},
        {"open_live_network_center", "Live Network", &LiveNetworkPage::open_live_network_center},
    };
    for (const auto& each : published) {
        const auto operation = each.operation;
        published_actions_.append(make_published_action(
            this, each.name, each.text, [this, operation] { (this->*operation)(); },
            [this](const QString& message) { shell_.log(message); }));
    }
}

void LiveNetworkPage::build() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(build_header_panel());
    layout->addWidget(build_control_panel());
    layout->addWidget(build_metrics_panel());
    layout->addWidget(build_filter_panel());
    layout->addWidget(build_policy_panel());
    layout->addWidget(build_table_and_feed(), 1);
    apply_common_sizes(this, {w_.search_edit, w_.state_combo, w_.threshold_combo});
}

QWidget* LiveNetworkPage::build_header_panel() {
    QFrame* panel =
        make_panel(QStringLiteral("Live Network Defense"),
                   QStringLiteral("Monitors active socket pressure, suspicious connection bursts, "
                                  "and flood-like patterns in a professional live view."),
                   this);
    auto* row = new QHBoxLayout();
    w_.badge = plain_label(QStringLiteral("NETWORK MONITOR READY"), panel, "chip");
    w_.badge->setMinimumWidth(220);
    w_.header_label =
        plain_label(QStringLiteral("Start live monitoring to watch real-time connection pressure, "
                                   "peer concentration, and possible flood indicators."),
                    panel, "muted");
    w_.header_label->setWordWrap(true);
    row->addWidget(w_.badge);
    row->addWidget(w_.header_label, 1);
    static_cast<QVBoxLayout*>(panel->layout())->addLayout(row);
    return panel;
}

QWidget* LiveNetworkPage::build_control_panel() {
    QFrame* panel =
        make_panel(QStringLiteral("Network Monitor Control"),
                   QStringLiteral("Enable live socket monitoring, refresh snapshots on demand, and "
                                  "review the current watch status."),
                   this);
    auto* panel_layout = static_cast<QVBoxLayout*>(panel->layout());
    auto* status_row = new QHBoxLayout();
    status_row->addWidget(plain_label(QStringLiteral("Watch Status"), panel));
    auto* status_frame = new QFrame(panel);
    status_frame->setObjectName(QStringLiteral("detailCard"));
    auto* status_layout = new QHBoxLayout(status_frame);
    status_layout->setContentsMargins(12, 8, 12, 8);
    w_.status_label = plain_label(QStringLiteral("Inactive"), status_frame, "status");
    w_.status_label->setMinimumWidth(180);
    status_layout->addWidget(w_.status_label);
    status_row->addWidget(status_frame);
    status_row->addStretch(1);
    panel_layout->addLayout(status_row);

    panel_layout->addWidget(w_.auto_start_check);

    const struct {
        const char* text;
        const char* style;
        std::function<void()> run;
    } buttons[] = {
        {"Start Network Monitoring", "primary", [this] { start_live_network_monitoring(); }},
        {"Stop Monitoring", "danger", [this] { stop_live_network_monitoring(); }},
        {"Refresh Snapshot", nullptr, [this] { refresh_live_network_snapshot(true); }},
        {"Copy Network Report", nullptr, [this] { copy_live_network_report(); }},
        {"Block Selected Remote Host", "primary", [this] { block_selected_live_network_remote(); }},
        {"Block Top Remote Host", "primary", [this] { block_top_live_network_remote(); }},
        {"Trust Selected Host", "primary", [this] { allowlist_selected_live_network_remote(); }},
        {"Unblock Host", nullptr, [this] { unblock_live_network_remote(); }},
        {"Emergency Lockdown", "danger", [this] { run_live_network_emergency_lockdown(); }},
        {"Export Incident Report", nullptr, [this] { export_live_network_incident_report(); }},
        {"Blocked Hosts Manager", nullptr, [this] { show_blocked_hosts_manager(); }},
        {"Open Firewall Rules", nullptr, [this] { open_windows_firewall_console(); }},
    };
    // The twelve buttons keep their order and wrap onto further rows when the window is narrow.
    auto* flow = new FlowLayout(nullptr, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const auto& each : buttons) {
        QPushButton* button = make_button(QString::fromLatin1(each.text), panel, each.style);
        const char* where = each.text;
        connect(button, &QPushButton::clicked, this, [this, where, run = each.run] { guarded(where, run); });
        flow->addWidget(button);
        w_.buttons.append(button);
    }
    panel_layout->addLayout(flow);
    return panel;
}

QWidget* LiveNetworkPage::build_metrics_panel() {
    QFrame* panel =
        make_panel(QStringLiteral("Live Network Metrics"),
                   QStringLiteral("Snapshot of the current socket activity, connection pressure, and "
                                  "suspicious burst indicators."),
                   this);
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    const struct {
        const char* caption;
        const char* initial;
        Card* card;
        int row, column, span;
    } cards[] = {
        {"Live Connections", "0", &w_.live_connections, 0, 0, 1},
        {"Established", "0", &w_.established, 0, 1, 1},
        {"SYN Sent", "0", &w_.syn_sent, 0, 2, 1},
        {"Time Wait", "0", &w_.time_wait, 0, 3, 1},
        {"External Peers", "0", &w_.external_peers, 1, 0, 1},
        {"Top Remote Host", "-", &w_.top_remote_host, 1, 1, 2},
        {"Burst Growth", "0", &w_.burst_growth, 1, 3, 1},
        {"Listening", "0", &w_.listening, 2, 0, 1},
        {"Risk Level", "Healthy", &w_.risk_level, 2, 1, 1},
        {"Last Snapshot", "-", &w_.last_snapshot, 2, 2, 2},
    };
    for (const auto& each : cards) {
        *each.card =
            make_stat_card(QString::fromLatin1(each.caption), QString::fromLatin1(each.initial), panel);
        each.card->value->setTextFormat(Qt::PlainText);
        grid->addWidget(each.card->frame, each.row, each.column, 1, each.span);
    }
    for (int column = 0; column < 4; ++column) {
        grid->setColumnStretch(column, 1);
    }
    static_cast<QVBoxLayout*>(panel->layout())->addLayout(grid);
    return panel;
}

QWidget* LiveNetworkPage::build_filter_panel() {
    QFrame* panel =
        make_panel(QStringLiteral("Traffic Filters"),
                   QStringLiteral("Filter the socket table by state and search for a host, port, or "
                                  "protocol when investigating live activity."),
                   this);
    auto* row = new QHBoxLayout();
    w_.state_combo = new QComboBox(panel);
    w_.state_combo->setObjectName(QStringLiteral("live_network_state_combo"));
    w_.state_combo->addItems({QStringLiteral("All states"), QStringLiteral("Established only"),
                              QStringLiteral("SYN Sent only"), QStringLiteral("Listening only"),
                              QStringLiteral("Time Wait only")});
    w_.state_combo->setMinimumWidth(170);
    w_.search_edit = new QLineEdit(panel);
    w_.search_edit->setObjectName(QStringLiteral("live_network_search_edit"));
    w_.search_edit->setPlaceholderText(
        QStringLiteral("Search remote host, local port, protocol, or state..."));
    w_.visible_count_label = plain_label(QStringLiteral("0 visible connections"), panel, "muted");
    row->addWidget(w_.state_combo);
    row->addWidget(w_.search_edit, 1);
    row->addWidget(w_.visible_count_label);
    static_cast<QVBoxLayout*>(panel->layout())->addLayout(row);
    connect(w_.state_combo, &QComboBox::currentIndexChanged, this,
            [this] { guarded("filters", [this] { apply_live_network_filters(); }); });
    connect(w_.search_edit, &QLineEdit::textChanged, this,
            [this] { guarded("filters", [this] { apply_live_network_filters(); }); });
    return panel;
}

QWidget* LiveNetworkPage::build_policy_panel() {
    QFrame* panel = make_panel(QStringLiteral("Defense Policy"),
                               QStringLiteral("Manage trusted hosts, automatic blocking rules, and response "
                                              "posture for enterprise live network defense."),
                               this);
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    w_.auto_block_check = new QCheckBox(QStringLiteral("Auto-block repeated critical remote hosts"), panel);
    grid->addWidget(w_.auto_block_check, 0, 0, 1, 2);
    grid->addWidget(plain_label(QStringLiteral("Auto-block threshold"), panel), 0, 2);
    w_.threshold_combo = new QComboBox(panel);
    w_.threshold_combo->setObjectName(QStringLiteral("live_network_threshold_combo"));
    w_.threshold_combo->addItems({QStringLiteral("2 critical hits"), QStringLiteral("3 critical hits"),
                                  QStringLiteral("4 critical hits")});
    grid->addWidget(w_.threshold_combo, 0, 3);
    grid->addWidget(plain_label(QStringLiteral("Trusted Hosts"), panel), 1, 0);
    w_.allowlist_box = detail_box(QStringLiteral("No trusted hosts configured."), 84, panel);
    // A few lines of hosts; the spare height of the tab goes to the table and the feed.
    w_.allowlist_box->setMaximumHeight(ALLOWLIST_BOX_MAX_HEIGHT);
    grid->addWidget(w_.allowlist_box, 2, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    static_cast<QVBoxLayout*>(panel->layout())->addLayout(grid);
    connect(w_.auto_block_check, &QCheckBox::toggled, this,
            [this] { update_live_network_policy_from_controls(); });
    connect(w_.threshold_combo, &QComboBox::currentIndexChanged, this,
            [this] { update_live_network_policy_from_controls(); });
    return panel;
}

QWidget* LiveNetworkPage::build_table_and_feed() {
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    w_.live_network_table = new QTableWidget(0, 4, splitter);
    w_.live_network_table->setObjectName(QStringLiteral("live_network_table"));
    w_.live_network_table->setHorizontalHeaderLabels({QStringLiteral("Protocol"), QStringLiteral("Local"),
                                                      QStringLiteral("Remote"), QStringLiteral("State")});
    w_.live_network_table->setMinimumHeight(300);
    QHeaderView* header = w_.live_network_table->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    header->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    w_.live_network_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    w_.live_network_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    w_.live_network_table->setAlternatingRowColors(true);
    splitter->addWidget(w_.live_network_table);

    QFrame* panel =
        make_panel(QStringLiteral("Live Network Feed"),
                   QStringLiteral("Real-time monitoring events, pressure summaries, suspicious activity "
                                  "notes, and operator-ready incident context."),
                   splitter);
    w_.feed = detail_box(FEED_START, 300, panel);
    w_.feed->setObjectName(QStringLiteral("detailBox"));
    w_.summary_box = detail_box(
        QStringLiteral("Executive summary will appear here after the first live network snapshot."), 150,
        panel);
    panel->layout()->addWidget(w_.feed);
    panel->layout()->addWidget(w_.summary_box);
    // The splitter lays its panes out by their minimum size, not by height for width: the panel asks for
    // the room its wrapped subtitle takes at a narrow width.
    panel->setMinimumHeight(panel->layout()->heightForWidth(FEED_PANEL_NARROW_WIDTH));
    splitter->addWidget(panel);
    splitter->setStretchFactor(0, 5);
    splitter->setStretchFactor(1, 3);
    return splitter;
}

std::vector<platform::NetworkAdapter> LiveNetworkPage::adapters() const {
    return adapters_->adapters();
}

int LiveNetworkPage::run_dialog(QDialog& dialog) {
    if (run_dialog_) {
        return run_dialog_(dialog);
    }
    shell_.prompts().run_dialog(dialog);
    return dialog.result();
}

// --- Monitoring ---

void LiveNetworkPage::start_live_network_monitoring() {
    widget();
    if (live_network_running_) {
        shell_.prompts().information(QStringLiteral("Live network monitoring is already running."));
        return;
    }
    if (live_network_timer_ == nullptr) {
        live_network_timer_ = new QTimer(this);
        live_network_timer_->setObjectName(QStringLiteral("live_network_timer"));
        connect(live_network_timer_, &QTimer::timeout, this, [this] {
            guarded("live network snapshot", [this] { refresh_live_network_snapshot(false); });
        });
    }
    live_network_running_ = true;
    live_network_timer_->start(LIVE_NETWORK_POLL_MS);
    // The run's first snapshot has no growth, and its feed lines come before the start's own line. A
    // snapshot still being taken was asked for before the run: the run's first one follows it.
    const auto first_snapshot = [this] {
        live_network_previous_total_.reset();
        refresh_live_network_snapshot(true);
        after_snapshot_.push_back([this] {
            append_live_network_event(QStringLiteral("info"),
                                      QStringLiteral("Live network monitoring was enabled."));
        });
    };
    if (snapshot_pending_) {
        after_snapshot_.push_back(first_snapshot);
    } else {
        first_snapshot();
    }
}

void LiveNetworkPage::stop_live_network_monitoring() {
    widget();
    if (live_network_timer_ != nullptr) {
        live_network_timer_->stop();
    }
    live_network_running_ = false;
    // A tick's snapshot still being taken belongs to the run that ended: it is not applied.
    discard_pending_snapshot_ = snapshot_pending_ && !announce_pending_;
    update_live_network_status(QStringLiteral("Inactive"),
                               QStringLiteral("Live network monitoring is not running"));
    append_live_network_event(QStringLiteral("info"), QStringLiteral("Live network monitoring was stopped."));
}

void LiveNetworkPage::set_cards(const NetworkRiskSummary& s) {
    set_stat(w_.live_connections, QString::number(s.total));
    set_stat(w_.established, QString::number(s.established));
    set_stat(w_.syn_sent, QString::number(s.syn_sent));
    set_stat(w_.time_wait, QString::number(s.time_wait));
    set_stat(w_.external_peers, QString::number(s.external_peers));
    set_stat(w_.top_remote_host, qt(s.top_remote_host));
    set_stat(w_.burst_growth, QString::number(s.growth));
    set_stat(w_.listening, QString::number(s.listening));
    set_stat(w_.risk_level, qt(s.severity));
    set_stat(w_.last_snapshot, qt(live_network_last_updated_));
}

void LiveNetworkPage::refresh_live_network_snapshot(bool announce_status) {
    widget();
    if (snapshot_pending_) {
        // A tick while the last snapshot is still being taken is skipped; a manual refresh is answered by
        // the coming snapshot.
        announce_pending_ = announce_pending_ || announce_status;
        return;
    }
    snapshot_pending_ = true;
    announce_pending_ = announce_status;
    AutoBlockPolicy policy;
    policy.enabled = live_network_auto_block_enabled_;
    policy.threshold = live_network_auto_block_threshold_;
    policy.admin = shell_.system().is_admin();
    policy.allowlist = live_network_allowlist_;
    policy.blocked = live_network_blocked_hosts_;
    policy.hits = live_network_critical_hits_;
    const platform::ConnectionList* connections = connections_;
    const platform::SystemFacilities* system = &shell_.system();
    const platform::NetworkAdapterSource* adapters = adapters_;
    const std::optional<long long> previous_total = live_network_previous_total_;
    QPointer<LiveNetworkPage> self(this);
    shell_.short_tasks().run(
        id(), QStringLiteral("Live network snapshot"),
        [connections, system, adapters, previous_total, policy = std::move(policy)]() -> std::any {
            return take_live_network_snapshot(*connections, *system, *adapters, previous_total, policy);
        },
        [self](const ShortTaskResult& result) {
            if (self.isNull()) {
                return;
            }
            self->snapshot_pending_ = false;
            const bool announce = self->announce_pending_;
            self->announce_pending_ = false;
            const bool discard = self->discard_pending_snapshot_;
            self->discard_pending_snapshot_ = false;
            self->guarded("live network snapshot", [&] {
                if (discard) {
                    if (!self->live_network_running_) {
                        // The wait text of the dropped snapshot goes.
                        self->shell_.set_status(QStringLiteral("Inactive"),
                                                QStringLiteral("Live network monitoring is not running"));
                    }
                    return;
                }
                if (result.ok()) {
                    self->apply_snapshot(std::any_cast<const LiveNetworkSnapshot&>(result.value), announce);
                } else if (!result.stopped) {
                    self->shell_.log(QStringLiteral("[-] Live network snapshot: ") + result.error);
                }
            });
            // What waited for this snapshot (the start of a run) follows it.
            std::vector<std::function<void()>> waiting;
            waiting.swap(self->after_snapshot_);
            for (const auto& each : waiting) {
                self->guarded("live network snapshot", each);
            }
        });
}

void LiveNetworkPage::apply_snapshot(const LiveNetworkSnapshot& snapshot, bool announce_status) {
    const NetworkRiskSummary& summary = snapshot.summary;
    live_network_previous_total_ = summary.total;
    live_network_rows_ = snapshot.rows;
    live_network_summary_data_ = summary;
    live_network_last_updated_ = local_stamp("%Y-%m-%d %H:%M:%S");

    set_cards(summary);
    apply_live_network_filters();
    w_.header_label->setText(qt(live_network_header_text(summary)));
    append_live_network_event(
        QStringLiteral("info"),
        QStringLiteral("Connections=%1, established=%2, external_peers=%3, top_remote=%4 (%5), severity=%6")
            .arg(summary.total)
            .arg(summary.established)
            .arg(summary.external_peers)
            .arg(qt(summary.top_remote_host))
            .arg(summary.top_remote_count)
            .arg(qt(summary.severity)));

    if (summary.severity == "Critical") {
        append_live_network_event(QStringLiteral("critical"), qt(live_network_source_line(summary)));
        emit shell_.shell_signals().tray_message_requested(QStringLiteral("Tarvenix"), qt(summary.summary));
        count_critical_hit(snapshot.auto_block);
        if (!live_network_alert_active_) {
            live_network_alert_active_ = true;
            show_live_network_threat_alert(summary);
        } else if (auto* open = qobject_cast<LiveNetworkAlertDialog*>(
                       shell_.prompts().open_alert(QStringLiteral("live_network_threat")))) {
            // The open alert of this run shows the newest figures.
            open->show_summary(summary, live_network_last_updated_, live_network_rows_);
        }
    } else if (summary.severity == "Warning") {
        append_live_network_event(QStringLiteral("warning"), qt(live_network_source_line(summary)));
        live_network_alert_active_ = false;
    } else {
        live_network_alert_active_ = false;
    }

    if (live_network_running_ || announce_status) {
        const QString text = summary.severity == "Critical"  ? QStringLiteral("Live network critical")
                             : summary.severity == "Warning" ? QStringLiteral("Live network warning")
                                                             : QStringLiteral("Live network monitoring");
        update_live_network_status(text, qt(summary.summary + " Source: " + summary.top_remote_host));
    }
}

void LiveNetworkPage::count_critical_hit(const AutoBlockOutcome& outcome) {
    if (outcome.host.empty()) {
        return;
    }
    const std::string& host = outcome.host;
    const int hits = live_network_critical_hits_.add(host);
    const QString shown = qt(host);
    switch (outcome.kind) {
        case AutoBlockOutcome::Kind::none:
            return;
        case AutoBlockOutcome::Kind::skipped:
            append_live_network_event(
                QStringLiteral("info"),
                QStringLiteral("Auto-block skipped for %1: %2").arg(shown, qt(outcome.payload)));
            return;
        case AutoBlockOutcome::Kind::blocked:
            remember_blocked_host(live_network_last_blocked_hosts_, host);
            live_network_blocked_hosts_.insert(host);
            append_live_network_event(
                QStringLiteral("critical"),
                QStringLiteral("Auto-block applied to %1 after %2 critical detection(s). Rule=%3")
                    .arg(shown)
                    .arg(hits)
                    .arg(qt(outcome.payload)));
            live_network_critical_hits_.reset(host);
            return;
        case AutoBlockOutcome::Kind::failed:
            append_live_network_event(
                QStringLiteral("warning"),
                QStringLiteral("Auto-block failed for %1: %2").arg(shown, qt(outcome.payload)));
            return;
    }
}

void LiveNetworkPage::run_operation(const QString& name, std::function<std::any()> job,
                                    std::function<void(const ShortTaskResult&)> apply) {
    if (++operations_pending_ == 1) {
        set_operation_controls_enabled(false);
    }
    QPointer<LiveNetworkPage> self(this);
    shell_.short_tasks().run(id(), name, std::move(job),
                             [self, apply = std::move(apply)](const ShortTaskResult& result) {
                                 if (self.isNull()) {
                                     return;
                                 }
                                 QTimer::singleShot(0, self.data(), [self, apply, result] {
                                     self->guarded("live network operation", [&] { apply(result); });
                                     self->operation_finished();
                                 });
                             });
}

void LiveNetworkPage::operation_finished() {
    if (--operations_pending_ == 0) {
        set_operation_controls_enabled(true);
    }
}

void LiveNetworkPage::set_operation_controls_enabled(bool enabled) {
    if (built_) {
        for (QPushButton* button : std::as_const(w_.buttons)) {
            static const QStringList STARTS_AN_OPERATION = {
                QStringLiteral("Block Selected Remote Host"), QStringLiteral("Block Top Remote Host"),
                QStringLiteral("Unblock Host"), QStringLiteral("Emergency Lockdown"),
                QStringLiteral("Blocked Hosts Manager")};
            if (STARTS_AN_OPERATION.contains(button->text())) {
                button->setEnabled(enabled);
            }
        }
    }
    for (QAction* action : std::as_const(published_actions_)) {
        if (action->objectName() == QLatin1String("show_blocked_hosts_manager")) {
            action->setEnabled(enabled);
        }
    }
    if (manager_ != nullptr) {
        for (QPushButton* button :
             {manager_->refresh_button(), manager_->unblock_button(), manager_->unblock_all_button()}) {
            button->setEnabled(enabled);
        }
    }
}

void LiveNetworkPage::operation_stopped(const QString& what) {
    shell_.set_status(QStringLiteral("Operation stopped"),
                      QStringLiteral("%1 was stopped before it finished").arg(what));
}

void LiveNetworkPage::apply_live_network_filters() {
    widget();
    const auto state = static_cast<StateFilter>(std::clamp(w_.state_combo->currentIndex(), 0, 4));
    const std::vector<std::size_t> kept =
        filter_live_network_rows(live_network_rows_, state, utf8(w_.search_edit->text()));
    const std::size_t shown = std::min(kept.size(), LIVE_NETWORK_TABLE_LIMIT);
    QTableWidget* table = w_.live_network_table;
    table->setUpdatesEnabled(false);
    // Columns sized to their contents would be measured again at every cell: measured once, at the end.
    QHeaderView* header = table->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::Interactive);
    header->setSectionResizeMode(3, QHeaderView::Interactive);
    table->clearContents();
    table->setRowCount(static_cast<int>(shown));
    for (std::size_t i = 0; i < shown; ++i) {
        const ConnectionRow& row = live_network_rows_[kept[i]];
        const std::string state_text = upper_ascii(row.state);
        const StateColours* colours = nullptr;
        for (const auto& each : STATE_COLOURS) {
            if (state_text == each.state) {
                colours = &each;
            }
        }
        int column = 0;
        for (const std::string* text : {&row.protocol, &row.local, &row.remote, &row.state}) {
            auto* item = new QTableWidgetItem(qt(*text));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            if (colours != nullptr) {
                item->setForeground(QColor(QLatin1String(colours->text)));
                item->setBackground(QColor(QLatin1String(colours->background)));
            }
            table->setItem(static_cast<int>(i), column++, item);
        }
    }
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    table->setUpdatesEnabled(true);
    w_.visible_count_label->setText(qt(visible_connections_text(kept.size(), shown)));
    w_.summary_box->setPlainText(build_live_network_summary_text());
}

QString LiveNetworkPage::build_live_network_summary_text() const {
    return qt(live_network_summary_text(live_network_summary_data_ ? &*live_network_summary_data_ : nullptr,
                                        live_network_last_updated_, live_network_rows_));
}

void LiveNetworkPage::update_live_network_status(const QString& text, const QString& detail) {
    widget();
    w_.status_label->setText(text);
    w_.badge->setText(qt(live_network_badge_text(utf8(text))));
    shell_.set_status(text, detail);
}

void LiveNetworkPage::append_live_network_event(const QString& level, const QString& message) {
    widget();
    const QString line = qt(live_network_feed_line(local_stamp("%H:%M:%S"), utf8(level), utf8(message)));
    // Inserted as plain text in a paragraph of its own: hosts and shell errors never become markup.
    QTextCursor cursor(w_.feed->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
    cursor.insertText(line);
    QScrollBar* bar = w_.feed->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void LiveNetworkPage::show_live_network_threat_alert(const NetworkRiskSummary& summary) {
    widget();
    if (summary.severity != "Critical") {
        return;
    }
    const QString kind = QStringLiteral("live_network_threat");
    if (auto* open = qobject_cast<LiveNetworkAlertDialog*>(shell_.prompts().open_alert(kind))) {
        open->show_summary(summary, live_network_last_updated_, live_network_rows_);
        open->raise();
        return;
    }
    auto dialog = std::make_unique<LiveNetworkAlertDialog>(summary, live_network_last_updated_,
                                                           live_network_rows_, shell_.window_widget());
    connect(dialog.get(), &LiveNetworkAlertDialog::open_live_network, this, [this] {
        // The window's navigation (back from the tray, the tab, its status) when it has one.
        QAction* navigation = shell_.page_action(QStringLiteral("open_live_network_center"));
        if (navigation != nullptr && !published_actions_.contains(navigation)) {
            navigation->trigger();
        } else {
            open_live_network_center();
        }
    });
    shell_.prompts().show_alert(kind, std::move(dialog));
}

void LiveNetworkPage::open_live_network_center() {
    widget();
    QWidget* window = shell_.window_widget();
    if (window->isMinimized() || !window->isVisible()) {
        window->showNormal();
    }
    window->raise();
    window->activateWindow();
    shell_.show_page(id());
}

void LiveNetworkPage::refresh_live_network_allowlist_box() {
    widget();
    w_.allowlist_box->setPlainText(qt(trusted_hosts_text(live_network_allowlist_)));
}

void LiveNetworkPage::update_live_network_policy_from_controls() {
    widget();
    live_network_auto_block_enabled_ = w_.auto_block_check->isChecked();
    live_network_auto_block_threshold_ = threshold_for_index(w_.threshold_combo->currentIndex());
}

bool LiveNetworkPage::host_is_allowlisted(const std::string& host) const {
    return host_in_list(live_network_allowlist_, host);
}

// --- Reports ---

namespace {

LiveNetworkReportFields report_fields(const LiveNetworkWidgets& w) {
    LiveNetworkReportFields f;
    f.status = utf8(w.status_label->text());
    f.severity = utf8(w.risk_level.value->text());
    f.last_snapshot = utf8(w.last_snapshot.value->text());
    f.connections = utf8(w.live_connections.value->text());
    f.established = utf8(w.established.value->text());
    f.listening = utf8(w.listening.value->text());
    f.syn_sent = utf8(w.syn_sent.value->text());
    f.time_wait = utf8(w.time_wait.value->text());
    f.external_peers = utf8(w.external_peers.value->text());
    f.top_remote_host = utf8(w.top_remote_host.value->text());
    f.burst_growth = utf8(w.burst_growth.value->text());
    f.summary_box = utf8(w.summary_box->toPlainText());
    f.feed = utf8(w.feed->toPlainText());
    return f;
}

}  // namespace

void LiveNetworkPage::copy_live_network_report() {
    widget();
    QGuiApplication::clipboard()->setText(qt(live_network_clipboard_report(report_fields(w_))));
    shell_.set_status(QStringLiteral("Live network report copied"),
                      QStringLiteral("The live network report was copied to the clipboard"));
}

void LiveNetworkPage::export_live_network_incident_report() {
    widget();
    const QString report_file = shell_.workspace().report_file().trimmed();
    // Without a report file there is no folder beside it: the data folder stands in.
    const std::filesystem::path folder =
        report_file.isEmpty() ? USER_DATA_DIR() : expand_user_path(report_file).parent_path();
    SaveFileRequest request;
    request.title = QStringLiteral("Export Live Network Incident Report");
    request.directory = path_to_qstring(folder);
    request.proposed_name = qt(incident_report_file_name(local_stamp("%Y%m%d_%H%M%S")));
    request.default_suffix = QStringLiteral("txt");
    request.filters = {QStringLiteral("Text files (*.txt)"), QStringLiteral("All files (*.*)")};
    const QString chosen = shell_.prompts().choose_save_file_as(request);
    if (chosen.isEmpty()) {
        return;
    }
    IncidentReportInputs inputs;
    inputs.fields = report_fields(w_);
    inputs.generated = local_stamp("%Y-%m-%d %H:%M:%S");
    inputs.auto_block_enabled = live_network_auto_block_enabled_;
    inputs.auto_block_threshold = live_network_auto_block_threshold_;
    inputs.trusted_hosts_box = utf8(w_.allowlist_box->toPlainText());
    inputs.top_peers = top_live_network_peers(live_network_rows_, 10);
    inputs.recent_blocked_hosts = live_network_last_blocked_hosts_;
    const std::filesystem::path file = std::filesystem::absolute(path_from_qstring(chosen));
    try {
        platform::write_file_atomically(file, live_network_incident_report(inputs));
    } catch (const std::exception& failure) {
        shell_.prompts().critical(QStringLiteral("The incident report could not be saved:\n%1\n\n%2")
                                      .arg(path_to_qstring(file), QString::fromStdString(failure.what())));
        return;
    }
    append_live_network_event(QStringLiteral("info"),
                              QStringLiteral("Incident report exported: %1").arg(path_to_qstring(file)));
    shell_.set_status(
        QStringLiteral("Incident report exported"),
        QStringLiteral("Live network incident report saved to %1").arg(path_to_qstring(file.filename())));
}

// --- Settings ---

void LiveNetworkPage::load_settings(const QJsonObject& settings) {
    w_.auto_start_check->setChecked(
        settings_truth(settings.value(QStringLiteral("live_network_auto_start"))));
    const QJsonValue allowlist = settings.value(QStringLiteral("live_network_allowlist"));
    if (allowlist.isUndefined() || allowlist.isArray()) {
        // Entries past the limit are not read; the file keeps them until the workspace is saved.
        const QJsonArray listed = allowlist.toArray();
        const qsizetype read =
            std::min(listed.size(), static_cast<qsizetype>(LIVE_NETWORK_MAX_TRUSTED_HOSTS));
        if (listed.size() > read) {
            shell_.log(
                QStringLiteral("[!] The settings file lists %1 trusted hosts; the live network monitor "
                               "reads the first %2 and left out %3. The file stays as it is until "
                               "the workspace is saved.")
                    .arg(listed.size())
                    .arg(read)
                    .arg(listed.size() - read));
        }
        std::vector<std::string> entries;
        entries.reserve(static_cast<std::size_t>(read));
        for (qsizetype i = 0; i < read; ++i) {
            entries.push_back(utf8(json_entry_text(listed[i])));
        }
        live_network_allowlist_ = normalized_allowlist(entries);
    }
    live_network_auto_block_enabled_ =
        settings_truth(settings.value(QStringLiteral("live_network_auto_block_enabled")));
    live_network_auto_block_threshold_ =
        threshold_from_json(settings.value(QStringLiteral("live_network_auto_block_threshold")));
    if (built_) {
        const QSignalBlocker block_check(w_.auto_block_check);
        const QSignalBlocker block_combo(w_.threshold_combo);
        w_.auto_block_check->setChecked(live_network_auto_block_enabled_);
        w_.threshold_combo->setCurrentIndex(threshold_index(live_network_auto_block_threshold_));
        refresh_live_network_allowlist_box();
    }
}

void LiveNetworkPage::save_settings(QJsonObject& settings) const {
    settings.insert(QStringLiteral("live_network_auto_start"), w_.auto_start_check->isChecked());
    QJsonArray allowlist;
    for (const auto& host : live_network_allowlist_) {
        allowlist.append(qt(host));
    }
    settings.insert(QStringLiteral("live_network_allowlist"), allowlist);
    settings.insert(QStringLiteral("live_network_auto_block_enabled"), live_network_auto_block_enabled_);
    settings.insert(QStringLiteral("live_network_auto_block_threshold"), live_network_auto_block_threshold_);
}

void LiveNetworkPage::runtime_services_ready() {
    if (w_.auto_start_check->isChecked()) {
        QTimer::singleShot(0, this, [this] {
            guarded("live network auto-start", [this] {
                if (!live_network_running_) {
                    start_live_network_monitoring();
                }
            });
        });
    }
}

}  // namespace tarvenix::network
