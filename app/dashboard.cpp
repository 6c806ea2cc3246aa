/*
 * Keeps the window's live figures current: CPU load, repaired files, a text summary and an
 * internet indicator. News subscriptions and shell signals store new counts in members and rewrite
 * widgets from them, so a full refresh can run without fresh news. Internet checks run one at a
 * time on a worker thread, and their answers return through queued connections. An answer updates
 * the indicator and a stored flag, which the summary picks up at its next rewrite.
 */
#include "app/dashboard.h"

#include <algorithm>

#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QTextEdit>

#include "app/shell/guard.h"
#include "app/shell/paths.h"
#include "app/shell/shell.h"
#include "app/shell/theme.h"

namespace tarvenix::app {

using namespace tarvenix::shell;

namespace {

// Keeps a label at least as wide as the widest of the texts it shows, in whatever font the style sheet
// gives it, so a new text never waits for a later layout pass to fit, and the card around it keeps its
// width.
class WidestTextWidth : public QObject {
public:
    // The label is the parent, so it deletes this filter along with itself. The first apply() sets
    // a width before any event arrives.
    WidestTextWidth(QLabel* label, QStringList texts)
        : QObject(label), label_(label), texts_(std::move(texts)) {
        label->installEventFilter(this);
        apply();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == label_ && (event->type() == QEvent::FontChange ||
                                  event->type() == QEvent::StyleChange || event->type() == QEvent::Polish)) {
            apply();
        }
        // The event is only observed: returning true would keep it from the label.
        return false;
    }

private:
    void apply() {
        const QFontMetrics metrics(label_->font());
        int widest = 0;
        for (const QString& text : texts_) {
            widest = std::max(widest, metrics.horizontalAdvance(text));
        }
        // contentsMargins() and margin() are separate insets, and the second applies on both
        // sides: a widest text of 90 with side margins of 4 and a margin of 2 gives 90 + 4 + 4 + 4
        // + 1 = 103.
        const QMargins margins = label_->contentsMargins();
        // One pixel for the rounding of fractional glyph advances.
        const int width = widest + margins.left() + margins.right() + 2 * label_->margin() + 1;
        if (label_->minimumWidth() != width) {
            label_->setMinimumWidth(width);
        }
    }

    QLabel* label_;
    const QStringList texts_;
};

}  // namespace

const QString Dashboard::CONNECTED_DOT_STYLE = shell::with_palette(
    QStringLiteral("background: {ONLINE_DOT}; border: 1px solid {ONLINE_DOT_BORDER}; border-radius: 6px;"));
const QString Dashboard::CONNECTED_LABEL_STYLE =
    shell::with_palette(QStringLiteral("color: {ONLINE_TEXT}; font-weight: 700;"));
const QString Dashboard::DISCONNECTED_DOT_STYLE = shell::with_palette(
    QStringLiteral("background: {OFFLINE_DOT}; border: 1px solid {OFFLINE_DOT_BORDER}; border-radius: 6px;"));
const QString Dashboard::DISCONNECTED_LABEL_STYLE =
    shell::with_palette(QStringLiteral("color: {OFFLINE_TEXT}; font-weight: 700;"));

// The shell, results, disk repair state and CPU times are kept by reference and must outlive the
// dashboard. No internet check starts here; that takes a call to
// request_internet_status_refresh().
Dashboard::Dashboard(Shell& shell, DashboardWidgets widgets, const CurrentResults& results,
                     DashboardNews feature_news, const platform::CpuTimes& cpu_times,
                     std::function<void()> tick_pages, std::vector<ReachabilityTarget> targets,
                     double timeout, QObject* parent)
    : QObject(parent),
      shell_(shell),
      widgets_(widgets),
      results_(results),
      disk_repair_(feature_news.disk_repair),
      cpu_(cpu_times),
      tick_pages_(std::move(tick_pages)),
      targets_(std::move(targets)),
      timeout_(timeout) {
    if (widgets_.internet_status_card != nullptr) {
        widgets_.internet_status_card->setToolTip(internet_status_detail_);
    }
    if (widgets_.internet_status_label != nullptr) {
        new WidestTextWidth(widgets_.internet_status_label,
                            {widgets_.internet_status_label->text(), QStringLiteral("Connected"),
                             QStringLiteral("Disconnected")});
    }
    ShellSignals& news = shell_.shell_signals();
    followed_.quarantine_listed =
        feature_news.security.quarantine_listed.subscribe([this](std::size_t count) {
            run_guarded(shell_, "Operations Hub", [this, count] {
                quarantine_items_ = static_cast<qsizetype>(count);
                update_operations_hub();
            });
        });
    connect(&news, &ShellSignals::results_changed, this,
            [this] { run_guarded(shell_, "Dashboard refresh", [this] { follow_results(); }); });
    followed_.repaired_total =
        feature_news.maintenance.repaired_total_changed.subscribe([this](long long total) {
            run_guarded(shell_, "Dashboard refresh", [this, total] {
                total_repaired_files_ = total;
                // The hub has no line for the repaired total, so only the card is rewritten.
                set_stat(widgets_.stat_repaired, QString::number(total_repaired_files_));
            });
        });
    connect(&news, &ShellSignals::task_finished, this,
            [this] { run_guarded(shell_, "Dashboard refresh", [this] { refresh_dashboard_metrics(); }); });
}

