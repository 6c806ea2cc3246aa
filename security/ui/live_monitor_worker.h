#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <QString>
#include <QThread>

#include "engine/records.h"
#include "security/live_monitor.h"

namespace tarvenix::security {

// The live protection watcher's thread: runs a LiveMonitor and turns its callbacks into signals, which
// reach the window queued on its own thread. `stop` may be called from any thread; the watcher then ends
// at once, also in the middle of a request or a hash (a quarantine under way finishes first).
class LiveMonitorWorker : public QThread {
    Q_OBJECT

public:
    LiveMonitorWorker(LiveMonitorConfig config, VtClient client, QObject* parent = nullptr);
    // Never frees a running thread: stops it and waits for its end.
    ~LiveMonitorWorker() override;

    // Its own copies, taken at its start.
    const std::vector<std::filesystem::path>& roots() const { return monitor_.config().roots; }
    const std::string& api_key() const { return monitor_.config().api_key; }
    const std::filesystem::path& quarantine_dir() const { return monitor_.config().quarantine_dir; }

    void stop() { monitor_.stop(); }
    static bool is_temporary_download(const std::filesystem::path& path) {
        return LiveMonitor::is_temporary_download(path);
    }
    // The watcher's steps, for a caller on the watcher's own thread (or before it starts).
    FileSnapshot snapshot_files() const { return monitor_.snapshot_files(); }
    bool wait_until_stable(const std::filesystem::path& path) { return monitor_.wait_until_stable(path); }
    std::vector<std::filesystem::path> collect_scan_candidates(const FileSnapshot& snapshot) const {
        return monitor_.collect_scan_candidates(snapshot);
    }
    void process_file(const std::filesystem::path& path) { monitor_.process_file(path); }

signals:
    void log(const QString& text);
    // A feed event ("info", "clean", "warning", "danger"). Not named `event`: that is QObject's own
    // event handler.
    void monitor_event(const QString& level, const QString& text);
    void detection(const tarvenix::FileIssue& issue, bool quarantined);
    void status(const QString& text, const QString& detail);
    void stats(qlonglong scanned, qlonglong detections, qlonglong quarantined);

protected:
    void run() override;

private:
    LiveMonitorCallbacks callbacks();

    LiveMonitor monitor_;
};

}  // namespace tarvenix::security
