#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>

#include "engine/records.h"
#include "platform/cpu_times.h"

namespace tarvenix::app {

// The share of time the processors were busy between two samples: (1 - idle / total) * 100 in whole
// percent, clamped to 0..100 and rounded exactly, halves to the even neighbour. A total of zero or less
// gives 0 (nothing elapsed, or the counters went back).
int busy_percent(std::int64_t idle_difference, std::int64_t total_difference);

// The dashboard's CPU figure. Each reading replaces the previous sample, so a figure covers the time since
// the last reading by any caller (normally the two-second metrics tick).
class CpuLoadMeter {
public:
    explicit CpuLoadMeter(const platform::CpuTimes& times) : times_(times) {}

    // 0 when the times cannot be read (the previous sample stays) and for the first sample; otherwise
    // the busy share since the previous sample.
    int cpu_load_percent();

    // The previous sample: idle time and kernel plus user time, none until the first sample.
    const std::optional<std::uint64_t>& cpu_idle_prev() const { return cpu_idle_prev_; }
    const std::optional<std::uint64_t>& cpu_total_prev() const { return cpu_total_prev_; }

private:
    const platform::CpuTimes& times_;
    std::optional<std::uint64_t> cpu_idle_prev_;
    std::optional<std::uint64_t> cpu_total_prev_;
};

// What the sidebar's Operations Hub shows, as gathered from the window.
struct OperationsHubFacts {
    QString drive;          // the drive field as typed
    QString target_folder;  // the target folder, leading tilde already expanded
    QString status;         // the status line
    QString detail;         // the detail line
    qsizetype quarantine_items = 0;
    qsizetype threat_detections = 0;
    std::optional<bool> internet_connected;  // none until the first check has answered
    bool restart_pending = false;
};

// The hub's eight lines, joined by line breaks: primary drive ("C:" when the drive is blank), workspace
// target, last operation, current detail, quarantine items, threat detections, internet status
// ("Connected", "Disconnected", "Checking" before the first answer) and whether a restart is pending.
QString operations_hub_text(const OperationsHubFacts& facts);

// The number of antivirus detections among the findings (the rows of the threat views).
qsizetype count_threat_detections(const std::vector<FileIssue>& issues);

}  // namespace tarvenix::app
