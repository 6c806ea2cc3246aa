#include "app/dashboard_metrics.h"

#include <algorithm>
#include <limits>

#include <QStringList>

#include "security/detection.h"

namespace tarvenix::app {

int busy_percent(std::int64_t idle_difference, std::int64_t total_difference) {
    if (total_difference <= 0) {
        return 0;
    }
    // The clamp to 0..100 is the clamp of the idle share to 0..1: an idle difference below zero means
    // fully busy, one above the total fully idle.
    std::uint64_t total = static_cast<std::uint64_t>(total_difference);
    std::uint64_t idle = idle_difference <= 0 ? 0 : static_cast<std::uint64_t>(idle_difference);
    if (idle > total) {
        idle = total;
    }
    std::uint64_t busy = total - idle;
    // busy * 100 must fit: halve both while it would not (figures this large are centuries of CPU time,
    // and the halving moves the result by far less than the rounding step).
    while (busy > std::numeric_limits<std::uint64_t>::max() / 200 ||
           total > std::numeric_limits<std::uint64_t>::max() / 2) {
        busy /= 2;
        total /= 2;
    }
    if (total == 0) {
        return 0;
    }
    // 100 * busy / total rounded exactly, an exact half going to the even neighbour.
    const std::uint64_t scaled = busy * 100;
    std::uint64_t quotient = scaled / total;
    const std::uint64_t twice_remainder = (scaled % total) * 2;
    if (twice_remainder > total || (twice_remainder == total && quotient % 2 == 1)) {
        ++quotient;
    }
    return static_cast<int>(quotient);
}

int CpuLoadMeter::cpu_load_percent() {
    const std::optional<platform::CpuTimesSample> sample = times_.sample();
    if (!sample) {
        return 0;
    }
    // The kernel time already includes the idle time.
    const std::uint64_t idle = sample->idle;
    const std::uint64_t total = sample->kernel + sample->user;
    if (!cpu_idle_prev_ || !cpu_total_prev_) {
        cpu_idle_prev_ = idle;
        cpu_total_prev_ = total;
        return 0;
    }
    // Differences of the unsigned counters taken modulo 2^64 and read as signed: a counter that went back
    // gives a negative difference rather than a huge one.
    const auto idle_difference = static_cast<std::int64_t>(idle - *cpu_idle_prev_);
    const auto total_difference = static_cast<std::int64_t>(total - *cpu_total_prev_);
    cpu_idle_prev_ = idle;
    cpu_total_prev_ = total;
    return busy_percent(idle_difference, total_difference);
}

QString operations_hub_text(const OperationsHubFacts& facts) {
    const QString drive = facts.drive.trimmed();
    QString internet = QStringLiteral("Checking");
    if (facts.internet_connected) {
        internet = *facts.internet_connected ? QStringLiteral("Connected") : QStringLiteral("Disconnected");
    }
    const QStringList lines = {
        QStringLiteral("Primary Drive: ") + (drive.isEmpty() ? QStringLiteral("C:") : drive),
        QStringLiteral("Workspace Target: ") + facts.target_folder,
        QStringLiteral("Last Operation: ") + facts.status,
        QStringLiteral("Current Detail: ") + facts.detail,
        QStringLiteral("Quarantine Items: ") + QString::number(facts.quarantine_items),
        QStringLiteral("Threat Detections: ") + QString::number(facts.threat_detections),
        QStringLiteral("Internet Status: ") + internet,
        QStringLiteral("Restart Action Pending: ") +
            (facts.restart_pending ? QStringLiteral("Yes") : QStringLiteral("No")),
    };
    return lines.join(QLatin1Char('\n'));
}

qsizetype count_threat_detections(const std::vector<FileIssue>& issues) {
    return static_cast<qsizetype>(std::count_if(issues.begin(), issues.end(), [](const FileIssue& issue) {
        return issue.kind == security::DETECTION_KIND;
    }));
}

}  // namespace tarvenix::app
