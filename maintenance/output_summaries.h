#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/collected_output.h"

namespace tarvenix::maintenance {

// What the operator is told about one run of a system tool: the headline (status text and dialog title),
// one sentence (status detail and dialog subtitle) and the findings, the first of which names the command.
struct MaintenanceSummary {
    std::string headline;
    std::string detail;
    std::vector<std::string> findings;

    bool operator==(const MaintenanceSummary&) const = default;
};

// The drive as the maintenance texts show it: trimmed, or "C:" when nothing is left.
std::string drive_display_text(std::string_view drive);

// Each summary recognises fixed English and Spanish sentences in the tool's output (compared in lower
// case, accented capitals included) and falls back to a neutral summary when none is found. The exit code
// plays no part. `drive` appears in the texts as drive_display_text gives it.
MaintenanceSummary summarize_system_scan_output(std::string_view output);
MaintenanceSummary summarize_system_repair_output(std::string_view output);
MaintenanceSummary summarize_disk_scan_output(std::string_view output, std::string_view drive);
MaintenanceSummary summarize_disk_repair_output(std::string_view output, std::string_view drive,
                                                bool scheduled_on_reboot);

// For a run whose output is too long to keep whole: accepts a line from its middle when the line holds
// a phrase of the summaries (or of the scheduled-check test) that no line accepted before held, so the
// kept output still says everything the summaries look for, whatever the tool printed around it. Each
// call makes a keeper with its own memory, for one run.
LineKeeper summary_line_keeper();

}  // namespace tarvenix::maintenance
