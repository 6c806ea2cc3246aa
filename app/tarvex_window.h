#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QString>
#include <QTimer>

#include "app/feature_news.h"
#include "app/help_center.h"
#include "app/menu_tables.h"
#include "app/shell/page.h"
#include "app/shell/shell.h"
#include "app/tray_icon.h"
#include "app/window_services.h"
#include "app/workspace_settings.h"
#include "maintenance/disk_repair_state.h"
#include "maintenance/results_model.h"

class QAbstractButton;
class QFrame;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QTextEdit;
class QVBoxLayout;

namespace tarvenix::app {

class ConsolePage;
class Dashboard;

// The frame's own widgets: the window's, never a page's. Tests read them.
struct FrameWidgets {
    QLabel* mode_chip = nullptr;
    QLabel* identity_welcome_label = nullptr;
    QLabel* identity_pc_name_label = nullptr;
    QPushButton* btn_vt_scanner = nullptr;  // bound to the "open_antivirus_setup" action once published
    QPushButton* btn_stop = nullptr;
    QTextEdit* threat_card = nullptr;  // the sidebar's "Live Insights" text
    QTextEdit* ops_card = nullptr;     // the sidebar's "Operations Hub" text
    QFrame* internet_status_card = nullptr;
    QLabel* internet_status_dot = nullptr;
    QLabel* internet_status_label = nullptr;
    QLabel* header_description = nullptr;  // the header's description line
    shell::Card stat_scanned;              // "CPU Activity"
    shell::Card stat_issues;               // "Memory Load"
    shell::Card stat_repaired;             // "Corrupted Files Repaired"
    shell::Card stat_state;                // "Task State"
    QProgressBar* progress = nullptr;
    QLabel* status_label = nullptr;
    QLabel* detail_label = nullptr;
    QTabWidget* tabs = nullptr;
    QTextEdit* console = nullptr;
};

// The main window: the frame around every feature (sidebar, header, stat cards, status line, tabs) and the
// registered pages (app/pages.cpp), one tab each in the list's order. Pages talk to it only through Shell.
class TarvexWindow : public QMainWindow, public shell::Shell {
    Q_OBJECT

public:
    // The window height from which the header shows its description and the stat cards are shown; in a
    // shorter window (the default 820 included) the tabs get that height, so the pages' tables keep their
    // rows.
    static constexpr int CHROME_FULL_HEIGHT = 900;

    // `prompts` and `system` default to the real, modal prompts and the running system's answers; tests
    // hand in their own before anything is built. A `system` handed in must outlive the window.
    // `services` says where the outside services are (tests aim them at local stand-ins).
    explicit TarvexWindow(std::unique_ptr<shell::Prompts> prompts = nullptr,
                          const platform::SystemFacilities* system = nullptr, WindowServices services = {},
                          QWidget* parent = nullptr);
    ~TarvexWindow() override;

    // Shell
    QWidget* window_widget() override { return this; }
    shell::Workspace& workspace() override { return workspace_; }
    shell::ShellSignals& shell_signals() override { return signals_; }
    shell::Prompts& prompts() override { return *prompts_; }
    const platform::SystemFacilities& system() override { return *system_; }
    void log(const QString& message) override;
    void set_status(const QString& text, const QString& detail = QString()) override;
    void set_insights_text(const QString& text) override;
    void fill_progress() override;
    void reset_task_view() override;
    void save_console_log() override;
    QString console_text() const override;
    QJsonObject settings_payload(bool protect_key = true) const override;
    bool show_page(const QString& id) override;
    QAction* page_action(const QString& name) override;
    void show_action_on(QAbstractButton* button, const QString& action_name) override;
    bool start_worker(const QString& task_name, TaskFunction fn, shell::TaskOptions options = {}) override;
    shell::ShortTasks& short_tasks() override { return *short_tasks_; }
    void request_stop() override;
    bool is_task_running() const override;
    void show_operation_success_dialog(const QString& title, const QString& subtitle,
                                       const QStringList& details) override;
    void show_workspace_dialog(const QString& title, const QString& subtitle, const QString& detail) override;

