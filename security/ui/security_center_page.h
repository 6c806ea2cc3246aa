#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "app/shell/page.h"
#include "app/shell/selection_action.h"
#include "app/shell/shell.h"
#include "engine/current_results.h"
#include "engine/quarantine_store.h"
#include "engine/records.h"
#include "security/antivirus_scan.h"
#include "security/security_news.h"
#include "security/vt_client.h"

class QAction;
class QDialog;

namespace tarvenix::security {

class LiveProtection;
class SecurityCenterView;
class ThreatAlertDialog;
struct ScanTallies;

// A file a security action works on, and whether it is the original or its quarantined copy.
struct SecurityFile {
    std::filesystem::path path;
    QString source;                        // "original" or "quarantine"
    FileIssue issue;                       // the finding it was resolved from
    std::optional<QuarantineEntry> entry;  // the quarantine entry, for a quarantined copy
};

// The news the Security Center follows and sends. The application hands it; it outlives the page. (The
// antivirus scan's findings go out as the window's scan results, sent by the window that runs the task.)
struct SecurityCenterNews {
    SecurityNews& security;
};

// The "Security Center" tab: the VirusTotal scan of a chosen file or folder (the "Scan" sub-tab), the
// detections of the current results ("Overview", "Threats") with the threat alert and the actions on the
// selected detection, the security exports, and the one-shot check and digest actions on the selected
// finding. It publishes "open_antivirus_setup" (the sidebar's "Open Antivirus Center"),
// "open_security_center", "open_security_threats", "run_antivirus_scan", "virustotal_selected" (the Results
// view's "VirusTotal Selected"), "calculate_selected_sha256", "copy_selected_sha256",
// "open_virustotal_report", "quarantine_selected_threat", "delete_selected_threat",
// "export_security_summary" and "export_audit_bundle". Everything here runs on the GUI thread; the scan
// and the actions on detections are the window's background task, and the one-shot check and the digest
// actions are the page's short operations (shell::ShortTasks, owner "security"), during which the actions
// that would start another are disabled. It is built with the window and holds no widgets of the tab: a
// scan's results, a live detection, a published action or a settings load works before the tab was ever
// shown, and the view (built on the first show) shows the state as it stands then and follows the signals
// below. Live protection's panel is built with it, unparented, and placed in the view's Scan sub-tab.
class SecurityCenterPage : public QObject, public shell::Page {
    Q_OBJECT

public:
    // `results` are the window's current results (none: the views show no detections).
    SecurityCenterPage(shell::Shell& shell, SecurityCenterNews news, VtService virus_total = {},
                       CurrentResults* results = nullptr, QObject* parent = nullptr);
    ~SecurityCenterPage() override;

    // Page
    QString id() const override { return QStringLiteral("security"); }
    QString title() const override { return QStringLiteral("Security Center"); }
    // Builds the view on the first call; it shows the state as it stands then.
    QWidget* widget() override;
    QList<QAction*> actions() override { return published_actions_; }
    QStringList sub_page_ids() const override;
    void show_sub_page(const QString& sub_page_id) override;
    void reset_settings() override;
    void load_settings(const QJsonObject& settings) override;
    // No saved file: live protection's folders and box stay; its views are refreshed.
    void settings_missing() override;
    void save_settings(QJsonObject& settings) const override;
    void runtime_services_ready() override;

    // What the view shows: the antivirus target, the detections and their counts, the badge, the sub-tab.
    const std::optional<std::filesystem::path>& vt_selected_target() const { return vt_selected_target_; }
    const std::vector<FileIssue>& detection_rows() const { return detection_rows_; }
    std::size_t quarantine_count() const { return quarantine_count_; }
    const QString& badge_text() const { return badge_text_; }
    int sub_page_index() const { return sub_page_index_; }
    // The view's current row of the detections (-1: none).
    void set_selected_detection_row(int row) { selected_row_ = row; }
    // The view's "Stop Antivirus Scan".
    void stop_antivirus_scan();

