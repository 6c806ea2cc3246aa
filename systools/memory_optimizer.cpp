/*
 * Reads memory status and process working sets through a platform::MemoryFacility and turns them
 * into plain records and display text. Nothing is kept between calls, so measuring a trim takes
 * one snapshot before it and another after. The process list is rebuilt, sorted and cut on each
 * call.
 */
#include "systools/memory_optimizer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tarvenix::systools {

int memory_load_percent(const platform::MemoryFacility& facility) {
    const auto status = facility.memory_status();
    return status ? status->load_percent : 0;
}

PhysicalMemorySnapshot physical_memory_snapshot(const platform::MemoryFacility& facility) {
    const auto status = facility.memory_status();
    if (!status) {
        return {};
    }
    return {status->total_bytes, status->available_bytes, status->load_percent};
}

std::string format_bytes_gb(std::int64_t value) {
    // Zero and below print without a decimal, while a small positive value such as 1 MiB prints
    // "0.0 GB".
    if (value <= 0) {
        return "0 GB";
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(value) / 1073741824.0);
    return text;
}

std::string format_memory_mb(double memory_mb) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", memory_mb);
    return text;
}

namespace {

// 1280 KB is 12.5 tenths, which goes to 12 and gives 1.2, not 1.3.
double kb_to_mb(std::uint64_t kb) {
    // kb * 10 / 1024 is exact in a double for any working set below 2^49 KB, so a true half is seen as
    // one and goes to the even neighbour, as one-decimal rounding of the exact quotient should.
    return std::nearbyint(static_cast<double>(kb) * 10.0 / 1024.0) / 10.0;
}

}  // namespace

std::vector<MemoryProcessRecord> list_memory_processes(std::size_t limit,
                                                       const platform::MemoryFacility& facility) {
    std::vector<MemoryProcessRecord> records;
    for (auto& process : facility.processes()) {
        MemoryProcessRecord record;
        record.name = std::move(process.name);
        record.pid = process.pid;
        record.session = std::move(process.session);
        record.memory_kb = process.working_set_bytes / 1024;
        record.memory_mb = kb_to_mb(record.memory_kb);
        records.push_back(std::move(record));
    }
    // Sorting by KB, not by the rounded MB, keeps 1030 KB above 1025 KB although both show 1.0.
    std::stable_sort(
        records.begin(), records.end(),
        [](const MemoryProcessRecord& a, const MemoryProcessRecord& b) { return a.memory_kb > b.memory_kb; });
    // The cut follows the sort so that the largest remain; without the size test, resize would pad
    // a short list with blank records.
    if (records.size() > limit) {
        records.resize(limit);
    }
    return records;
}

platform::TrimOutcome trim_process_working_set(std::uint32_t pid, const platform::MemoryFacility& facility) {
    return facility.trim_working_set(pid);
}

}  // namespace tarvenix::systools