    FrameWidgets& frame() { return frame_; }
    WorkspaceSettings& workspace_settings() { return *settings_; }
    // The CPU and repaired-files cards, the Operations Hub and the internet indicator.
    Dashboard& dashboard() { return *dashboard_; }
    // The current results the window hands to the views of them.
    maintenance::ResultsModel& results_model() { return results_model_; }
    // The features' news the window hands to its pages and views.
    FeatureNews& news() { return news_; }
    // Whether the last disk repair waits for the next restart.
    maintenance::DiskRepairState& disk_repair() { return disk_repair_; }
    HelpCenter& help_center() { return *help_; }

    // The file proposed by save_console_log: "tarvex_console_log.txt" beside the report file.
    QString proposed_console_log_path() const;

    // Started by main after construction, once: the tray icon, then every page's runtime services.
    void ensure_runtime_services_ready();

    // The notification area and the window's life in it.
    void setup_tray_icon();
    void on_tray_icon_activated(QSystemTrayIcon::ActivationReason reason);
    void hide_to_tray();
    void restore_from_tray();
    // Stops the live services and every thread (bounded), removes the tray icon and ends the application.
    void exit_application();
    // Starts this program again with administrator rights; once it started, this instance exits.
    void relaunch_as_admin();
    // Brings the window back, then the page (or sub-page), then sets the status line.
    void navigate(const QString& page_id, const QString& status, const QString& detail);
    // Every security view refreshed at once.
    void refresh_security_workspace();
    TrayIcon* tray() const { return tray_.get(); }
    bool tray_notice_shown() const { return tray_notice_shown_; }
    // The argument an elevated relaunch starts with: it waits for this instance to leave.
    static constexpr const char* ELEVATED_RELAUNCH_ARGUMENT = "--elevated-relaunch";

    // Background task state.
    const QString& current_task_name() const { return current_task_name_; }
    bool current_task_has_determinate_progress() const { return current_task_has_determinate_progress_; }
    shell::Worker* worker() const { return worker_.get(); }

    // The registered page with this id, or null.
    shell::Page* page(const QString& id) const;
    // The registered page with this id as its own type, or null. A page with a tab gets its content
    // built and put in its tab as if the tab had been shown (without switching tabs), so its widgets can
    // be reached; page(id) leaves it as it is.
    template <class P>
    P* find_page(const QString& id) {
        return dynamic_cast<P*>(built_page(id));
    }
    ConsolePage* console_page() const { return console_page_; }
    // Builds the widgets of every tab's page now (a page is otherwise built when its tab is first shown).
    void build_every_page();

    // How long Exit (or a real close) waits, in all, for the running threads to stop before the process
    // ends without them.
    static constexpr int CLOSE_WAIT_MS = 10000;
    // Tests shorten the wait and replace the ending of the process with a call they can observe.
    void set_close_wait_ms(int milliseconds) { close_wait_ms_ = milliseconds; }
    void set_exit_now(std::function<void()> exit_now) { exit_now_ = std::move(exit_now); }

    // Slots of the task's signals.
    void handle_error(const QString& message);
    void handle_complete(bool success, bool cancelled);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build_ui();
    QWidget* build_sidebar();
    QWidget* build_main_column();
    QWidget* build_header();
    QLayout* build_stat_cards();
    QWidget* build_status_line();
    void build_pages();
    void publish_window_actions();
    void publish_navigation_actions();
    void build_menu_bar();
    // The menu's entry for a table row: its own text, pressing the owner's action (one per text and name).
    QAction* menu_entry(const MenuEntry& entry);
    void shut_down();
    bool threads_running() const;
    void build_workspace_settings();
    void build_help_center();
    void bind_page_actions();
    void bind_action(QAbstractButton* button, QAction* action);
    // Puts the page's widget into its tab the first time the tab is shown.
    void build_tab_page(int tab_index);
    // The page with this id, its tab's content built (find_page).
    shell::Page* built_page(const QString& id);
    // Raises the minimum size to what the layouts need when that is more than the window's own minimum.
    void fit_minimum_size_to_layouts();
    // Below CHROME_FULL_HEIGHT the header's description and the stat cards give their height to the tabs.
    void fit_chrome_to_height();
    void connect_signals();
    void apply_common_sizes();
    void start_timers();
    void refresh_identity_profile();

