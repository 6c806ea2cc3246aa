#pragma once

#include <memory>

#include <QMainWindow>
#include <QString>
#include <QTimer>

#include "app/shell/host_facts.h"
#include "app/shell/shell.h"

class QVBoxLayout;
class QHBoxLayout;

namespace tarvenix {

class ConsolePage;
class ScanSetupPage;
class QuarantinePage;
class ResultsPage;
namespace systools {
class MemoryOptimizerPage;
}

// The main window: the frame around every feature (sidebar, header, stat cards, status line, tabs,
// console) and one page object per tab. Pages talk to it only through Shell.
class TarvexWindow : public QMainWindow, public Shell {
    Q_OBJECT

public:
    // `prompts`, `facts` and `system` default to the real, modal prompts and the running system's answers;
    // tests hand in their own before anything is built. A `system` handed in must outlive the window.
    explicit TarvexWindow(std::unique_ptr<Prompts> prompts = nullptr,
                          std::unique_ptr<HostFacts> facts = nullptr,
                          const platform::SystemFacilities* system = nullptr, QWidget* parent = nullptr);
    ~TarvexWindow() override;

    // Shell
    QWidget* window_widget() override { return this; }
    FrameWidgets& frame() override { return frame_; }
    SharedWidgets& shared() override { return shared_; }
    SharedState& state() override { return state_; }
    Prompts& prompts() override { return *prompts_; }
    const platform::SystemFacilities& system() override { return *system_; }
    void log(const QString& message) override;
    void set_status(const QString& text, const QString& detail = QString()) override;
    std::filesystem::path quarantine_dir() override;
    void save_console_log() override;
    void refresh_identity_profile() override;
    bool start_worker(const QString& task_name, TaskFunction fn) override;
    void request_stop() override;
    bool is_task_running() const override;
    void show_operation_success_dialog(const QString& title, const QString& subtitle,
                                       const QStringList& details) override;
    void show_workspace_dialog(const QString& title, const QString& subtitle, const QString& detail) override;
    void update_threat_panel() override;
    void update_operations_hub() override;
    void refresh_dashboard_metrics() override;
    void refresh_quarantine_table() override;
    void open_antivirus_setup() override;

    // The file proposed by save_console_log: "tarvex_console_log.txt" beside the report file.
    QString proposed_console_log_path() const;

    // Started by main after construction: tray icon and the auto-started live services.
    void ensure_runtime_services_ready();

    // Background task state.
    const QString& current_task_name() const { return current_task_name_; }
    bool current_task_has_determinate_progress() const { return current_task_has_determinate_progress_; }
    Worker* worker() const { return worker_.get(); }
    ConsolePage* console_page() const { return console_page_; }
    ResultsPage* results_page() const { return results_page_; }
    QuarantinePage* quarantine_page() const { return quarantine_page_; }
    systools::MemoryOptimizerPage* memory_optimizer_page() const { return memory_optimizer_page_; }

    // Slots of the task's signals.
    void handle_error(const QString& message);
    void handle_complete(bool success, bool cancelled);
    void handle_results(const std::vector<FileIssue>& issues, qlonglong scanned, qlonglong repaired);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build_ui();
    void build_menu_bar();
    QWidget* build_sidebar();
    QWidget* build_main_column();
    QWidget* build_header();
    QLayout* build_stat_cards();
    void build_shared_widgets();
    QWidget* build_status_line();
    void build_tabs();
    void connect_signals();
    void apply_common_sizes();
    void start_timers();
    void apply_theme();

    // Calls into features that fill their tabs and services; each stays empty until its feature is built.
    void load_settings(bool silent);
    void refresh_drive_options();
    void update_selection_state();
    void refresh_live_monitor_folder_box();
    void refresh_live_monitor_stats();
    void request_internet_status_refresh();

    void report_failure(const QString& message);
    void on_worker_progress(int percent, const QString& detail);

    std::unique_ptr<Prompts> prompts_;
    std::unique_ptr<HostFacts> facts_;
    const platform::SystemFacilities* system_;
    FrameWidgets frame_;
    SharedWidgets shared_;
    SharedState state_;
    ConsolePage* console_page_ = nullptr;
    ScanSetupPage* scan_setup_page_ = nullptr;
    ResultsPage* results_page_ = nullptr;
    QuarantinePage* quarantine_page_ = nullptr;
    systools::MemoryOptimizerPage* memory_optimizer_page_ = nullptr;
    QWidget* shared_holder_ = nullptr;

    // Background task (start values as the window is built). The slot a task writes is declared before
    // the worker so it outlives it.
    PendingCompletionDialog pending_completion_dialog_;
    std::unique_ptr<Worker> worker_;
    QString current_task_name_;
    bool current_task_has_determinate_progress_ = false;
    // True from a task's start until its completed signal has been handled: a finished thread whose
    // completion is still queued must not let a second task start and then receive the first one's end.
    bool completion_pending_ = false;

    QTimer metrics_timer_;
    QTimer internet_status_timer_;
};

}  // namespace tarvenix
