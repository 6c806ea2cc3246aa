/*
 * Builds the English text shown around memory figures: the summary, the lines comparing RAM before
 * and after a trim, and the question asked before one. It works only on the snapshots and records
 * passed in. The summary names the first record as top consumer, so the list must come largest
 * first, as list_memory_processes returns it.
 */
#include "systools/memory_summary.h"

namespace tarvenix::systools {

namespace {

std::string gb(std::uint64_t bytes) {
    return format_bytes_gb(static_cast<std::int64_t>(bytes));
}

std::string process_label(const std::string& name, std::uint32_t pid) {
    return name + " (PID " + std::to_string(pid) + ")";
}

}  // namespace

std::string memory_assessment(int load) {
    // The higher threshold is tested first, since a load that reaches it would also pass the lower
    // one.
    if (load >= HIGH_MEMORY_PRESSURE_PERCENT) {
        return "High memory pressure detected. Review top processes and trim non-critical workloads first.";
    }
    if (load >= ELEVATED_MEMORY_PRESSURE_PERCENT) {
        return "Elevated memory usage detected. Refresh analysis and consider trimming a heavy process.";
    }
    return "System memory pressure is currently stable.";
}

std::string memory_summary_text(const PhysicalMemorySnapshot& snapshot,
                                const std::vector<MemoryProcessRecord>& processes) {
    std::string top = "No process telemetry is currently available.";
    if (!processes.empty()) {
        const auto& first = processes.front();
        top = "Top consumer: " + process_label(first.name, first.pid) + " using " +
              format_memory_mb(first.memory_mb) + " MB.";
    }
    const std::string lines[] = {
        "Memory Load: " + std::to_string(snapshot.load) + "%",
        "Available RAM: " + gb(snapshot.available) + " of " + gb(snapshot.total),
        "",
        top,
        "Recommended actions:",
        "1. Refresh analysis before taking action.",
        "2. Use 'Optimize Application Memory' for a safe local trim.",
        "3. 'Trim Selected Process' reduces the selected process working set without closing it.",
        "4. For persistent high usage, investigate startup apps and background services.",
        "",
        "Assessment: " + memory_assessment(snapshot.load),
    };
    std::string text;
    for (const auto& line : lines) {
        // Comparing addresses finds the first element, so newlines fall only between lines. The
        // loop variable must stay a reference: a copy would never match.
        if (&line != lines) {
            text += '\n';
        }
        text += line;
    }
    return text;
}

std::int64_t returned_bytes(const PhysicalMemorySnapshot& before, const PhysicalMemorySnapshot& after) {
    // Tested before the unsigned subtraction, which would wrap when less RAM is available
    // afterwards; such a drop counts as 0.
    if (after.available <= before.available) {
        return 0;
    }
    return static_cast<std::int64_t>(after.available - before.available);
}

std::vector<std::string> application_trim_lines(const PhysicalMemorySnapshot& before,
                                                const PhysicalMemorySnapshot& after) {
    // Each figure is rounded by itself, so they may not add up: 3.04 and 3.16 GiB show as 3.0 and
    // 3.2, with 0.1 returned.
    return {
        "Available RAM before optimization: " + gb(before.available) + " of " + gb(before.total),
        "Available RAM after optimization: " + gb(after.available) + " of " + gb(after.total),
        "Estimated RAM returned to Windows: " + format_bytes_gb(returned_bytes(before, after)),
        "Current memory pressure: " + std::to_string(after.load) + "%",
    };
}

// Several processes can share a name, so the PID shows which one is meant.
std::string process_trim_question(const std::string& name, std::uint32_t pid) {
    return "Trim the working set for this process?\n\n" + process_label(name, pid) +
           "\n\nUse this only for trusted user-space processes.";
}

}  // namespace tarvenix::systools
