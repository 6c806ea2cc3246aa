// The Live Network tab's state: monitoring and the snapshot, the filters, the alert, the reports and the
// settings it owns. The defence actions are in live_network_defense.cpp, the widgets in
// live_network_view.cpp.
#include "network/ui/live_network_page.h"

#include <algorithm>
#include <ctime>

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "app/shell/constants.h"
#include "app/shell/guard.h"
#include "app/shell/paths.h"
#include "app/shell/published_action.h"
#include "app/shell/settings_text.h"
#include "network/connection_source.h"
#include "network/live_network_text.h"
#include "network/remote_host.h"
#include "network/ui/blocked_hosts_dialog.h"
#include "network/ui/live_network_alert_dialog.h"
#include "network/ui/live_network_view.h"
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

// The buffer holds 31 characters and the terminator. The longest format used here, "%Y-%m-%d
// %H:%M:%S", needs 19. When a result does not fit, strftime returns 0 and leaves the buffer's
// contents unspecified, so a longer format needs a larger buffer.
std::string local_stamp(const char* format) {
    const std::tm parts = platform::local_time(std::time(nullptr));
    char buffer[32] = {};
    std::strftime(buffer, sizeof buffer, format, &parts);
    return buffer;
}

// Has no newline at its end, because append_live_network_event puts one before each line it adds.
const QString FEED_START = QStringLiteral(
    "Live network monitoring ready.\n\nStart monitoring to inspect active sockets, pressure spikes, peer "
    "concentration, and unusual connection bursts.");

// A threshold as the settings file holds it: a number truncated toward zero or a text of digits; any
// other value gives 2, as does a number other than 2, 3 or 4.
int threshold_from_json(const QJsonValue& value) {
    long long number = 0;
    if (value.isDouble()) {
        const double d = value.toDouble();
        // Converting a double that does not fit the integer type is undefined, so the range is
        // checked before the cast. 3.9 gives 3 and is kept, while 1e12 leaves number at 0 and so
        // ends as 2.
        if (d > -1e9 && d < 1e9) {
            number = static_cast<long long>(d);
        }
    } else if (value.isString()) {
        bool ok = false;
        const QString text = value.toString();
        // all_of is true for an empty range, hence the separate test for empty text. Signs and
        // spaces, which toLongLong would accept, fail the digit test: "3" passes, "+3" and " 3" do
        // not.
        const bool digits = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        });
        number = digits ? text.toLongLong(&ok) : 0;
        // ok is still false when the text was not all digits, and toLongLong sets it to false when
        // a long run of digits overflows. Both cases end in the default.
        if (!ok) {
            number = 0;
        }
    }
    return number >= 2 && number <= 4 ? static_cast<int>(number) : 2;
}

// Turns one allowlist entry into text whatever its JSON type. Seventeen significant digits are
// enough to tell any two doubles apart, and a whole number such as 10 still comes out as "10".
// Null, arrays and objects give an empty string.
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

LiveNetworkPage::LiveNetworkPage(Shell& shell, QObject* parent)
    : QObject(parent),
      shell_(shell),
      connections_(&platform::system_connection_list()),
      adapters_(&platform::system_network_adapters()),
      status_text_(QStringLiteral("Inactive")),
      badge_text_(QStringLiteral("NETWORK MONITOR READY")),
      header_text_(QStringLiteral("Start live monitoring to watch real-time connection pressure, peer "
                                  "concentration, and possible flood indicators.")),
      feed_text_(FEED_START),
      summary_text_(
          QStringLiteral("Executive summary will appear here after the first live network snapshot.")),
      visible_count_text_(QStringLiteral("0 visible connections")) {
    setObjectName(QStringLiteral("liveNetwork"));
    publish_actions();
    // Ending the application stops monitoring (tray Exit, File > Exit, a real close).
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
        // Without this test, quitting with the monitor idle would still add a "was stopped" line
        // and set the status, since the stop method does not check the flag itself.
        if (live_network_running_) {
            stop_live_network_monitoring();
        }
    });
}

LiveNetworkPage::~LiveNetworkPage() {
    // A view the window never took into a tab has no parent to end it.
    if (view_ && view_->parent() == nullptr) {
        delete view_.data();
    }
}

