#include "systools/ui/event_log_page.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>

#include "app/shell/published_action.h"
#include "platform/management_console.h"
#include "systools/ui/event_log_window.h"
#include "systools/ui/page_jobs.h"
#include "systools/ui/page_widgets.h"

namespace tarvenix::systools {

using namespace tarvenix::shell;

namespace {

// Shared by the copy, recommended and related commands, which all answer a missing selection in
// the same way.
const QString SELECT_FIRST = QStringLiteral("Select an event first.");

}  // namespace

EventLogPage::EventLogPage(Shell& shell, QObject* parent)
    : QObject(parent),
      shell_(shell),
      source_(native_event_log_source()),
      top_source_(QStringLiteral("-")),
      health_(QStringLiteral("Waiting")),
      detail_text_(QStringLiteral("Load recent events and select one row to inspect the full event detail.")),
      recommendation_(
          QStringLiteral("Load recent events and select one row to generate a recommended action path.")),
      primary_label_(QStringLiteral("Run Recommended Action")),
      secondary_label_(QStringLiteral("Open Related Tool")),
      log_name_(QStringLiteral("System")),
      level_filter_(QStringLiteral("All")) {
    setObjectName(QStringLiteral("eventLog"));
    const auto log = [this](const QString& message) { shell_.log(message); };
    open_action_ = make_published_action(
        this, "open_event_log_center", "Open Event Log Center", [this] { open_event_log_center(); }, log);
    load_action_ = make_published_action(
        this, "load_event_logs_from_menu", "Load Recent Events", [this] { load_event_logs_from_menu(); },
        log);
    event_viewer_action_ = make_published_action(
        this, "open_event_viewer", "Open Event Viewer", [this] { open_event_viewer(); }, log);
    // While a load runs, neither the button nor the menu's "Load Recent Events" starts another.
    follow_busy(shell_, this, id(), [this](bool busy) { show_busy(busy); });
}

// The center's window, when open, is the main window's child and outlives the pages: the window object
// takes the panel back from it and ends it first.
EventLogPage::~EventLogPage() = default;

EventLogWindow& EventLogPage::center() {
    if (!center_) {
        center_ = std::make_unique<EventLogWindow>(*this, shell_);
    }
    return *center_;
}

QWidget* EventLogPage::widget() {
    return center().panel();
}

QList<QAction*> EventLogPage::actions() {
    return {open_action_, load_action_, event_viewer_action_};
}

// The center has a single view, so every sub page id leads to it.
void EventLogPage::show_sub_page(const QString& /*sub_page_id*/) {
    open_event_log_center();
}

bool EventLogPage::busy() const {
    return shell_.short_tasks().busy(id());
}

void EventLogPage::show_busy(bool busy) {
    load_action_->setEnabled(!busy);
    emit busy_changed(busy);
}

void EventLogPage::open_event_log_center() {
    show_event_log_dialog();
}

void EventLogPage::load_event_logs_from_menu() {
    show_event_log_dialog();
    // Runs with the center already open, so a load that fails leaves the window up with the rows
    // it had before.
    refresh_event_logs();
}

void EventLogPage::show_event_log_dialog() {
    EventLogWindow& window = center();
    if (window.raise_if_open()) {
        return;
    }
    window.prepare();
    shell_.set_status(QStringLiteral("Event log center ready"),
                      QStringLiteral("Special Event Log window opened for investigation and response"));
    window.show();
}

void EventLogPage::refresh_event_logs() {
    const QString log_name = log_name_.trimmed();
    const QString level = level_filter_.trimmed();
    run_page_job(
        shell_, id(), QStringLiteral("Load Recent Events"),
        [source = source_, log = log_name.toStdString(), filter = level.toStdString()] {
            return load_event_log(source, log, filter);
        },
        [this, log_name, level](const EventLogLoad& load) { show_loaded_events(load, log_name, level); },
        {[this, log_name](const QString& failure) { show_load_failure(log_name, failure); },
         [this] {
             shell_.set_status(QStringLiteral("Event log not loaded"),
                               QStringLiteral("The event log load was stopped before it finished"));
         }});
}

void EventLogPage::show_load_failure(const QString& log_name, const QString& failure) {
    shell_.prompts().warning(QStringLiteral("Event log entries could not be loaded.\n\n") + failure);
    // The table and the other cards keep the last load; the verdict may not: it would vouch for a log
    // that was not read.
    const QString verdict = qs(std::string(EVENT_LOG_UNREADABLE_VERDICT));
    health_ = verdict;
    emit health_changed();
    recommendation_ = qs(unread_event_log_text(source_, log_name.toStdString(), failure.toStdString()));
    emit detail_changed();
    shell_.set_status(verdict,
                      QStringLiteral("%1 log entries could not be loaded: %2").arg(log_name, failure));
}

void EventLogPage::show_loaded_events(EventLogLoad load, const QString& log_name, const QString& level) {
    const bool read_nothing = load.read_nothing();
    rows_ = std::move(load.entries);
    selected_row_ = -1;
    EventLogSummary summary = review_event_entries(rows_);
    if (read_nothing) {
        // Nothing read is no evidence of health.
        summary.verdict = EVENT_LOG_EMPTY_VERDICT;
    }
    errors_ = summary.errors;
    top_source_ = qs(summary.top_source);
    emit events_changed();
    health_ = qs(summary.verdict);
    emit health_changed();

    detail_text_ = QStringLiteral("Select an event row to inspect the message and source details.");
    QString status_detail =
        QStringLiteral("%1 log entries were loaded with level filter: %2. %3.").arg(log_name, level, health_);
    if (!load.notice.empty()) {
        detail_text_ += QStringLiteral("\n\n") + qs(load.notice);
        status_detail += QStringLiteral(" ") + qs(load.notice);
    }
    recommendation_ = read_nothing
                          ? qs(unread_event_log_text(source_, log_name.toStdString(), {}))
                          : QStringLiteral("Select an event row to generate a recommended action path.");
    emit detail_changed();
    shell_.set_status(QStringLiteral("Event log loaded"), status_detail);
}

std::optional<EventLogEntry> EventLogPage::selected_event_item() const {
    if (selected_row_ < 0 || selected_row_ >= static_cast<int>(rows_.size())) {
        return std::nullopt;
    }
    return rows_[static_cast<std::size_t>(selected_row_)];
}

void EventLogPage::select_event_row(int row) {
    selected_row_ = row;
    update_event_detail();
}

void EventLogPage::update_event_detail() {
    if (selected_row_ < 0 || selected_row_ >= static_cast<int>(rows_.size())) {
        return;
    }
    EventLogEntry& entry = rows_[static_cast<std::size_t>(selected_row_)];
    entry.action_plan = event_action_plan(entry);
    detail_text_ = qs(event_detail_text(entry));
    recommendation_ = qs(event_recommendation_text(entry.action_plan));
    primary_label_ = qs(entry.action_plan.primary_label);
    secondary_label_ = qs(entry.action_plan.secondary_label);
    emit detail_changed();
}

void EventLogPage::copy_selected_event() {
    const auto entry = selected_event_item();
    if (!entry) {
        shell_.prompts().information(SELECT_FIRST);
        return;
    }
    QGuiApplication::clipboard()->setText(qs(event_detail_text(*entry)));
    shell_.set_status(QStringLiteral("Event copied"),
                      QStringLiteral("The selected event entry was copied to the clipboard"));
}

void EventLogPage::run_event_recommended_action() {
    const auto entry = selected_event_item();
    if (!entry) {
        shell_.prompts().information(SELECT_FIRST);
        return;
    }
    // Derived anew instead of read from the stored plan, so it does not depend on
    // update_event_detail having run for this row.
    execute_event_action(qs(event_action_plan(*entry).primary_action));
}

void EventLogPage::open_event_related_tool() {
    const auto entry = selected_event_item();
    if (!entry) {
        shell_.prompts().information(SELECT_FIRST);
        return;
    }
    execute_event_action(qs(event_action_plan(*entry).secondary_action));
}

void EventLogPage::start_scan_task(const QString& action_name) {
    // The Scan Setup page owns the task and its checks (the drive field); a running task gets the task
    // frame's refusal.
    shell_.show_page(QStringLiteral("scan_setup"));
    // Without such an action the user is left on the Scan Setup page and nothing starts. A
    // disabled action ignores the trigger.
    if (QAction* action = shell_.page_action(action_name)) {
        action->trigger();
    }
}

// Maps the action names of a plan to commands. A name without a branch does nothing and gives no
// message, so a new action in a plan needs a branch here. The three scan names are passed on
// unchanged and must match the names under which the actions are published.
void EventLogPage::execute_event_action(const QString& action_name) {
    if (action_name == QLatin1String("open_device_manager")) {
        open_device_manager();
    } else if (action_name == QLatin1String("run_disk_scan") ||
               action_name == QLatin1String("run_system_repair") ||
               action_name == QLatin1String("run_system_scan")) {
        start_scan_task(action_name);
    } else if (action_name == QLatin1String("open_event_viewer")) {
        open_event_viewer();
    } else if (action_name == QLatin1String("open_services_console")) {
        open_services_console();
    } else if (action_name == QLatin1String("open_security_center")) {
        shell_.show_page(QStringLiteral("security/overview"));
    }
}

void EventLogPage::open_console(const char* console_file, const QString& status, const QString& detail,
                                const QString& failure) {
    if (const platform::Outcome opened = platform::start_management_console(console_file); opened.failed()) {
        shell_.prompts().warning(failure + QStringLiteral("\n\n") + qs(opened.message()));
        return;
    }
    shell_.set_status(status, detail);
}

void EventLogPage::open_device_manager() {
    open_console("devmgmt.msc", QStringLiteral("Device Manager opened"),
                 QStringLiteral("Windows Device Manager was opened for hardware and driver review"),
                 QStringLiteral("Device Manager could not be opened."));
}

void EventLogPage::open_services_console() {
    open_console("services.msc", QStringLiteral("Services console opened"),
                 QStringLiteral("Windows Services console was opened for service troubleshooting"),
                 QStringLiteral("Services console could not be opened."));
}

// Reached from the menu action, the panel's button and a plan's action. It does not touch the
// panel, so the menu can use it before anything is built.
void EventLogPage::open_event_viewer() {
    open_console("eventvwr.msc", QStringLiteral("Event Viewer opened"),
                 QStringLiteral("Windows Event Viewer was opened for deeper investigation"),
                 QStringLiteral("Event Viewer could not be opened."));
}

}  // namespace tarvenix::systools
