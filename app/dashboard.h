#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QString>

#include "app/connectivity.h"
#include "app/dashboard_metrics.h"
#include "app/shell/widgets.h"
#include "engine/current_results.h"
#include "maintenance/disk_repair_state.h"
#include "maintenance/maintenance_news.h"
#include "platform/cpu_times.h"
#include "security/security_news.h"

class QFrame;
class QLabel;
class QTextEdit;

namespace tarvenix::shell {
class Shell;
}

namespace tarvenix::app {

// What the dashboard follows of the features: the quarantine's count and the repaired total, and whether
// a disk repair waits for a restart (for the Operations Hub).
struct DashboardNews {
    security::SecurityNews& security;
    maintenance::MaintenanceNews& maintenance;
    const maintenance::DiskRepairState& disk_repair;
};

// The frame's widgets the dashboard writes.
struct DashboardWidgets {
    shell::Card stat_scanned;   // "CPU Activity"
    shell::Card stat_repaired;  // "Corrupted Files Repaired"
    QTextEdit* ops_card = nullptr;
    QFrame* internet_status_card = nullptr;
    QLabel* internet_status_dot = nullptr;
    QLabel* internet_status_label = nullptr;
    QLabel* status_label = nullptr;
    QLabel* detail_label = nullptr;
};

// The header's and sidebar's live figures: the CPU and repaired-files cards, the Operations Hub and the
// internet indicator, with the one background internet check at a time. It follows the news of the
// counts it shows (the quarantine's listed count and the repaired total from the features' news; results
// changed and task finished from the shell's). GUI thread.
class Dashboard : public QObject {
    Q_OBJECT

public:
    // The dot and label styles of the indicator once a check has answered.
    static const QString CONNECTED_DOT_STYLE;
    static const QString CONNECTED_LABEL_STYLE;
    static const QString DISCONNECTED_DOT_STYLE;
    static const QString DISCONNECTED_LABEL_STYLE;

    // `tick_pages` runs each page's share of the metrics refresh (the memory page's silent refresh, which
    // also feeds the "Memory Load" card). `targets` are what the internet check tries, `timeout` the
    // seconds per attempt.
    // `results` are the window's current results, whose detections the hub counts.
    Dashboard(shell::Shell& shell, DashboardWidgets widgets, const CurrentResults& results,
              DashboardNews feature_news, const platform::CpuTimes& cpu_times,
              std::function<void()> tick_pages, std::vector<ReachabilityTarget> targets,
              double timeout = INTERNET_CHECK_TIMEOUT_SECONDS, QObject* parent = nullptr);
    // Waits for a check that is still running.
    ~Dashboard() override;

    // The CPU card, the repaired-files card, the Operations Hub, then the pages' share.
    void refresh_dashboard_metrics();
    // Starts an internet check unless one is running.
    void request_internet_status_refresh();
    // Forgets the finished check (its thread has ended).
    void clear_internet_status_worker();
    // Shows a check's answer on the indicator; the hub follows at its next rewrite.
    void update_internet_status_indicator(bool connected, const QString& detail);
    // Rewrites the Operations Hub's eight lines.
    void update_operations_hub();

    int cpu_load_percent() { return cpu_.cpu_load_percent(); }
    const CpuLoadMeter& cpu_meter() const { return cpu_; }
    ConnectivityWorker* internet_status_worker() const { return internet_status_worker_.get(); }
    const std::optional<bool>& internet_connected() const { return internet_connected_; }
    const QString& internet_status_detail() const { return internet_status_detail_; }
    // How many internet checks have been started.
    int internet_checks_started() const { return internet_checks_started_; }

private:
    void follow_results();

    shell::Shell& shell_;
    DashboardWidgets widgets_;
    const CurrentResults& results_;
    const maintenance::DiskRepairState& disk_repair_;
    CpuLoadMeter cpu_;
    std::function<void()> tick_pages_;
    const std::vector<ReachabilityTarget> targets_;
    const double timeout_;

    qlonglong total_repaired_files_ = 0;
    qsizetype quarantine_items_ = 0;
    qsizetype threat_detections_ = 0;

    std::unique_ptr<ConnectivityWorker> internet_status_worker_;
    // Which check internet_status_worker_ is, so the end of an earlier one never clears a later one.
    quint64 internet_check_generation_ = 0;
    int internet_checks_started_ = 0;
    // After the state their followers touch, so the subscriptions end first.
    struct {
        News<std::size_t>::Subscription quarantine_listed;
        News<long long>::Subscription repaired_total;
    } followed_;
    std::optional<bool> internet_connected_;
    QString internet_status_detail_ = QStringLiteral("Checking internet availability");
};

}  // namespace tarvenix::app
