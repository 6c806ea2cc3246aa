#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include <QFrame>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include "app/shell/shell.h"
#include "app/shell/widgets.h"
#include "engine/current_results.h"
#include "engine/records.h"
#include "security/live_monitor.h"
#include "security/threat_views.h"
#include "security/vt_client.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTextEdit;
class QWidget;

namespace tarvenix::security {

class LiveMonitorWorker;

// The widgets of the "Live Download Protection" panel.
struct LiveProtectionWidgets {
    QFrame* panel = nullptr;
    QLabel* live_monitor_status_label = nullptr;  // "Watch Status"
    QCheckBox* live_monitor_auto_start_check = nullptr;
    QTextEdit* live_monitor_folder_box = nullptr;
    QPushButton* btn_start_live_monitor = nullptr;
    QPushButton* btn_stop_live_monitor = nullptr;
    QPushButton* btn_add_live_monitor_folder = nullptr;
    QPushButton* btn_reset_live_monitor_folders = nullptr;
    shell::Card live_scanned_card;
    shell::Card live_threats_card;
    shell::Card live_quarantined_card;
    QTextEdit* live_monitor_feed = nullptr;
};

// What live protection asks of the Security Center page that holds it.
struct LiveProtectionHost {
    std::function<void(const QString&)> badge;      // the header's live protection badge text
    std::function<OwnFolders()> own_folders;        // never sent
    std::function<void(const ScanTallies&)> alert;  // the non-modal live threat alert
    CurrentResults* results = nullptr;              // where a live detection joins the results
};

// Live protection in the window: the panel in the Security Center's Scan sub-tab, the watcher's thread and
// its signals, the watch list and the auto-start box (both saved in the workspace). Runs on the GUI thread.
// The panel is built under `panel_parent`, which owns its widgets and must outlive this object; without
// one the panel waits unparented for the view that takes it, and is freed here if none ever did.
class LiveProtection : public QObject {
    Q_OBJECT

public:
    LiveProtection(shell::Shell& shell, VtClient client, LiveProtectionHost host, QWidget* panel_parent);
    // Stops a running watcher and waits for it within `SHUTDOWN_WAIT_MS`; one still running then is left to
    // end on its own and never freed under its thread.
    ~LiveProtection() override;

    static constexpr int STOP_WAIT_MS = 5000;
    static constexpr int SHUTDOWN_WAIT_MS = 7000;

    const LiveProtectionWidgets& widgets() const { return w_; }
    QFrame* panel() const { return w_.panel; }

    void start_live_protection();
    void stop_live_protection();
    void add_live_monitor_folder();
    void reset_live_monitor_folders();
    std::vector<std::filesystem::path> default_live_monitor_roots() const;
    std::vector<std::filesystem::path> sanitize_live_monitor_roots(
        const std::vector<std::filesystem::path>& roots) const;
    void refresh_live_monitor_folder_box();
    void refresh_live_monitor_stats();
    void append_live_monitor_event(const QString& level, const QString& text);
    void on_live_monitor_event(const QString& level, const QString& text);
    void on_live_monitor_detection(const FileIssue& issue, bool quarantined);
    void update_live_monitor_status(const QString& text, const QString& detail);
    void update_live_monitor_counts(long long scanned, long long detected, long long quarantined);

    // The settings it owns: `live_monitor_auto_start` and `live_monitor_roots`.
    void load_settings(const QJsonObject& settings);
    void save_settings(QJsonObject& settings) const;
    // Auto start: with the box ticked, live protection starts on the event loop's next pass.
    void runtime_services_ready();

    const std::vector<std::filesystem::path>& live_monitor_roots() const { return live_monitor_roots_; }
    LiveMonitorWorker* live_monitor_worker() const { return live_monitor_worker_.get(); }
    bool is_running() const;
    LiveCounts counts() const { return counts_; }
    // The watcher's waits (tests shorten them) and its change notifications (tests may refuse them).
    void set_timings(const LiveMonitorTimings& timings) { timings_ = timings; }
    void set_folder_watch(platform::FolderWatchFactory factory) { folder_watch_ = std::move(factory); }

private:
    void build(QWidget* parent);
    void connect_buttons();
    void guarded(const char* where, const std::function<void()>& body);
    void save_workspace();
    std::filesystem::path home() const;

    shell::Shell& shell_;
    QPointer<QFrame> unclaimed_panel_;  // the panel while no widget holds it
    VtClient client_;
    LiveProtectionHost host_;
    LiveProtectionWidgets w_;
    std::vector<std::filesystem::path> live_monitor_roots_;
    std::unique_ptr<LiveMonitorWorker> live_monitor_worker_;
    std::uint64_t run_ = 0;  // which start the current watcher belongs to
    LiveCounts counts_;
    ScanTallies live_tallies_;  // what live detections added up to, for the live alert
    LiveMonitorTimings timings_;
    platform::FolderWatchFactory folder_watch_ = platform::make_folder_watch;
};

}  // namespace tarvenix::security