Dashboard::~Dashboard() {
    if (internet_status_worker_) {
        // Its answer has nowhere to go any more; the thread is only waited for (by the worker itself).
        disconnect(internet_status_worker_.get(), nullptr, this, nullptr);
        // This blocks until run() returns: with two targets at 1.5 seconds each, about 3 seconds
        // at worst.
        internet_status_worker_.reset();
    }
}

void Dashboard::follow_results() {
    // Detections are counted only here; the other refreshes reuse the stored number instead of
    // walking the rows again.
    threat_detections_ = count_threat_detections(results_.issue_rows());
    // New or cleared results move the repaired count and the hub's detection line at once.
    refresh_dashboard_metrics();
}

void Dashboard::refresh_dashboard_metrics() {
    // Each call replaces the meter's previous sample, so a refresh after a finished task also
    // shortens the span the next figure covers. The first successful reading shows 0%.
    set_stat(widgets_.stat_scanned, QStringLiteral("%1%").arg(cpu_.cpu_load_percent()));
    set_stat(widgets_.stat_repaired, QString::number(total_repaired_files_));
    update_operations_hub();
    if (tick_pages_) {
        tick_pages_();
    }
}

void Dashboard::request_internet_status_refresh() {
    if (internet_status_worker_ && internet_status_worker_->isRunning()) {
        return;
    }
    // A finished check whose end has not been handled yet is released here; the worker waits for its
    // thread to be wholly done before it goes.
    internet_status_worker_.reset();

    auto worker = std::make_unique<ConnectivityWorker>(targets_, timeout_);
    // The finished signal is queued, so it may be handled after a newer check began. If check 1
    // ends and a request starts check 2 first, the late handler still holds 1, compares it with 2
    // and leaves the new worker alone.
    const quint64 generation = ++internet_check_generation_;
    // The signal is emitted on the worker's thread; the queued connection runs the handler on the
    // dashboard's thread, where widgets may be touched.
    connect(
        worker.get(), &ConnectivityWorker::checked, this,
        [this](bool connected, const QString& detail) {
            run_guarded(shell_, "Internet status",
                        [&] { update_internet_status_indicator(connected, detail); });
        },
        Qt::QueuedConnection);
    connect(
        worker.get(), &QThread::finished, this,
        [this, generation] {
            run_guarded(shell_, "Internet status", [&] {
                if (generation == internet_check_generation_) {
                    clear_internet_status_worker();
                }
            });
        },
        Qt::QueuedConnection);
    internet_status_worker_ = std::move(worker);
    ++internet_checks_started_;
    internet_status_worker_->start();
}

void Dashboard::clear_internet_status_worker() {
    if (internet_status_worker_) {
        // QThread emits finished just before the thread has really ended, so the wait is brief
        // there; called during a check, it would block until the check is over.
        internet_status_worker_->wait();
        internet_status_worker_.reset();
    }
}

void Dashboard::update_internet_status_indicator(bool connected, const QString& detail) {
    internet_connected_ = connected;
    internet_status_detail_ = detail;
    // The answer is stored before this test, so the hub can report it even without the indicator.
    // With one of the three widgets missing, none of them is touched.
    if (widgets_.internet_status_dot == nullptr || widgets_.internet_status_label == nullptr ||
        widgets_.internet_status_card == nullptr) {
        return;
    }
    widgets_.internet_status_dot->setStyleSheet(connected ? CONNECTED_DOT_STYLE : DISCONNECTED_DOT_STYLE);
    widgets_.internet_status_label->setText(connected ? QStringLiteral("Connected")
                                                      : QStringLiteral("Disconnected"));
    widgets_.internet_status_label->setStyleSheet(connected ? CONNECTED_LABEL_STYLE
                                                            : DISCONNECTED_LABEL_STYLE);
    widgets_.internet_status_card->setToolTip(detail);
}

void Dashboard::update_operations_hub() {
    if (widgets_.ops_card == nullptr) {
        return;
    }
    // Status and detail are read from the labels' current text, so a label changed later shows up
    // here only at the next call.
    const Workspace& workspace = shell_.workspace();
    OperationsHubFacts facts;
    facts.drive = workspace.drive();
    facts.target_folder = expand_tilde(workspace.target_folder());
    facts.status = widgets_.status_label != nullptr ? widgets_.status_label->text() : QString();
    facts.detail = widgets_.detail_label != nullptr ? widgets_.detail_label->text() : QString();
    facts.quarantine_items = quarantine_items_;
    facts.threat_detections = threat_detections_;
    // Still empty before the first answer, which operations_hub_text() shows as "Checking" rather
    // than "Disconnected".
    facts.internet_connected = internet_connected_;
    facts.restart_pending = disk_repair_.restart_required.load();
    const QString text = operations_hub_text(facts);
    // Rewritten only when it changed, so a reader's selection and scroll position survive the ticks.
    if (widgets_.ops_card->toPlainText() != text) {
        widgets_.ops_card->setPlainText(text);
    }
}

}  // namespace tarvenix::app
