#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/memory_facility.h"

namespace tarvenix::test {

// A memory facility that answers what the test sets and records the trims asked of it.
class FakeMemoryFacility : public platform::MemoryFacility {
public:
    std::optional<platform::MemoryStatus> status = platform::MemoryStatus{17179869184ULL, 8589934592ULL, 50};
    std::vector<platform::ProcessMemory> listing;
    platform::TrimOutcome trim_answer = platform::TrimOutcome::trimmed;
    std::uint32_t own_pid = 4242;
    // Replaces `status` once a trim has been asked, to play memory changing meanwhile.
    std::optional<platform::MemoryStatus> status_after_trim;

    mutable std::vector<std::uint32_t> trimmed_pids;
    mutable int listings = 0;

    std::optional<platform::MemoryStatus> memory_status() const override {
        if (!trimmed_pids.empty() && status_after_trim) {
            return status_after_trim;
        }
        return status;
    }
    std::vector<platform::ProcessMemory> processes() const override {
        ++listings;
        return listing;
    }
    platform::TrimOutcome trim_working_set(std::uint32_t pid) const override {
        trimmed_pids.push_back(pid);
        return trim_answer;
    }
    std::uint32_t current_pid() const override { return own_pid; }
};

}  // namespace tarvenix::test