// The view is built on the first request and handed out again on later ones, so a page that is
// never shown makes no widgets.
QWidget* LiveNetworkPage::widget() {
    if (!view_) {
        view_ = new LiveNetworkView(*this);
    }
    return view_;
}

// Makes one action for each table row. Two of the names are used again as text:
// set_operation_controls_enabled finds the manager's action by its object name, and the threat
// alert asks the shell for "open_live_network_center". Rename them in all places together.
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
        // The table is local to this method, so the lambda captures a copy of the member pointer
        // and not a reference to the row.
        const auto operation = each.operation;
        published_actions_.append(make_published_action(
            this, each.name, each.text, [this, operation] { (this->*operation)(); },
            [this](const QString& message) { shell_.log(message); }));
    }
}

std::vector<platform::NetworkAdapter> LiveNetworkPage::adapters() const {
    return adapters_->adapters();
}

// A run_dialog_ function, when set, takes the place of the shell's prompts, and its return value
// is the dialog's result.
int LiveNetworkPage::run_dialog(QDialog& dialog) {
    if (run_dialog_) {
        return run_dialog_(dialog);
    }
    shell_.prompts().run_dialog(dialog);
    return dialog.result();
}

// --- Monitoring ---

void LiveNetworkPage::start_live_network_monitoring() {
    // A second start only shows the message; the timer keeps its rhythm and the growth base is not
    // reset.
    if (live_network_running_) {
        shell_.prompts().information(QStringLiteral("Live network monitoring is already running."));
        return;
    }
    // The timer is made once and reused by later runs. Making the connection on each start would
    // take several snapshots for every tick.
    if (live_network_timer_ == nullptr) {
        live_network_timer_ = new QTimer(this);
        live_network_timer_->setObjectName(QStringLiteral("live_network_timer"));
        connect(live_network_timer_, &QTimer::timeout, this, [this] {
            run_guarded(shell_, "live network snapshot", [this] { refresh_live_network_snapshot(false); });
        });
    }
    // Set before the first snapshot is asked for, because apply_snapshot and the discard branch
    // both read it to decide what the status shows.
    live_network_running_ = true;
    live_network_timer_->start(LIVE_NETWORK_POLL_MS);
    // The run's first snapshot has no growth, and its feed lines come before the start's own line. A
    // snapshot still being taken was asked for before the run: the run's first one follows it.
    const auto first_snapshot = [this] {
        // The reset belongs inside the lambda. A snapshot still being taken stores its own total
        // when it is applied, which would undo a reset made at the moment of the start.
        live_network_previous_total_.reset();
        refresh_live_network_snapshot(true);
        after_snapshot_.push_back([this] {
            append_live_network_event(QStringLiteral("info"),
                                      QStringLiteral("Live network monitoring was enabled."));
        });
    };
    // If a start comes while a snapshot is being taken, a direct refresh would return early and
    // merely join that snapshot. Queued here, first_snapshot runs once the pending flag is clear
    // and so really takes a new one.
    if (snapshot_pending_) {
        after_snapshot_.push_back(first_snapshot);
    } else {
        first_snapshot();
    }
}

