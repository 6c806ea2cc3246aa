#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvenix::platform {

// The system's cumulative processor times over every processor, in 100-nanosecond units. As Windows counts
// them, the kernel time includes the idle time: busy time is kernel + user - idle.
struct CpuTimesSample {
    std::uint64_t idle = 0;
    std::uint64_t kernel = 0;
    std::uint64_t user = 0;
};

// Where the processor times come from. The dashboard is handed one; tests hand it a fake that plays a
// sequence of samples.
class CpuTimes {
public:
    virtual ~CpuTimes() = default;
    // Nothing when the times cannot be read.
    virtual std::optional<CpuTimesSample> sample() const = 0;
};

// The real system: GetSystemTimes on Windows; elsewhere the "cpu" line of /proc/stat.
const CpuTimes& cpu_times();

// The times of the aggregate "cpu" line of /proc/stat text, counted in clock ticks of `ticks_per_second`.
// Of the first eight fields (user, nice, system, idle, iowait, irq, softirq, steal) idle and iowait are
// idle, user and nice are user, and the rest with the idle time is kernel, as on Windows. Later fields
// (guest time) are already part of user and nice. Nothing when the line is missing, has fewer than four
// fields, holds something other than a decimal number, or `ticks_per_second` is 0. A line with four to
// seven fields (old kernels) counts the missing ones as 0.
std::optional<CpuTimesSample> parse_proc_stat_cpu(std::string_view proc_stat, std::uint64_t ticks_per_second);

}  // namespace tarvenix::platform
