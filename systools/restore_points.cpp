#include "systools/restore_points.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/ascii_text.h"
#include "systools/clixml.h"

namespace tarvenix::systools {

namespace {

std::optional<unsigned long long> sequence_number(const std::string& text) {
    unsigned long long value = 0;
    const std::string trimmed = platform::trimmed(text);
    const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
    if (trimmed.empty() || error != std::errc() || end != trimmed.data() + trimmed.size()) {
        return std::nullopt;
    }
    return value;
}

// The newest restore point of the system, as the creation script reads it twice.
constexpr std::string_view NEWEST =
    "Get-ComputerRestorePoint -ErrorAction Stop | Sort-Object SequenceNumber -Descending | "
    "Select-Object -First 1";

}  // namespace

std::string restore_point_script(int limit) {
    return "\n"
           "$items = Get-ComputerRestorePoint -ErrorAction Stop | Sort-Object SequenceNumber -Descending | "
           "Select-Object -First " +
           std::to_string(limit) +
           "\n"
           "$rows = foreach ($item in $items) {\n"
           "    [pscustomobject]@{\n"
           "        sequence = [string]$item.SequenceNumber\n"
           "        description = [string]$item.Description\n"
           "        created = [string]$item.CreationTime\n"
           "        type = [string]$item.RestorePointType\n"
           "        event = [string]$item.EventType\n"
           "    }\n"
           "}\n"
           "$rows | ConvertTo-Json -Depth 4 -Compress\n";
}

std::vector<RestorePoint> restore_points_from(const std::vector<PowerShellRecord>& records, int limit) {
    std::vector<RestorePoint> points;
    points.reserve(records.size());
    for (const PowerShellRecord& record : records) {
        points.push_back({record.text("sequence"), record.text("description"), record.text("created"),
                          record.text("type"), record.text("event")});
    }
    // The script already sorts; a reply in another order still lists the newest first. Sequence numbers
    // that are not numbers keep their place after the numbered ones.
    std::stable_sort(points.begin(), points.end(), [](const RestorePoint& a, const RestorePoint& b) {
        const auto left = sequence_number(a.sequence);
        const auto right = sequence_number(b.sequence);
        if (left && right) {
            return *left > *right;
        }
        return left.has_value() && !right.has_value();
    });
    if (limit >= 0 && points.size() > static_cast<std::size_t>(limit)) {
        points.resize(static_cast<std::size_t>(limit));
    }
    return points;
}

std::vector<RestorePoint> restore_point_inventory(int limit) {
    return restore_points_from(run_powershell_json(restore_point_script(limit),
                                                   std::chrono::seconds(RESTORE_POINT_INVENTORY_TIMEOUT_S)),
                               limit);
}

std::string restore_description(std::string_view field_text) {
    std::string description = platform::trimmed(field_text);
    if (description.empty()) {
        description = DEFAULT_RESTORE_DESCRIPTION;
    }
    return description;
}

std::string restore_point_creation_script(std::string_view description) {
    std::string script = "$ErrorActionPreference = 'Stop'\n";
    script += "$before = " + std::string(NEWEST) + "\n";
    script += "Checkpoint-Computer -Description " + powershell_literal(description) +
              " -RestorePointType 'MODIFY_SETTINGS'\n";
    script += "$after = " + std::string(NEWEST) + "\n";
    script +=
        "$result = [pscustomobject]@{\n"
        "    before = [string]$before.SequenceNumber\n"
        "    after = [string]$after.SequenceNumber\n"
        "    created = [string]$after.CreationTime\n"
        "}\n";
    script += "Write-Output ('" + std::string(RESTORE_RESULT_MARKER) +
              "' + ($result | ConvertTo-Json -Compress))\n";
    return script;
}

RestorePointCreation read_restore_point_creation(const platform::TimedRun& run) {
    RestorePointCreation creation;
    if (run.outcome != platform::TimedRun::Outcome::finished) {
        creation.outcome = RestorePointOutcome::failed;
        creation.error = run.error;
        return creation;
    }
    // The console text is the shell's own, without the result line.
    std::string output;
    std::optional<nlohmann::json> result;
    const std::string text = unix_line_ends(run.output);
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string_view line = std::string_view(text).substr(start, end - start);
        if (line.substr(0, RESTORE_RESULT_MARKER.size()) == RESTORE_RESULT_MARKER) {
            try {
                result = nlohmann::json::parse(line.substr(RESTORE_RESULT_MARKER.size()));
            } catch (const nlohmann::json::exception&) {
                result.reset();
            }
        } else {
            output.append(line);
            output += '\n';
        }
        start = end + 1;
    }
    creation.console = platform::trimmed(output);
    const std::string error_text = platform::trimmed(run.error_output);
    if (!error_text.empty()) {
        creation.console = platform::trimmed(creation.console + "\n" + error_text);
    }
    if (run.exit_code != 0) {
        creation.outcome = RestorePointOutcome::refused;
        return creation;
    }
    const auto member = [&result](const char* name) {
        if (!result || !result->is_object() || !result->contains(name) || !(*result)[name].is_string()) {
            return std::string();
        }
        return platform::trimmed((*result)[name].get<std::string>());
    };
    creation.newest_sequence = member("after");
    creation.newest_created = member("created");
    const std::string before = member("before");
    if (creation.newest_sequence.empty()) {
        creation.outcome = RestorePointOutcome::not_confirmed;
    } else if (creation.newest_sequence == before) {
        creation.outcome = RestorePointOutcome::skipped_recent;
    } else {
        creation.outcome = RestorePointOutcome::created;
    }
    return creation;
}

RestorePointCreation run_restore_point_creation(std::string_view description) {
    return read_restore_point_creation(run_powershell(
        restore_point_creation_script(description), std::chrono::seconds(RESTORE_POINT_CREATION_TIMEOUT_S)));
}

}  // namespace tarvenix::systools
