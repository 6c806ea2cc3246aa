#include "systools/ui/event_log_page.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/shell/published_action.h"
#include "app/shell/theme.h"
#include "app/shell/widgets.h"
#include "platform/management_console.h"
#include "systools/powershell_runner.h"
#include "systools/ui/page_jobs.h"
#include "systools/ui/page_widgets.h"

namespace tarvenix::systools {

using namespace tarvenix::shell;

namespace {

const QString SELECT_FIRST = QStringLiteral("Select an event first.");

}  // namespace

EventLogPage::EventLogPage(Shell& shell, QObject* parent)
    : QObject(parent), shell_(shell), source_(native_event_log_source()), host_(std::make_unique<QWidget>()) {
    // The hidden place where the panel waits while the center is closed; never shown.
    host_->setObjectName(QStringLiteral("event_log_host"));
    host_->setLayout(new QVBoxLayout);
    host_->layout()->setContentsMargins(0, 0, 0, 0);
    host_->hide();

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

EventLogPage::~EventLogPage() {
    // The window's children (the center's dialog among them) outlive the pages: take the panel back first.
    if (dialog_) {
        QDialog* dialog = dialog_;
        dialog->disconnect(this);
        restore_event_log_widget();
        delete dialog;
    }
}

QWidget* EventLogPage::widget() {
    return ensure_built().panel;
}

QList<QAction*> EventLogPage::actions() {
    return {open_action_, load_action_, event_viewer_action_};
}

void EventLogPage::show_sub_page(const QString& /*sub_page_id*/) {
    open_event_log_center();
}

EventLogPage::Widgets& EventLogPage::ensure_built() {
    if (!built_) {
        built_ = true;
        build();
    }
    return w_;
}

void EventLogPage::build() {
    auto* panel = new QWidget(host_.get());
    panel->setObjectName(QStringLiteral("eventLogPanel"));
    host_->layout()->addWidget(panel);
    w_.panel = panel;
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    QFrame* overview =
        make_panel(QStringLiteral("Event Log Center"),
                   QStringLiteral("Manual Windows event log review for system, application, and "
                                  "security troubleshooting."),
                   panel);
    auto* cards = new QHBoxLayout;
    cards->setSpacing(10);
    w_.loaded_card = plain_stat_card(QStringLiteral("Loaded Events"), QStringLiteral("0"), overview);
    w_.errors_card = plain_stat_card(QStringLiteral("Errors"), QStringLiteral("0"), overview);
    w_.top_source_card = plain_stat_card(QStringLiteral("Top Source"), QStringLiteral("-"), overview);
    w_.health_card = plain_stat_card(QStringLiteral("Event Health"), QStringLiteral("Waiting"), overview);
    for (const Card* card : {&w_.loaded_card, &w_.errors_card, &w_.top_source_card, &w_.health_card}) {
        cards->addWidget(card->frame);
    }
    overview->layout()->addItem(cards);
    layout->addWidget(overview);

    QFrame* actions_panel = make_panel(QStringLiteral("Event Log Actions"),
                                       QStringLiteral("Load recent entries manually to investigate failures, "
                                                      "warnings, and recurring system issues."),
                                       panel);
    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    w_.log_combo = new QComboBox(actions_panel);
    w_.log_combo->setObjectName(QStringLiteral("event_log_combo"));
    w_.log_combo->addItems(
        {QStringLiteral("System"), QStringLiteral("Application"), QStringLiteral("Security")});
    w_.level_combo = new QComboBox(actions_panel);
    w_.level_combo->setObjectName(QStringLiteral("event_level_combo"));
    w_.level_combo->addItems({QStringLiteral("All"), QStringLiteral("Error"), QStringLiteral("Warning"),
                              QStringLiteral("Information"), QStringLiteral("Critical")});
    w_.btn_load = make_button(QStringLiteral("Load Recent Events"), actions_panel, "primary");
    w_.btn_copy = make_button(QStringLiteral("Copy Selected Event"), actions_panel);
    w_.btn_event_viewer = make_button(QStringLiteral("Open Event Viewer"), actions_panel);
    w_.btn_recommended = make_button(QStringLiteral("Run Recommended Action"), actions_panel, "primary");
    w_.btn_related = make_button(QStringLiteral("Open Related Tool"), actions_panel);
    w_.btn_restore_point = make_button(QStringLiteral("Create Restore Point"), actions_panel);
    grid->addWidget(new QLabel(QStringLiteral("Log"), actions_panel), 0, 0);
    grid->addWidget(w_.log_combo, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Level"), actions_panel), 0, 2);
    grid->addWidget(w_.level_combo, 0, 3);
    grid->addWidget(w_.btn_load, 1, 0, 1, 2);
    grid->addWidget(w_.btn_copy, 1, 2);
    grid->addWidget(w_.btn_event_viewer, 1, 3);
    grid->addWidget(w_.btn_recommended, 2, 0, 1, 2);
    grid->addWidget(w_.btn_related, 2, 2);
    grid->addWidget(w_.btn_restore_point, 2, 3);
    actions_panel->layout()->addItem(grid);
    layout->addWidget(actions_panel);

    QFrame* recommendation =
        make_panel(QStringLiteral("Recommended Action"),
                   QStringLiteral("Professional interpretation and suggested response for "
                                  "the selected Windows event."),
                   panel);
    w_.recommendation_box = make_console_box(
        QStringLiteral("Load recent events and select one row to generate a recommended action path."),
        recommendation);
    w_.recommendation_box->setMaximumHeight(110);
    recommendation->layout()->addWidget(w_.recommendation_box);
    layout->addWidget(recommendation);

    auto* splitter = new QSplitter(Qt::Vertical, panel);
    w_.event_table = new QTableWidget(0, 6, splitter);
    w_.event_table->setObjectName(QStringLiteral("event_table"));
    w_.event_table->setHorizontalHeaderLabels({QStringLiteral("Time"), QStringLiteral("Log"),
                                               QStringLiteral("Level"), QStringLiteral("Source"),
                                               QStringLiteral("Event ID"), QStringLiteral("Summary")});
    QHeaderView* header = w_.event_table->horizontalHeader();
    for (int column = 0; column < 5; ++column) {
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    header->setSectionResizeMode(5, QHeaderView::Stretch);
    w_.event_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    w_.event_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    w_.event_table->setAlternatingRowColors(true);
    w_.event_table->verticalHeader()->setVisible(false);
    QFrame* detail = make_panel(
        QStringLiteral("Event Detail"),
        QStringLiteral("Selected event details for investigation and operator handoff."), splitter);
    w_.detail_box = make_console_box(
        QStringLiteral("Load recent events and select one row to inspect the full event detail."), detail);
    // A text box asks for about seventy pixels at the least; in the center's default height that would
    // leave the table below the share the splitter gives it. The box scrolls instead.
    w_.detail_box->setMinimumHeight(40);
    detail->layout()->addWidget(w_.detail_box);
    splitter->addWidget(w_.event_table);
    splitter->addWidget(detail);
    splitter->setStretchFactor(0, 4);
    splitter->setStretchFactor(1, 2);
    // The stretch factors share only the room beyond the size hints: split the whole height 4 to 2 from
    // the start, so the table is not left with the least of it.
    splitter->setSizes({4000, 2000});
    layout->addWidget(splitter, 1);

    apply_common_sizes(panel);
    set_event_health_visual(QStringLiteral("Waiting"));

    connect(w_.event_table, &QTableWidget::itemSelectionChanged, this, [this] { update_event_detail(); });
    connect(w_.btn_load, &QPushButton::clicked, this, [this] { refresh_event_logs(); });
    connect(w_.btn_copy, &QPushButton::clicked, this, [this] { copy_selected_event(); });
    connect(w_.btn_event_viewer, &QPushButton::clicked, this, [this] { open_event_viewer(); });
    connect(w_.btn_recommended, &QPushButton::clicked, this, [this] { run_event_recommended_action(); });
    connect(w_.btn_related, &QPushButton::clicked, this, [this] { open_event_related_tool(); });
    // Restore points are their own page's command: the button presses its published action.
    shell_.show_action_on(w_.btn_restore_point, QStringLiteral("create_restore_point"));
    show_busy(shell_.short_tasks().busy(id()));
}

void EventLogPage::open_event_log_center() {
    show_event_log_dialog();
}

void EventLogPage::load_event_logs_from_menu() {
    show_event_log_dialog();
    refresh_event_logs();
}

void EventLogPage::show_event_log_dialog() {
    if (dialog_ && dialog_->isVisible()) {
        dialog_->raise();
        dialog_->activateWindow();
        return;
    }
    QWidget* panel = ensure_built().panel;
    if (!dialog_) {
        auto* dialog = new QDialog(shell_.window_widget());
        dialog->setObjectName(QStringLiteral("eventLogDialog"));
        dialog->setModal(false);
        dialog->setWindowTitle(QStringLiteral("Tarvenix - Event Log Center"));
        dialog->setWindowIcon(create_app_icon());
        dialog->resize(1220, 820);
        dialog->setStyleSheet(
            QStringLiteral("QDialog#eventLogDialog { background: #09131d; color: #eef5fb; }"));
        auto* layout = new QVBoxLayout(dialog);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->setSpacing(10);
        layout->addWidget(panel);
        // Closed in any way (the close button, Escape): the panel goes back to its hidden place.
        connect(dialog, &QDialog::finished, this, [this] { restore_event_log_widget(); });
        dialog_ = dialog;
    }
    shell_.set_status(QStringLiteral("Event log center ready"),
                      QStringLiteral("Special Event Log window opened for investigation and response"));
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}

void EventLogPage::restore_event_log_widget() {
    if (built_ && w_.panel->parentWidget() != host_.get()) {
        w_.panel->setParent(host_.get());
        host_->layout()->addWidget(w_.panel);
    }
    if (dialog_) {
        QDialog* dialog = dialog_;
        dialog_ = nullptr;
        dialog->deleteLater();
    }
}

void EventLogPage::refresh_event_logs() {
    Widgets& w = ensure_built();
    const QString log_name = w.log_combo->currentText().trimmed();
    const QString level = w.level_combo->currentText().trimmed();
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
    Widgets& w = ensure_built();
    shell_.prompts().warning(QStringLiteral("Event log entries could not be loaded.\n\n") + failure);
    // The table and the other cards keep the last load; the verdict may not: it would vouch for a log
    // that was not read.
    const QString verdict = qs(std::string(EVENT_LOG_UNREADABLE_VERDICT));
    set_stat(w.health_card, verdict);
    set_event_health_visual(verdict);
    w.recommendation_box->setPlainText(
        qs(unread_event_log_text(source_, log_name.toStdString(), failure.toStdString())));
    shell_.set_status(verdict,
                      QStringLiteral("%1 log entries could not be loaded: %2").arg(log_name, failure));
}

void EventLogPage::show_busy(bool busy) {
    load_action_->setEnabled(!busy);
    if (built_) {
        w_.btn_load->setEnabled(!busy);
    }
}

void EventLogPage::show_loaded_events(EventLogLoad load, const QString& log_name, const QString& level) {
    Widgets& w = ensure_built();
    const bool read_nothing = load.read_nothing();
    rows_ = std::move(load.entries);
    EventLogSummary summary = review_event_entries(rows_);
    if (read_nothing) {
        // Nothing read is no evidence of health.
        summary.verdict = EVENT_LOG_EMPTY_VERDICT;
    }
    fill_table();

    set_stat(w.loaded_card, QString::number(rows_.size()));
    set_stat(w.errors_card, QString::number(summary.errors));
    set_stat(w.top_source_card, qs(summary.top_source));
    set_stat(w.health_card, qs(summary.verdict));
    set_event_health_visual(qs(summary.verdict));

    QString detail = QStringLiteral("Select an event row to inspect the message and source details.");
    QString status_detail = QStringLiteral("%1 log entries were loaded with level filter: %2. %3.")
                                .arg(log_name, level, qs(summary.verdict));
    if (!load.notice.empty()) {
        detail += QStringLiteral("\n\n") + qs(load.notice);
        status_detail += QStringLiteral(" ") + qs(load.notice);
    }
    w.detail_box->setPlainText(detail);
    w.recommendation_box->setPlainText(
        read_nothing ? qs(unread_event_log_text(source_, log_name.toStdString(), {}))
                     : QStringLiteral("Select an event row to generate a recommended action path."));
    shell_.set_status(QStringLiteral("Event log loaded"), status_detail);
}

void EventLogPage::fill_table() {
    QTableWidget* table = w_.event_table;
    const QSignalBlocker quiet(table);
    table->clearContents();
    table->setRowCount(static_cast<int>(rows_.size()));
    for (int row = 0; row < static_cast<int>(rows_.size()); ++row) {
        const EventLogEntry& entry = rows_[static_cast<std::size_t>(row)];
        const EventColours colours = event_level_colours(entry.level);
        const QString source = entry.source.empty() ? QStringLiteral("Unknown") : qs(entry.source);
        const QStringList cells = {qs(entry.time), qs(entry.log),      qs(entry.level),
                                   source,         qs(entry.event_id), qs(entry.operator_summary)};
        for (int column = 0; column < cells.size(); ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            item->setForeground(QColor(QLatin1String(colours.text)));
            item->setBackground(QColor(QLatin1String(colours.background)));
            table->setItem(row, column, item);
        }
    }
    table->setCurrentCell(-1, -1);
}

std::optional<EventLogEntry> EventLogPage::selected_event_item() const {
    if (!built_) {
        return std::nullopt;
    }
    const int row = w_.event_table->currentRow();
    if (row < 0 || row >= static_cast<int>(rows_.size())) {
        return std::nullopt;
    }
    return rows_[static_cast<std::size_t>(row)];
}

void EventLogPage::update_event_detail() {
    const int row = w_.event_table->currentRow();
    if (row < 0 || row >= static_cast<int>(rows_.size())) {
        return;
    }
    EventLogEntry& entry = rows_[static_cast<std::size_t>(row)];
    entry.action_plan = event_action_plan(entry);
    w_.detail_box->setPlainText(qs(event_detail_text(entry)));
    w_.recommendation_box->setPlainText(qs(event_recommendation_text(entry.action_plan)));
    w_.btn_recommended->setText(qs(entry.action_plan.primary_label));
    w_.btn_related->setText(qs(entry.action_plan.secondary_label));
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
    if (QAction* action = shell_.page_action(action_name)) {
        action->trigger();
    }
}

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
    if (const auto error = platform::start_management_console(console_file)) {
        shell_.prompts().warning(failure + QStringLiteral("\n\n") + qs(*error));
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

void EventLogPage::open_event_viewer() {
    open_console("eventvwr.msc", QStringLiteral("Event Viewer opened"),
                 QStringLiteral("Windows Event Viewer was opened for deeper investigation"),
                 QStringLiteral("Event Viewer could not be opened."));
}

void EventLogPage::set_event_health_visual(const QString& value) {
    const Card& card = ensure_built().health_card;
    const EventColours colours = event_health_colours(value.toStdString());
    card.value->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(colours.text)));
    card.frame->setStyleSheet(
        QStringLiteral("QFrame#panel { background-color: %1; border: 1px solid %2; border-radius: 18px; }")
            .arg(QLatin1String(colours.background), QLatin1String(colours.text)));
}

}  // namespace tarvenix::systools