// Works without a timer too, for a page that was never started. Whether the coming result is
// dropped depends on announce_pending_ at this moment: it is set when an announced refresh began
// the snapshot or joined it, and then the result is kept.
void LiveNetworkPage::stop_live_network_monitoring() {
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

// Takes the time from live_network_last_updated_, not from the summary, so the caller must set
// that stamp first. The card texts are also what report_fields copies into the reports.
void LiveNetworkPage::set_cards(const NetworkRiskSummary& s) {
    cards_.live_connections = QString::number(s.total);
    cards_.established = QString::number(s.established);
    cards_.syn_sent = QString::number(s.syn_sent);
    cards_.time_wait = QString::number(s.time_wait);
    cards_.external_peers = QString::number(s.external_peers);
    cards_.top_remote_host = qt(s.top_remote_host);
    cards_.burst_growth = QString::number(s.growth);
    cards_.listening = QString::number(s.listening);
    cards_.risk_level = qt(s.severity);
    cards_.last_snapshot = qt(live_network_last_updated_);
    emit cards_changed();
}

// Takes at most one snapshot at a time. The job works on a copy of the policy and on plain
// pointers, not on the page, so changes made to the settings meanwhile count from the next
// snapshot on. The second lambda receives the result, clears the flags, applies or drops the
// snapshot, and then runs what was queued in after_snapshot_.
void LiveNetworkPage::refresh_live_network_snapshot(bool announce_status) {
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
    // The job keeps only these pointers, so the connection list, the system facilities and the
    // adapter source must outlive it.
    const platform::ConnectionList* connections = connections_;
    const platform::SystemFacilities* system = &shell_.system();
    const platform::NetworkAdapterSource* adapters = adapters_;
    const std::optional<long long> previous_total = live_network_previous_total_;
    // The page may be gone when the result arrives. The guarded pointer then reads as null and the
    // result is ignored.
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
            // The three flags are read and cleared before any work is done with the result. A
            // queued first_snapshot calls refresh_live_network_snapshot again, which would return
            // at once if the pending flag were still set.
            self->snapshot_pending_ = false;
            const bool announce = self->announce_pending_;
            self->announce_pending_ = false;
            const bool discard = self->discard_pending_snapshot_;
            self->discard_pending_snapshot_ = false;
            run_guarded(self->shell_, "live network snapshot", [&] {
                if (discard) {
                    // If monitoring was stopped and started again while the snapshot was being
                    // taken, the dropped result must not put "Inactive" over the new run's status.
                    if (!self->live_network_running_) {
                        // The wait text of the dropped snapshot goes.
                        self->shell_.set_status(QStringLiteral("Inactive"),
                                                QStringLiteral("Live network monitoring is not running"));
                    }
                    return;
                }
                if (result.ok()) {
                    // The cast throws unless the any holds exactly a LiveNetworkSnapshot, so the
                    // job's return type and this line must change together.
                    self->apply_snapshot(std::any_cast<const LiveNetworkSnapshot&>(result.value), announce);
                } else if (!result.stopped) {
                    // A stopped task is passed over without a log line, and a failed one is
                    // logged. In both cases the page keeps the rows and figures it had.
                    self->shell_.log(QStringLiteral("[-] Live network snapshot: ") + result.error);
                }
            });
            // What waited for this snapshot (the start of a run) follows it.
            std::vector<std::function<void()>> waiting;
            // The list is swapped out before it runs because first_snapshot adds the "was enabled"
            // line to after_snapshot_. That would disturb a loop over the member itself, and the
            // line has to wait for the next snapshot anyway. The queue also runs after a dropped
            // or failed snapshot, so a waiting start is not lost.
            waiting.swap(self->after_snapshot_);
            for (const auto& each : waiting) {
                run_guarded(self->shell_, "live network snapshot", each);
            }
        });
}

// Stores the new data first and then refreshes what is shown, since the cards, the filters and the
// summary text all read the members. The feed line, the severity handling and the status follow.
void LiveNetworkPage::apply_snapshot(const LiveNetworkSnapshot& snapshot, bool announce_status) {
    const NetworkRiskSummary& summary = snapshot.summary;
    // This total goes into the next job as the base for the growth figure.
    live_network_previous_total_ = summary.total;
    live_network_rows_ = snapshot.rows;
    live_network_summary_data_ = summary;
    // The time of applying, not of taking. It must be set before set_cards and
    // apply_live_network_filters, which both show it.
    live_network_last_updated_ = local_stamp("%Y-%m-%d %H:%M:%S");

    set_cards(summary);
    apply_live_network_filters();
    header_text_ = qt(live_network_header_text(summary));
    emit header_changed();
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
        // The flag allows one alert for each unbroken stretch of critical snapshots. For Critical,
        // Critical, Warning, Critical, the first opens the alert, the second only updates it if it
        // is still open, the Warning clears the flag, and the last one alerts again. An alert the
        // user closed therefore does not return with every tick.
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

    // Outside a run, only an announced refresh may change the status line.
    if (live_network_running_ || announce_status) {
        const QString text = summary.severity == "Critical"  ? QStringLiteral("Live network critical")
                             : summary.severity == "Warning" ? QStringLiteral("Live network warning")
                                                             : QStringLiteral("Live network monitoring");
        update_live_network_status(text, qt(summary.summary + " Source: " + summary.top_remote_host));
    }
}