    // The window's ways into this tab: its sub-tab and the status line that says where the operator is.
    void open_antivirus_setup();
    void open_security_center();
    void open_security_threats();
    void pick_vt_file();
    void pick_vt_folder();
    void start_antivirus_scan();
    void virus_total_selected();
    void show_selected_hash();
    void copy_selected_hash();

    // Which finding and file a security action works on.
    std::optional<FileIssue> get_selected_detection() const;
    std::optional<FileIssue> active_security_issue() const;
    std::optional<QuarantineEntry> find_quarantine_entry_by_original_path(
        const std::filesystem::path& path) const;
    std::optional<SecurityFile> resolve_selected_file_for_security();
    std::optional<SecurityFile> selected_existing_file();

    // The threat views: the detections of the current results, their actions and the exports.
    void refresh_detections_table();
    void show_antivirus_alert();
    void open_selected_detection();
    void open_selected_detection_report();
    void quarantine_selected_detection();
    void delete_selected_detection();
    void export_security_summary();
    void export_audit_bundle();

    // Live protection (its panel in the Scan sub-tab follows it), and the one non-modal alert its detections
    // raise and refresh through the prompts (kind "live-threat"; the scan's alert stays modal).
    LiveProtection& live_protection() const { return *live_; }
    shell::Shell& shell() const { return shell_; }
    void show_live_alert(const ScanTallies& tallies);

    // Runs a built modal dialog (the threat alert) and returns its result code. The default hands it to the
    // prompt object (modal for the operator, recorded in tests); tests put in a runner that presses the
    // dialog's own buttons.
    using DialogRunner = std::function<int(QDialog&)>;
    void set_dialog_runner(DialogRunner runner) { run_dialog_ = std::move(runner); }

signals:
    // The antivirus target was chosen or cleared.
    void target_changed();
    // The detection rows or the quarantine count.
    void detections_changed();
    void badge_changed();
    void sub_page_requested(int index);

private:
    // What the scan takes from the window when it starts (the key, target and folders of the moment).
    AntivirusScanInputs antivirus_scan_inputs() const;
    // The selected detection, or an information box and none.
    std::optional<FileIssue> require_selected_detection();
    // Whether the detection's file is still a regular file on disk (else a warning box).
    bool detection_file_on_disk(const FileIssue& detection);
    // After a quarantine or deletion of detections: their results leave the views, or the failure is shown.
    void forget_acted_on(const shell::SelectionOutcome<FileIssue>& outcome);
    // The status line a quarantine or deletion of the selected detection ends with.
    void end_status(const shell::SelectionOutcome<FileIssue>& outcome, const QString& done,
                    const QString& done_detail, const QString& failed);
    void publish_actions();
    // The shell's signals, followed from construction.
    void connect_news();
    void select_target(const QString& chosen);
    // Runs `job` as this page's short operation; `done` runs on the GUI thread while the page lives.
    void run_short(const QString& name, shell::ShortTasks::Job job,
                   std::function<void(const shell::ShortTaskResult&)> done);
    // Disables the actions that start a short operation while one runs.
    void follow_short_tasks();
    bool short_task_running() const;
    // The digest of the selected file, calculated off the GUI thread, handed to `use` with the file.
    void with_selected_digest(const QString& task_name,
                              std::function<void(const SecurityFile&, const QString&)> use);
    void build_live_protection();

    shell::Shell& shell_;
    SecurityCenterNews news_;
    CurrentResults* results_;
    VtClient client_;
    QPointer<SecurityCenterView> view_;
    QString badge_text_ = QStringLiteral("LIVE PROTECTION READY");
    int sub_page_index_ = 0;
    int selected_row_ = -1;
    std::optional<std::filesystem::path> vt_selected_target_;
    QList<QAction*> published_actions_;
    bool scan_running_ = false;
    std::vector<FileIssue> detection_rows_;
    std::size_t quarantine_count_ = 0;  // entries of the quarantine list as last loaded
    DialogRunner run_dialog_;
    std::unique_ptr<LiveProtection> live_;
    // After the state their followers touch, so the subscriptions end first.
    struct {
        News<std::size_t>::Subscription quarantine_listed;
        News<>::Subscription threat_alert;
    } followed_;
};

}  // namespace tarvenix::security
