// The window's life in the notification area: the runtime services, the tray icon and its menu, the menu
// bar, hiding and restoring, minimise and close, the exit sequence, the relaunch with administrator rights
// and the navigation operations the menus, the tray and the sidebar share.
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QWindowStateChangeEvent>

#include "app/dashboard.h"
#include "app/menu_tables.h"
#include "app/shell/guard.h"
#include "app/shell/published_action.h"
#include "app/shell/theme.h"
#include "app/tarvex_window.h"
#include "platform/elevation.h"

namespace tarvenix::app {

using namespace tarvenix::shell;

namespace {

// The navigation operations: the page (and sub-page) each brings forward and the status it then shows.
struct Destination {
    const char* action;
    const char* page;
    const char* status;
    const char* detail;
};

constexpr Destination DESTINATIONS[] = {
    {"open_antivirus_setup", "security/scan", "Antivirus center ready",
     "Select a file or folder in the Antivirus tab"},
    {"open_security_center", "security/overview", "Security center ready",
     "Review the enterprise security overview and threat posture"},
    {"open_security_threats", "security/threats", "Threat response center",
     "Review detections, VirusTotal verdicts, and response actions"},
    {"open_quarantine_center", "quarantine", "Quarantine manager ready",
     "Review isolated files and restore or delete them if needed"},
    {"open_restore_point_manager", "restore_points", "Restore point manager ready",
     "Load restore points or create a manual system snapshot"},
    {"open_startup_manager", "startup_manager", "Startup manager ready",
     "Review boot entries and disable supported startup items manually"},
    {"open_live_network_center", "live_network", "Live network center ready",
     "Review live network monitoring, suspicious bursts, and socket pressure"},
};

}  // namespace

void TarvexWindow::publish_window_actions() {
    const struct {
        const char* name;
        const char* text;
        std::function<void()> run;
    } commands[] = {
        // Published like a page's command so other pages (the antivirus scan's stop button) show it.
        {"stop_current_task", "Stop Current Task", [this] { request_stop(); }},
        {"restore_from_tray", "Open Tarvenix", [this] { restore_from_tray(); }},
        {"hide_to_tray", "Minimize to Tray", [this] { hide_to_tray(); }},
        {"exit_application", "Exit", [this] { exit_application(); }},
        {"relaunch_as_admin", "Relaunch as Administrator", [this] { relaunch_as_admin(); }},
        {"save_console_log", "Save Console Log", [this] { save_console_log(); }},
        {"refresh_security_workspace", "Refresh Security Data", [this] { refresh_security_workspace(); }},
    };
    for (const auto& command : commands) {
        QAction* action = make_published_action(this, command.name, command.text, command.run,
                                                [this](const QString& message) { report_failure(message); });
        page_actions_[action->objectName()] = action;
    }
    connect(frame_.btn_stop, &QPushButton::clicked, page_actions_.at(QStringLiteral("stop_current_task")),
            &QAction::trigger);
}

void TarvexWindow::publish_navigation_actions() {
    // After the pages: the window's navigation first brings the window back from the tray, so it stands
    // for a page's own action of the same name.
    for (const Destination& destination : DESTINATIONS) {
        auto* action = new QAction(this);
        action->setObjectName(QString::fromLatin1(destination.action));
        connect(action, &QAction::triggered, this, [this, destination] {
            run_guarded(
                destination.action,
                [this, destination] {
                    navigate(QString::fromLatin1(destination.page), QString::fromLatin1(destination.status),
                             QString::fromLatin1(destination.detail));
                },
                [this](const QString& message) { report_failure(message); });
        });
        // A destination whose page is not registered stays unreachable.
        action->setEnabled(page(QString::fromLatin1(destination.page).section(QLatin1Char('/'), 0, 0)) !=
                           nullptr);
        page_actions_[action->objectName()] = action;
    }
}

void TarvexWindow::navigate(const QString& page_id, const QString& status, const QString& detail) {
    restore_from_tray();
    show_page(page_id);
    set_status(status, detail);
}

QAction* TarvexWindow::menu_entry(const MenuEntry& entry) {
    const QString key =
        QString::fromLatin1(entry.text) + QLatin1Char('\n') + QString::fromLatin1(entry.action);
    if (const auto found = menu_entries_.find(key); found != menu_entries_.end()) {
        return found->second;
    }
    // The entry shows the menu's own text and presses the owner's action; an entry whose owner is not
    // here is shown disabled.
    auto* shown = new QAction(QString::fromLatin1(entry.text), this);
    shown->setObjectName(QStringLiteral("menu_") + QString::fromLatin1(entry.action));
    QAction* target = page_action(QString::fromLatin1(entry.action));
    shown->setEnabled(target != nullptr && target->isEnabled());
    if (target != nullptr) {
        connect(shown, &QAction::triggered, target, &QAction::trigger);
        connect(target, &QAction::changed, shown,
                [shown, target] { shown->setEnabled(target->isEnabled()); });
    }
    menu_entries_[key] = shown;
    return shown;
}

void TarvexWindow::build_menu_bar() {
    QMenuBar* bar = menuBar();
    for (const MenuTable& table : main_menus()) {
        QMenu* menu = bar->addMenu(QString::fromLatin1(table.title));
        for (const MenuEntry& entry : table.entries) {
            if (entry.is_separator()) {
                menu->addSeparator();
            } else {
                menu->addAction(menu_entry(entry));
            }
        }
    }
}

void TarvexWindow::ensure_runtime_services_ready() {
    if (runtime_services_ready_) {
        return;
    }
    runtime_services_ready_ = true;
    setup_tray_icon();
    for (const auto& page : pages_) {
        page->runtime_services_ready();
    }
}

void TarvexWindow::setup_tray_icon() {
    if (tray_) {
        return;
    }
    std::unique_ptr<TrayIcon> tray = make_tray_ ? make_tray_() : make_system_tray_icon();
    if (!tray || !tray->available()) {
        return;
    }
    tray_menu_ = new QMenu(this);
    for (const MenuEntry& entry : tray_menu_entries()) {
        if (entry.is_separator()) {
            tray_menu_->addSeparator();
        } else {
            tray_menu_->addAction(menu_entry(entry));
        }
    }
    tray->set_icon(create_app_icon());
    tray->set_tooltip(QStringLiteral("Tarvenix"));
    tray->set_menu(tray_menu_);
    connect(tray.get(), &TrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        run_guarded("Tray icon", [this, reason] { on_tray_icon_activated(reason); });
    });
    tray->show();
    tray_ = std::move(tray);
    connect(&signals_, &ShellSignals::tray_message_requested, this,
            [this](const QString& title, const QString& text) {
                if (tray_) {
                    tray_->show_message(title, text, QSystemTrayIcon::Warning, 4000);
                }
            });
}

