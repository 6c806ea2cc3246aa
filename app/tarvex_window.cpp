#include "app/tarvex_window.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <system_error>

#include <QApplication>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QResizeEvent>
#include <QTabWidget>
#include <QTextEdit>

#include "app/console_page.h"
#include "app/dashboard.h"
#include "app/pages.h"
#include "app/shell/constants.h"
#include "app/shell/guard.h"
#include "app/shell/page_scroll.h"
#include "app/shell/paths.h"
#include "app/shell/theme.h"
#include "app/shell/widgets.h"
#include "platform/elevation.h"
#include "platform/file_io.h"
#include "security/vt_client.h"

namespace tarvenix::app {

using namespace tarvenix::shell;

TarvexWindow::TarvexWindow(std::unique_ptr<Prompts> prompts, const platform::SystemFacilities* system,
                           WindowServices services, QWidget* parent)
    : QMainWindow(parent),
      prompts_(std::move(prompts)),
      system_(system != nullptr ? system : &platform::system_facilities()),
      services_(std::move(services)),
      workspace_(qEnvironmentVariable(security::VT_API_ENV)),
      exit_now_(&TarvexWindow::end_process_now) {
    make_tray_ = services_.tray;
    relaunch_ = services_.relaunch ? services_.relaunch : [](const std::string& arguments) {
        return platform::relaunch_elevated(arguments);
    };
    prepare_application_look();
    if (!prompts_) {
        prompts_ = std::make_unique<QtPrompts>(this);
    }
    register_worker_types();
    short_tasks_ = std::make_unique<shell::ShortTasks>([this](const QString& line) { log(line); });
    // While a short operation runs the status line says which; its page sets the final status.
    connect(short_tasks_.get(), &shell::ShortTasks::job_started, this,
            [this](const QString&, const QString& name) {
                set_status(name, QStringLiteral("Running; the window stays usable meanwhile"));
            });

    setWindowTitle(QStringLiteral("Tarvenix - Integrity Operations Center"));
    setWindowIcon(create_app_icon());
    resize(1280, 820);
    setMinimumSize(1080, 720);

    build_ui();
    // Themed before the saved workspace is read, so a box the load raises has the window's look.
    tarvenix::shell::apply_theme(*this);
    settings_->load_settings(true);
    fit_minimum_size_to_layouts();
    fit_chrome_to_height();
    refresh_identity_profile();
    // Every page is built: views of the quarantine load it, and those that follow its count update.
    news_.security.quarantine_changed.publish();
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
    const auto reporter = [this](const QString& message) { report_failure(message); };
    const auto tick = [this, reporter] {
        run_guarded(
            "Dashboard refresh", [this] { dashboard_->refresh_dashboard_metrics(); }, reporter);
    };
    // The first tick runs while the window is built, so the figures it feeds are filled before it shows.
    tick();
    metrics_timer_.setInterval(2000);
    connect(&metrics_timer_, &QTimer::timeout, this, tick);
    metrics_timer_.start();

    const auto check = [this, reporter] {
        run_guarded(
            "Internet status", [this] { dashboard_->request_internet_status_refresh(); }, reporter);
    };
    internet_timer_.setInterval(INTERNET_STATUS_POLL_MS);
    connect(&internet_timer_, &QTimer::timeout, this, check);
    internet_timer_.start();
    // The first check runs shortly after the event loop starts rather than a whole period later.
    QTimer::singleShot(150, this, check);
}

void TarvexWindow::log(const QString& message) {
    console_page_->append_line(message);
}

void TarvexWindow::set_status(const QString& text, const QString& detail) {
    frame_.status_label->setText(text);
    frame_.detail_label->setText(detail);
    if (dashboard_) {
        dashboard_->update_operations_hub();
    }
}

void TarvexWindow::set_insights_text(const QString& text) {
    frame_.threat_card->setPlainText(text);
}

void TarvexWindow::fill_progress() {
    frame_.progress->setRange(0, 100);
    if (frame_.progress->value() < 100) {
        frame_.progress->setValue(100);
    }
}

void TarvexWindow::reset_task_view() {
    frame_.progress->setValue(0);
    set_stat(frame_.stat_state, QStringLiteral("Standby"));
}

void TarvexWindow::refresh_identity_profile() {
    frame_.identity_welcome_label->setText(QStringLiteral("WELCOME"));
    frame_.identity_pc_name_label->setText(QString::fromStdString(system_->host_name()));
}

QString TarvexWindow::proposed_console_log_path() const {
    const QString name = QStringLiteral("tarvex_console_log.txt");
    const QString report = workspace_.report_file().trimmed();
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

void TarvexWindow::end_process_now() {
    std::fprintf(stderr, "Tarvenix: the running task did not stop in time; ending the process.\n");
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(0);
}

void TarvexWindow::fit_minimum_size_to_layouts() {
    // The window's own minimum (1080 x 720) holds unless the layouts need more: a minimum below theirs
    // would squeeze widgets over each other.
    layout()->activate();
    QSize needed = layout()->totalMinimumSize();
    // Word-wrapped texts (panel subtitles in the fixed-width sidebar) need more height than the layouts'
    // plain minimum says: ask for the height at the minimum width.
    if (QLayout* central = centralWidget()->layout(); central != nullptr && central->hasHeightForWidth()) {
        const int chrome = needed.height() - central->totalMinimumSize().height();
        const int width = std::max(minimumWidth(), needed.width());
        needed.setHeight(std::max(needed.height(), chrome + central->totalMinimumHeightForWidth(width)));
    }
    setMinimumSize(minimumSize().expandedTo(needed));
}

void TarvexWindow::resizeEvent(QResizeEvent* event) {
    fit_chrome_to_height();
    QMainWindow::resizeEvent(event);
}

void TarvexWindow::fit_chrome_to_height() {
    const bool full = height() >= CHROME_FULL_HEIGHT;
    if (frame_.header_description == nullptr || frame_.header_description->isVisibleTo(this) == full) {
        return;
    }
    frame_.header_description->setVisible(full);
    for (const shell::Card* card :
         {&frame_.stat_scanned, &frame_.stat_issues, &frame_.stat_repaired, &frame_.stat_state}) {
        card->frame->setVisible(full);
    }
}

shell::Page* TarvexWindow::page(const QString& id) const {
    for (const auto& each : pages_) {
        if (each->id() == id) {
            return each.get();
        }
    }
    return nullptr;
}

bool TarvexWindow::show_page(const QString& id) {
    const QString page_id = id.section(QLatin1Char('/'), 0, 0);
    shell::Page* target = page(page_id);
    if (target == nullptr) {
        return false;
    }
    if (page_id != id && !target->sub_page_ids().contains(id)) {
        return false;
    }
    if (!target->has_tab()) {
        // A page of its own window opens it, on its main view or the sub-page asked for.
        target->show_sub_page(id);
        return true;
    }
    for (std::size_t i = 0; i < tab_slots_.size(); ++i) {
        if (tab_slots_[i].page == target) {
            build_tab_page(static_cast<int>(i));
            frame_.tabs->setCurrentIndex(static_cast<int>(i));
        }
    }
    if (page_id != id) {
        target->show_sub_page(id);
    }
    return true;
}

QString TarvexWindow::console_text() const {
    return console_page_ != nullptr ? console_page_->plain_text() : QString();
}

QJsonObject TarvexWindow::settings_payload(bool protect_key) const {
    return settings_->settings_payload(protect_key);
}

QAction* TarvexWindow::page_action(const QString& name) {
    const auto found = page_actions_.find(name);
    return found == page_actions_.end() ? nullptr : found->second;
}

}  // namespace tarvenix::app