    void report_failure(const QString& message);
    // Flushes the standard streams and ends the process at once, without running destructors under a
    // task thread that is still at work.
    [[noreturn]] static void end_process_now();
    void on_worker_progress(int percent, const QString& detail);

    std::unique_ptr<shell::Prompts> prompts_;
    const platform::SystemFacilities* system_;
    WindowServices services_;
    shell::ShellSignals signals_;
    FrameWidgets frame_;
    shell::Workspace workspace_;
    // The current results, which the window hands to each view of them; made before the pages and freed
    // after them.
    maintenance::ResultsModel results_model_;
    std::size_t results_relay_ = 0;
    // The features' news, made before the pages and freed after them.
    FeatureNews news_;
    maintenance::DiskRepairState disk_repair_;
    News<int>::Subscription memory_load_card_;
    // The registered pages, in tab order. Their widgets sit in the tab widget; the pages are freed here,
    // before the frame, each widget leaving its tab as it goes.
    std::vector<std::unique_ptr<shell::Page>> pages_;
    // For each tab, the page it shows and whether its widget is in place yet.
    struct TabSlot {
        shell::Page* page = nullptr;
        QScrollArea* area = nullptr;
        bool built = false;
    };
    std::vector<TabSlot> tab_slots_;
    std::map<QString, QAction*> page_actions_;
    // Buttons waiting for their action until every page is registered.
    std::vector<std::pair<QAbstractButton*, QString>> pending_bindings_;
    bool pages_registered_ = false;
    ConsolePage* console_page_ = nullptr;

    // Background task (start values as the window is built). The slot a task writes is declared before
    // the worker so it outlives it.
    shell::PendingCompletionDialog pending_completion_dialog_;
    std::unique_ptr<shell::Worker> worker_;
    // Short operations off the GUI thread, one lane per page (made before the pages).
    std::unique_ptr<shell::ShortTasks> short_tasks_;
    QString current_task_name_;
    bool current_task_has_determinate_progress_ = false;
    TaskOutcome current_outcome_ = TaskOutcome::Healthy;
    shell::TaskOptions current_options_;
    // True from a task's start until its completed signal has been handled: a finished thread whose
    // completion is still queued must not let a second task start and then receive the first one's end.
    bool completion_pending_ = false;

    // The notification area (start values: none yet, balloon not shown, closing hides).
    TrayFactory make_tray_;
    std::unique_ptr<TrayIcon> tray_;
    QMenu* tray_menu_ = nullptr;
    std::map<QString, QAction*> menu_entries_;
    bool runtime_services_ready_ = false;
    bool tray_notice_shown_ = false;
    bool allow_real_close_ = false;
    bool shut_down_ = false;
    std::function<platform::Outcome(const std::string&)> relaunch_;

    // The workspace settings file; made once every page is registered.
    std::unique_ptr<WorkspaceSettings> settings_;
    // The Help menu's commands and dialogs.
    std::unique_ptr<HelpCenter> help_;

    int close_wait_ms_ = CLOSE_WAIT_MS;
    std::function<void()> exit_now_;

    QTimer metrics_timer_;
    QTimer internet_timer_;
    // Last: it follows the shell's signals and writes the frame, so it goes first, waiting for a running
    // internet check.
    std::unique_ptr<Dashboard> dashboard_;
};

}  // namespace tarvenix::app
