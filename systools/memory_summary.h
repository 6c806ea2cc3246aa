#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "systools/memory_optimizer.h"

namespace tarvenix::systools {

// Memory loads from which the assessment speaks of high and of elevated pressure.
inline constexpr int HIGH_MEMORY_PRESSURE_PERCENT = 85;
inline constexpr int ELEVATED_MEMORY_PRESSURE_PERCENT = 70;

// The plain assessment of a memory load.
std::string memory_assessment(int load);

// The guidance box's text: load, available memory, the top consumer (the first record), the recommended
// actions and the assessment, one line each.
std::string memory_summary_text(const PhysicalMemorySnapshot& snapshot,
                                const std::vector<MemoryProcessRecord>& processes);

// Available memory gained between two snapshots; never below 0 (other programs may take more meanwhile).
std::int64_t returned_bytes(const PhysicalMemorySnapshot& before, const PhysicalMemorySnapshot& after);

// The detail lines of the dialog that closes the application's own trim.
std::vector<std::string> application_trim_lines(const PhysicalMemorySnapshot& before,
                                                const PhysicalMemorySnapshot& after);

// The question asked before trimming another process.
std::string process_trim_question(const std::string& name, std::uint32_t pid);

}  // namespace tarvenix::systools