void TarvexWindow::on_tray_icon_activated(QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
        restore_from_tray();
    }
}

void TarvexWindow::hide_to_tray() {
    if (!tray_) {
        showMinimized();
        return;
    }
    hide();
    set_status(QStringLiteral("Protected in tray"),
               QStringLiteral("Tarvenix continues monitoring in the Windows notification area"));
    if (!tray_notice_shown_) {
        tray_->show_message(
            QStringLiteral("Tarvenix"),
            QStringLiteral("Tarvenix was minimized to the notification area and remains available "
                           "for monitoring, alerts, and quick actions."),
            QSystemTrayIcon::Information, 3500);
        tray_notice_shown_ = true;
    }
}

void TarvexWindow::restore_from_tray() {
    if (isMinimized()) {
        showNormal();
    } else {
        show();
    }
    raise();
    activateWindow();
    set_status(QStringLiteral("Application restored"),
               QStringLiteral("Tarvenix returned from the notification area"));
}

void TarvexWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange && isMinimized() && tray_) {
        // Hidden once the state change has been handled, not inside it.
        QTimer::singleShot(0, this, [this] { run_guarded("Minimize to Tray", [this] { hide_to_tray(); }); });
    }
    QMainWindow::changeEvent(event);
}

void TarvexWindow::closeEvent(QCloseEvent* event) {
    if (!allow_real_close_ && tray_) {
        event->ignore();
        run_guarded("Close", [this] { hide_to_tray(); });
        return;
    }
    event->accept();
    const bool from_exit = allow_real_close_;
    shut_down();
    if (!from_exit) {
        QApplication::quit();
    }
}

void TarvexWindow::exit_application() {
    allow_real_close_ = true;
    shut_down();
    QApplication::quit();
}

void TarvexWindow::shut_down() {
    if (shut_down_) {
        return;
    }
    shut_down_ = true;
    for (const char* stop : {"stop_live_protection", "stop_live_network_monitoring"}) {
        if (QAction* action = page_action(QString::fromLatin1(stop));
            action != nullptr && action->isEnabled()) {
            action->trigger();
        }
    }
    if (tray_) {
        tray_->hide();
    }
    hide();
    // Every thread is asked to stop (the task's cancel flag also aborts a VirusTotal transfer in flight)
    // and given one bounded time in all, while the event loop turns so queued reports still arrive. A
    // thread stuck in a system call past that: the process ends without running destructors under it.
    if (worker_) {
        worker_->cancel();
    }
    // No short operation starts from here on; the running ones end their tools.
    short_tasks_->shut_down();
    const QDeadlineTimer deadline(close_wait_ms_);
    while (threads_running() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (worker_ && worker_->isRunning()) {
            worker_->wait(QDeadlineTimer(20));
        }
    }
    if (threads_running()) {
        exit_now_();
    }
}

bool TarvexWindow::threads_running() const {
    const ConnectivityWorker* check = dashboard_ ? dashboard_->internet_status_worker() : nullptr;
    return (worker_ && worker_->isRunning()) || (check != nullptr && check->isRunning()) ||
           short_tasks_->threads_running();
}

void TarvexWindow::relaunch_as_admin() {
    if (system_->is_admin()) {
        prompts_->information(QStringLiteral("The application is already running as Administrator."));
        return;
    }
    if (const platform::Outcome relaunched = relaunch_(std::string(ELEVATED_RELAUNCH_ARGUMENT));
        relaunched.failed()) {
        log(QStringLiteral("[!] ") + QString::fromStdString(relaunched.message()));
        prompts_->warning(QStringLiteral("Could not relaunch the application as Administrator."));
        return;
    }
    // The elevated instance takes over: this one leaves, so the two never share the quarantine index, the
    // settings and the watchers.
    exit_application();
}

void TarvexWindow::refresh_security_workspace() {
    emit signals_.security_refresh_requested();
    set_status(QStringLiteral("Security data refreshed"),
               QStringLiteral("Threat detections, quarantine items, and operator insights were updated"));
    log(QStringLiteral("[i] Security workspace refreshed."));
}

}  // namespace tarvenix::app
