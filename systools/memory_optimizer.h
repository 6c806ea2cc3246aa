#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/memory_facility.h"

namespace tarvenix::systools {

// One row of the memory optimizer's process table.
struct MemoryProcessRecord {
    std::string name;  // image name
    std::uint32_t pid = 0;
    std::string session;          // session name
    std::uint64_t memory_kb = 0;  // working set in KB
    double memory_mb = 0.0;       // memory_kb / 1024, rounded to one decimal
};

// (total physical bytes, available physical bytes, load percent); all 0 when the status cannot be read.
struct PhysicalMemorySnapshot {
    std::uint64_t total = 0;
    std::uint64_t available = 0;
    int load = 0;
};

// Percent of physical memory in use, or 0 when the status cannot be read.
int memory_load_percent(const platform::MemoryFacility& facility = platform::memory_facility());

PhysicalMemorySnapshot physical_memory_snapshot(
    const platform::MemoryFacility& facility = platform::memory_facility());

// "0 GB" for 0 or less; otherwise the value in GiB with one decimal and " GB" ("1.0 GB").
std::string format_bytes_gb(std::int64_t value);

// `memory_mb` with one decimal, as the table and the summary show it ("1.0").
std::string format_memory_mb(double memory_mb);

// At most `limit` processes, largest working set first; equal sizes keep the system's listing order.
std::vector<MemoryProcessRecord> list_memory_processes(
    std::size_t limit = 20, const platform::MemoryFacility& facility = platform::memory_facility());

// Asks the system to empty the process's working set. `trimmed` is success; `not_supported` means this
// system cannot trim that process at all (another process on Linux), which the page words differently
// from a refusal.
platform::TrimOutcome trim_process_working_set(
    std::uint32_t pid, const platform::MemoryFacility& facility = platform::memory_facility());

}  // namespace tarvenix::systools
