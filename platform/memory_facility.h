#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvenix::platform {

// The machine's physical memory.
struct MemoryStatus {
    std::uint64_t total_bytes = 0;
    std::uint64_t available_bytes = 0;
    int load_percent = 0;  // share of physical memory in use, 0 to 100
};

// One running process and its working set (resident memory).
struct ProcessMemory {
    std::string name;  // image base name, UTF-8
    std::uint32_t pid = 0;
    std::string session;  // Windows: the session's name ("Console", "Services"); Linux: the session id
    std::uint64_t working_set_bytes = 0;
};

enum class TrimOutcome {
    trimmed,        // the system accepted the request to empty the working set
    failed,         // the process could not be opened or refused the request
    not_supported,  // this system cannot trim that process at all
};

// Memory status, the process list with working sets and the working-set trim. The memory page and the
// dashboard are handed one of these; tests hand them another.
class MemoryFacility {
public:
    virtual ~MemoryFacility() = default;

    // Nothing when the status cannot be read.
    virtual std::optional<MemoryStatus> memory_status() const = 0;
    // Every process the system lists, in its listing order, those this process may not open included
    // (only the trim needs a handle). A process that ends while it is read is left out.
    virtual std::vector<ProcessMemory> processes() const = 0;
    // Asks the system to page out the process's resident memory; the process keeps running.
    virtual TrimOutcome trim_working_set(std::uint32_t pid) const = 0;
    // The id of this process.
    virtual std::uint32_t current_pid() const = 0;
};

// The real system: GlobalMemoryStatusEx, NtQuerySystemInformation's process list (names, sessions and
// working sets without a handle on any process) and EmptyWorkingSet on Windows; /proc elsewhere,
// where only this process can be trimmed (malloc_trim) and any other reports not_supported.
const MemoryFacility& memory_facility();

// The share of memory in use, in whole percent rounded to the nearest: (total - available) / total.
// 0 when total is 0; available above total counts as none in use.
int memory_load_from(std::uint64_t total_bytes, std::uint64_t available_bytes);

}  // namespace tarvenix::platform