// Records what the snapshot's job reported; nothing is blocked here. A named host gets its hit
// counted whatever the outcome, and only a successful block sets the count back, so after a
// skipped or failed attempt the count carries on.
void LiveNetworkPage::count_critical_hit(const AutoBlockOutcome& outcome) {
    if (outcome.host.empty()) {
        return;
    }
    const std::string& host = outcome.host;
    // The job worked with a copy of the counters made before this hit was added.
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
            // Two records with different uses: the recent list goes into the incident report, and
            // the set goes into the next job's policy as the hosts already blocked.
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

// Runs job as a short task and then hands its result to apply. The controls stay disabled from the
// first pending operation until the last one has been applied: with two overlapping, the count
// goes 1, 2, 1, 0, and only the steps to 1 at the start and to 0 at the end switch them.
void LiveNetworkPage::run_operation(const QString& name, std::function<std::any()> job,
                                    std::function<void(const ShortTaskResult&)> apply) {
    if (++operations_pending_ == 1) {
        set_operation_controls_enabled(false);
    }
    QPointer<LiveNetworkPage> self(this);
    shell_.short_tasks().run(
        id(), name, std::move(job), [self, apply = std::move(apply)](const ShortTaskResult& result) {
            if (self.isNull()) {
                return;
            }
            // Posted to the event loop, so apply runs after the task's callback has returned. The
            // lambda copies the result, as the reference is only good during the callback. With
            // the page as context, the call is dropped if the page is destroyed first.
            QTimer::singleShot(0, self.data(), [self, apply, result] {
                run_guarded(self->shell_, "live network operation", [&] { apply(result); });
                self->operation_finished();
            });
        });
}

// Must be called exactly once for each run_operation, or the controls stay disabled or come back
// too early.
void LiveNetworkPage::operation_finished() {
    if (--operations_pending_ == 0) {
        set_operation_controls_enabled(true);
    }
}

void LiveNetworkPage::set_operation_controls_enabled(bool enabled) {
    emit operations_busy_changed(!enabled);
    // Of the published actions only the manager's is switched; starting and stopping the monitor
    // stay available during an operation. as_const keeps the loop from detaching the Qt container.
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
    // The index is stored as it was given and limited here, because the cast to the enum checks
    // nothing. An index of -1 counts as 0, and 7 as 4.
    const auto state = static_cast<StateFilter>(std::clamp(state_filter_index_, 0, 4));
    const std::vector<std::size_t> kept =
        filter_live_network_rows(live_network_rows_, state, utf8(search_text_));
    // The table gets at most LIVE_NETWORK_TABLE_LIMIT entries, while the count text is given both
    // figures and can tell how many matched.
    const std::size_t shown = std::min(kept.size(), LIVE_NETWORK_TABLE_LIMIT);
    // These are positions in live_network_rows_, not rows, so they go stale when the rows are
    // replaced. That is why apply_snapshot filters again straight after storing new ones.
    shown_rows_.assign(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(shown));
    visible_count_text_ = qt(visible_connections_text(kept.size(), shown));
    // Built from all rows of the snapshot, not from the filtered ones. The signal comes last, when
    // the rows, the count and the summary agree.
    summary_text_ = build_live_network_summary_text();
    emit rows_changed();
}

void LiveNetworkPage::set_live_network_filters(int state_index, const QString& search) {
    state_filter_index_ = state_index;
    search_text_ = search;
    apply_live_network_filters();
}

// Before the first snapshot there is no summary, and the text function is passed a null pointer.
QString LiveNetworkPage::build_live_network_summary_text() const {
    return qt(live_network_summary_text(live_network_summary_data_ ? &*live_network_summary_data_ : nullptr,
                                        live_network_last_updated_, live_network_rows_));
}

// The badge is derived from the status text itself, so rewording a status can change the badge.
// The status text also goes into the reports.
void LiveNetworkPage::update_live_network_status(const QString& text, const QString& detail) {
    status_text_ = text;
    badge_text_ = qt(live_network_badge_text(utf8(text)));
    emit status_changed();
    shell_.set_status(text, detail);
}

// feed_text_ keeps the whole feed for the reports and for a view built later, while the signal
// carries just the new line without its newline.
void LiveNetworkPage::append_live_network_event(const QString& level, const QString& message) {
    const QString line = qt(live_network_feed_line(local_stamp("%H:%M:%S"), utf8(level), utf8(message)));
    feed_text_ += QLatin1Char('\n') + line;
    emit event_appended(line);
}

void LiveNetworkPage::show_live_network_threat_alert(const NetworkRiskSummary& summary) {
    if (summary.severity != "Critical") {
        return;
    }
    const QString kind = QStringLiteral("live_network_threat");
    // The cast gives null both when no alert of this kind is open and when the open one is another
    // type. An open alert is updated and raised, so no second one is stacked on it.
    if (auto* open = qobject_cast<LiveNetworkAlertDialog*>(shell_.prompts().open_alert(kind))) {
        open->show_summary(summary, live_network_last_updated_, live_network_rows_);
        open->raise();
        return;
    }
    auto dialog = std::make_unique<LiveNetworkAlertDialog>(summary, live_network_last_updated_,
                                                           live_network_rows_, shell_.window_widget());
    // Connected before the dialog is moved into show_alert, after which the local pointer is
    // empty.
    connect(dialog.get(), &LiveNetworkAlertDialog::open_live_network, this, [this] {
        // The window's navigation (back from the tray, the tab, its status) when it has one.
        QAction* navigation = shell_.page_action(QStringLiteral("open_live_network_center"));
        // The shell may return this page's own action of that name. That one leads to
        // open_live_network_center anyway, so it is called directly.
        if (navigation != nullptr && !published_actions_.contains(navigation)) {
            navigation->trigger();
        } else {
            open_live_network_center();
        }
    });
    shell_.prompts().show_alert(kind, std::move(dialog));
}

void LiveNetworkPage::open_live_network_center() {
    QWidget* window = shell_.window_widget();
    // showNormal would also shrink a maximized window, so it is used only when the window is
    // minimized or hidden.
    if (window->isMinimized() || !window->isVisible()) {
        window->showNormal();
    }
    window->raise();
    window->activateWindow();
    shell_.show_page(id());
}

QString LiveNetworkPage::trusted_hosts_text() const {
    // The namespace has to be named: inside the class, the plain name finds this method, which
    // takes no argument.
    return qt(network::trusted_hosts_text(live_network_allowlist_));
}

// Stores both values as given and emits nothing. A snapshot already being taken goes on with the
// policy copied at its start.
void LiveNetworkPage::set_live_network_policy(bool auto_block, int threshold) {
    live_network_auto_block_enabled_ = auto_block;
    live_network_auto_block_threshold_ = threshold;
}

void LiveNetworkPage::set_live_network_auto_start(bool on) {
    // Emitting only on a real change keeps a control that both sets this value and follows the
    // signal from going round in a loop.
    if (live_network_auto_start_ != on) {
        live_network_auto_start_ = on;
        emit auto_start_changed(on);
    }
}

bool LiveNetworkPage::host_is_allowlisted(const std::string& host) const {
    return host_in_list(live_network_allowlist_, host);
}

// --- Reports ---

LiveNetworkReportFields LiveNetworkPage::report_fields() const {
    // Copies the texts as the page shows them and computes nothing anew, so the clipboard and the
    // incident report match what the user sees.
    LiveNetworkReportFields f;
    f.status = utf8(status_text_);
    f.severity = utf8(cards_.risk_level);
    f.last_snapshot = utf8(cards_.last_snapshot);
    f.connections = utf8(cards_.live_connections);
    f.established = utf8(cards_.established);
    f.listening = utf8(cards_.listening);
    f.syn_sent = utf8(cards_.syn_sent);
    f.time_wait = utf8(cards_.time_wait);
    f.external_peers = utf8(cards_.external_peers);
    f.top_remote_host = utf8(cards_.top_remote_host);
    f.burst_growth = utf8(cards_.burst_growth);
    f.summary_box = utf8(summary_text_);
    f.feed = utf8(feed_text_);
    return f;
}

void LiveNetworkPage::copy_live_network_report() {
    QGuiApplication::clipboard()->setText(qt(live_network_clipboard_report(report_fields())));
    shell_.set_status(QStringLiteral("Live network report copied"),
                      QStringLiteral("The live network report was copied to the clipboard"));
}

void LiveNetworkPage::export_live_network_incident_report() {
    const QString report_file = shell_.workspace().report_file().trimmed();
    // Without a report file there is no folder beside it: the data folder stands in.
    const std::filesystem::path folder =
        report_file.isEmpty() ? USER_DATA_DIR() : expand_user_path(report_file).parent_path();
    SaveFileRequest request;
    request.title = QStringLiteral("Export Live Network Incident Report");
    request.directory = path_to_qstring(folder);
    // The stamp in the name has no colons, which Windows does not allow in file names.
    request.proposed_name = qt(incident_report_file_name(local_stamp("%Y%m%d_%H%M%S")));
    request.default_suffix = QStringLiteral("txt");
    request.filters = {QStringLiteral("Text files (*.txt)"), QStringLiteral("All files (*.*)")};
    const QString chosen = shell_.prompts().choose_save_file_as(request);
    // An empty answer means the user cancelled: nothing is written, and the feed and status stay
    // as they are.
    if (chosen.isEmpty()) {
        return;
    }
    IncidentReportInputs inputs;
    inputs.fields = report_fields();
    inputs.generated = local_stamp("%Y-%m-%d %H:%M:%S");
    inputs.auto_block_enabled = live_network_auto_block_enabled_;
    inputs.auto_block_threshold = live_network_auto_block_threshold_;
    inputs.trusted_hosts_box = utf8(trusted_hosts_text());
    inputs.top_peers = top_live_network_peers(live_network_rows_, 10);
    inputs.recent_blocked_hosts = live_network_last_blocked_hosts_;
    // Made absolute so that the messages name the full place even when a relative path was chosen.
    const std::filesystem::path file = std::filesystem::absolute(path_from_qstring(chosen));
    try {
        platform::write_file_atomically(file, live_network_incident_report(inputs));
    } catch (const std::exception& failure) {
        // Both texts are given in one arg call, so a percent sign with a digit in the path is not
        // taken for a placeholder. The return keeps a failed export from being reported as done.
        shell_.prompts().critical(QStringLiteral("The incident report could not be saved:\n%1\n\n%2")
                                      .arg(path_to_qstring(file), QString::fromStdString(failure.what())));
        return;
    }
    // The report's fields were gathered before this line is added, so the exported feed does not
    // mention its own export.
    append_live_network_event(QStringLiteral("info"),
                              QStringLiteral("Incident report exported: %1").arg(path_to_qstring(file)));
    shell_.set_status(
        QStringLiteral("Incident report exported"),
        QStringLiteral("Live network incident report saved to %1").arg(path_to_qstring(file.filename())));
}

// --- Settings ---

void LiveNetworkPage::load_settings(const QJsonObject& settings) {
    // Goes through the setter, so listeners hear of it only if the value differs from the current
    // one.
    set_live_network_auto_start(settings_truth(settings.value(QStringLiteral("live_network_auto_start"))));
    const QJsonValue allowlist = settings.value(QStringLiteral("live_network_allowlist"));
    // A missing key counts as an empty list and clears the allowlist. A value of another type,
    // such as null or a text, leaves the current list in place.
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
    // A missing key gives an undefined value, which threshold_from_json turns into 2.
    live_network_auto_block_threshold_ =
        threshold_from_json(settings.value(QStringLiteral("live_network_auto_block_threshold")));
    // Sent once, after the allowlist, the switch and the threshold are all in place, so a listener
    // never reads a half-loaded policy. It is sent even if nothing changed.
    emit policy_changed();
}

// Sets only its own four keys and leaves the rest of the object alone. The list written is the one
// in memory, after normalizing, not the text that was loaded.
void LiveNetworkPage::save_settings(QJsonObject& settings) const {
    settings.insert(QStringLiteral("live_network_auto_start"), live_network_auto_start_);
    QJsonArray allowlist;
    for (const auto& host : live_network_allowlist_) {
        allowlist.append(qt(host));
    }
    settings.insert(QStringLiteral("live_network_allowlist"), allowlist);
    settings.insert(QStringLiteral("live_network_auto_block_enabled"), live_network_auto_block_enabled_);
    settings.insert(QStringLiteral("live_network_auto_block_threshold"), live_network_auto_block_threshold_);
}

void LiveNetworkPage::runtime_services_ready() {
    if (live_network_auto_start_) {
        // The start is put off until the event loop runs again. The flag is tested once more
        // there, since monitoring may have been started in the meantime and a second start would
        // bring up the "already running" message.
        QTimer::singleShot(0, this, [this] {
            run_guarded(shell_, "live network auto-start", [this] {
                if (!live_network_running_) {
                    start_live_network_monitoring();
                }
            });
        });
    }
}

}  // namespace tarvenix::network
