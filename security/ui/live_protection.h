#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include <QJsonObject>
#include <QObject>
#include <QString>

#include "app/shell/shell.h"
#include "engine/current_results.h"
#include "engine/records.h"
#include "security/live_monitor.h"
#include "security/security_news.h"
#include "security/threat_views.h"
#include "security/vt_client.h"

namespace tarvenix::security {

class LiveMonitorWorker;

// What live protection asks of the Security Center page that holds it.
struct LiveProtectionHost {
    std::function<void(const QString&)> badge;      // the header's live protection badge text
    std::function<OwnFolders()> own_folders;        // never sent
    std::function<void(const ScanTallies&)> alert;  // the non-modal live threat alert
    CurrentResults* results = nullptr;              // where a live detection joins the results
    SecurityNews* news = nullptr;                   // where the counts and quarantine changes are told
};

// Live protection in the window: the watcher's thread and its signals, the watch list and the auto-start
// choice (both saved in the workspace), the watch status, the counters and the activity feed. It holds no
// widget: the panel in the Security Center's Scan sub-tab (LiveProtectionView) is built with that tab and
// follows the signals below. Runs on the GUI thread.
class LiveProtection : public QObject {
    Q_OBJECT

public:
    LiveProtection(shell::Shell& shell, VtClient client, LiveProtectionHost host);
    // Stops a running watcher and waits for it within `SHUTDOWN_WAIT_MS`; one still running then is left to
    // end on its own and never freed under its thread.
    ~LiveProtection() override;

    static constexpr int STOP_WAIT_MS = 5000;
    static constexpr int SHUTDOWN_WAIT_MS = 7000;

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
    // What the panel shows: the Watch Status text, the folder box's text, the whole activity feed so far
    // and the auto-start choice.
    const QString& status_text() const { return status_text_; }
    QString folder_box_text() const;
    const QString& feed_text() const { return feed_text_; }
    bool auto_start() const { return auto_start_; }
    void set_auto_start(bool on);
    // The watcher's waits (tests shorten them) and its change notifications (tests may refuse them).
    void set_timings(const LiveMonitorTimings& timings) { timings_ = timings; }
    void set_folder_watch(platform::FolderWatchFactory factory) { folder_watch_ = std::move(factory); }

signals:
    void status_changed(const QString& text);
    // One line was added at the end of the feed (without its line break).
    void feed_line_added(const QString& line);
    void folders_changed();
    void counts_changed();
    void auto_start_changed(bool on);

private:
    void save_workspace();
    std::filesystem::path home() const;

    shell::Shell& shell_;
    VtClient client_;
    LiveProtectionHost host_;
    QString status_text_;
    QString feed_text_;
    bool auto_start_ = false;
    std::vector<std::filesystem::path> live_monitor_roots_;
    std::unique_ptr<LiveMonitorWorker> live_monitor_worker_;
    std::uint64_t run_ = 0;  // which start the current watcher belongs to
    LiveCounts counts_;
    ScanTallies live_tallies_;  // what live detections added up to, for the live alert
    LiveMonitorTimings timings_;
    platform::FolderWatchFactory folder_watch_ = platform::make_folder_watch;
};

}  // namespace tarvenix::security
