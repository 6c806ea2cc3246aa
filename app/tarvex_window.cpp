#include "app/tarvex_window.h"

#include <system_error>

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>

#include "app/console_page.h"
#include "app/shell/constants.h"
#include "app/shell/guard.h"
#include "app/shell/paths.h"
#include "app/shell/theme.h"
#include "maintenance/ui/results_page.h"
#include "maintenance/ui/scan_setup_page.h"
#include "platform/file_io.h"
#include "security/ui/quarantine_page.h"
#include "systools/ui/memory_optimizer_page.h"

namespace tarvenix {

TarvexWindow::TarvexWindow(std::unique_ptr<Prompts> prompts, std::unique_ptr<HostFacts> facts,
                           const platform::SystemFacilities* system, QWidget* parent)
    : QMainWindow(parent),
      prompts_(std::move(prompts)),
      facts_(std::move(facts)),
      system_(system != nullptr ? system : &platform::system_facilities()) {
    if (!prompts_) {
        prompts_ = std::make_unique<QtPrompts>(this);
    }
    if (!facts_) {
        facts_ = std::make_unique<SystemHostFacts>();
    }
    register_worker_types();

    setWindowTitle(QStringLiteral("Tarvenix - Integrity Operations Center"));
    setWindowIcon(create_app_icon());
    resize(1280, 820);
    setMinimumSize(1080, 720);

    build_ui();
    load_settings(true);
    apply_theme();
    refresh_identity_profile();
    refresh_quarantine_table();
    update_threat_panel();
    update_selection_state();
    refresh_live_monitor_folder_box();
    refresh_live_monitor_stats();
    start_timers();
}

TarvexWindow::~TarvexWindow() {
    // No task may outlive the window whose state it writes: stop it and wait before anything is freed.
    if (worker_) {
        worker_->cancel();
        worker_->wait();
    }
}

void TarvexWindow::start_timers() {
    metrics_timer_.setInterval(2000);
    connect(&metrics_timer_, &QTimer::timeout, this,
            [this] { run_guarded("Dashboard refresh", [this] { refresh_dashboard_metrics(); }); });
    metrics_timer_.start();
    refresh_dashboard_metrics();

    internet_status_timer_.setInterval(INTERNET_STATUS_POLL_MS);
    connect(&internet_status_timer_, &QTimer::timeout, this,
            [this] { run_guarded("Internet check", [this] { request_internet_status_refresh(); }); });
    internet_status_timer_.start();
    QTimer::singleShot(
        150, this, [this] { run_guarded("Internet check", [this] { request_internet_status_refresh(); }); });
}

void TarvexWindow::apply_theme() {
    tarvenix::apply_theme(*this);
}

void TarvexWindow::log(const QString& message) {
    console_page_->append_line(message);
}

void TarvexWindow::set_status(const QString& text, const QString& detail) {
    frame_.status_label->setText(text);
    frame_.detail_label->setText(detail);
    update_operations_hub();
}

std::filesystem::path TarvexWindow::quarantine_dir() {
    return expand_user_path(shared_.backup_edit->text()) / "quarantine";
}

void TarvexWindow::refresh_identity_profile() {
    frame_.identity_welcome_label->setText(QStringLiteral("WELCOME"));
    frame_.identity_pc_name_label->setText(facts_->host_name());
}

QString TarvexWindow::proposed_console_log_path() const {
    const QString name = QStringLiteral("tarvex_console_log.txt");
    const QString report = shared_.report_edit->text().trimmed();
    // Without a report path the console log goes where the workspace keeps its other files.
    if (report.isEmpty()) {
        return path_to_qstring(USER_DATA_DIR() / name.toStdString());
    }
    const std::filesystem::path report_path = expand_user_path(report);
    // A path that ends in a separator names a folder, not a file: propose the log inside it.
    if (report.endsWith(QLatin1Char('/')) || report.endsWith(QLatin1Char('\\'))) {
        return path_to_qstring(report_path / name.toStdString());
    }
    return path_to_qstring(report_path.parent_path() / name.toStdString());
}

void TarvexWindow::save_console_log() {
    const QString chosen =
        prompts_->choose_save_file(QStringLiteral("Save Console Log"), proposed_console_log_path(),
                                   QStringLiteral("Text files (*.txt);;All files (*.*)"));
    if (chosen.isEmpty()) {
        return;
    }
    try {
        platform::write_file_atomically(path_from_qstring(chosen), console_page_->plain_text().toStdString());
    } catch (const std::exception& failure) {
        prompts_->critical(QStringLiteral("Could not save the console log:\n\n") +
                           QString::fromStdString(failure.what()));
        return;
    }
    log(QStringLiteral("[+] Console log saved to: ") + chosen);
}

void TarvexWindow::show_operation_success_dialog(const QString& title, const QString& subtitle,
                                                 const QStringList& details) {
    prompts_->operation_success(title, subtitle, details);
}

void TarvexWindow::show_workspace_dialog(const QString& title, const QString& subtitle,
                                         const QString& detail) {
    prompts_->workspace_notice(title, subtitle, detail);
}

void TarvexWindow::report_failure(const QString& message) {
    if (console_page_ != nullptr) {
        log(message);
    }
}

void TarvexWindow::closeEvent(QCloseEvent* event) {
    // Until the tray exists there is no notification area to hide in, so closing the window ends the
    // application (main told Qt not to quit on its own when the last window closes).
    event->accept();
    QApplication::quit();
}

void TarvexWindow::ensure_runtime_services_ready() {
    // The tray icon and the auto-started live services are attached here once they exist.
}

// Calls into features that are not part of the window yet. Each is attached when its feature is built and
// does nothing until then: no result is invented for a feature that does not exist.
void TarvexWindow::build_menu_bar() {}
void TarvexWindow::load_settings(bool /*silent*/) {}
void TarvexWindow::refresh_drive_options() {
    // The frame asks before the tab exists; the page fills the list itself when it is built.
    if (scan_setup_page_ != nullptr) {
        scan_setup_page_->refresh_drive_options();
    }
}
void TarvexWindow::refresh_live_monitor_folder_box() {}
void TarvexWindow::refresh_live_monitor_stats() {}
void TarvexWindow::request_internet_status_refresh() {}
void TarvexWindow::update_operations_hub() {}
void TarvexWindow::open_antivirus_setup() {}

// The Results and Quarantine pages.
void TarvexWindow::handle_results(const std::vector<FileIssue>& issues, qlonglong scanned,
                                  qlonglong repaired) {
    results_page_->handle_results(issues, scanned, repaired);
}

void TarvexWindow::update_selection_state() {
    results_page_->update_selection_state();
}

void TarvexWindow::update_threat_panel() {
    if (results_page_ != nullptr) {
        results_page_->update_threat_panel();
    }
}

void TarvexWindow::refresh_quarantine_table() {
    if (quarantine_page_ != nullptr) {
        quarantine_page_->refresh_quarantine_table();
    }
}

void TarvexWindow::refresh_dashboard_metrics() {
    // Only the repaired-files card so far; the CPU, memory and Operations Hub figures join it with the
    // dashboard.
    if (results_page_ != nullptr) {
        set_stat(frame_.stat_repaired, QString::number(results_page_->total_repaired_files()));
    }
    // The memory page reads the memory status once per tick and shows the load on the "Memory Load" card
    // through its signal.
    if (memory_optimizer_page_ != nullptr) {
        memory_optimizer_page_->refresh_memory_optimizer(true);
    }
}

}  // namespace tarvenix
