/*
 * Runs Windows network tools under a time limit, turns their output into console text and checks
 * lookup targets before they are used as arguments. A repair goes through a fixed list of steps;
 * each step is run, its two output streams are merged, and the result becomes report lines plus a
 * restart flag. The full repair gathers the step reports into one.
 */
#include "network/network_commands.h"

#include <algorithm>

#include "network/remote_host.h"
#include "platform/ascii_text.h"
#include "systools/clixml.h"
#include "systools/powershell_runner.h"

namespace tarvenix::network {

namespace {

// Compared before a final dot is removed, so that dot takes up one of the 253 characters.
constexpr std::size_t HOST_NAME_MAX_LENGTH = 253;

// Explicit ranges keep the test independent of the locale and well defined for negative char
// values.
bool is_ascii_letter_or_digit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool is_host_label(std::string_view label) {
    // The empty test must come first, since front() and back() need at least one character.
    if (label.empty() || label.front() == '-' || label.back() == '-') {
        return false;
    }
    return std::all_of(label.begin(), label.end(),
                       [](char c) { return is_ascii_letter_or_digit(c) || c == '-' || c == '_'; });
}

bool is_host_name(std::string_view name) {
    if (name.empty() || name.size() > HOST_NAME_MAX_LENGTH) {
        return false;
    }
    // A fully qualified name may end with the root's dot.
    if (name.size() > 1 && name.back() == '.') {
        // Only one dot is removed: "a.." becomes "a.", whose second label is empty and refused. A
        // lone "." is left as it is and refused the same way.
        name.remove_suffix(1);
    }
    std::size_t at = 0;
    while (true) {
        const std::size_t dot = name.find('.', at);
        const std::string_view label = name.substr(at, dot == std::string_view::npos ? name.npos : dot - at);
        if (!is_host_label(label)) {
            return false;
        }
        if (dot == std::string_view::npos) {
            return true;
        }
        at = dot + 1;
    }
}

}  // namespace

std::string command_text(const NetworkCommand& command) {
    std::string text;
    for (const std::string& part : command) {
        if (!text.empty()) {
            text += ' ';
        }
        text += part;
    }
    return text;
}

platform::TimedRun run_network_tool(const NetworkCommand& command, std::chrono::seconds limit,
                                    const std::string& encoding) {
    return platform::run_with_time_limit(command, limit, std::nullopt, encoding,
                                         platform::ErrorStream::apart);
}

std::string combined_output(const platform::TimedRun& run) {
    // Standard error follows all of standard output, so the order in which the tool wrote the two
    // is not kept.
    std::string output = run.output;
    if (!run.error_output.empty()) {
        output += '\n';
        output += run.error_output;
    }
    return systools::unix_line_ends(output);
}

std::string shown_output(const std::string& output) {
    std::string shown = platform::trimmed(output);
    return shown.empty() ? std::string("No output returned.") : shown;
}

bool output_asks_for_restart(std::string_view output) {
    const std::string lower = platform::lower_ascii(output);
    for (const std::string_view word : {"restart", "reboot", "reinicie"}) {
        // Matches inside longer words too, so "restarting" counts.
        if (lower.find(word) != std::string::npos) {
            return true;
        }
    }
    return false;
}

bool is_lookup_target(std::string_view target) {
    return is_ip_address(target) || is_host_name(target);
}

const std::vector<RepairStep>& network_repair_steps() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Release must come before renew, which asks for a new lease.
    static const std::vector<RepairStep> steps = {
        {"Flush DNS cache", {"ipconfig", "/flushdns"}},
        {"Release DHCP lease", {"ipconfig", "/release"}},
        {"Renew DHCP lease", {"ipconfig", "/renew"}},
        {"Reset Winsock", {"netsh", "winsock", "reset"}},
    };
    return steps;
}

std::string RepairReport::text() const {
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            joined += '\n';
        }
        joined += lines[i];
    }
    return platform::trimmed(joined);
}

RepairReport run_repair_step(const RepairStep& step, const std::string& encoding,
                             std::chrono::seconds limit) {
    RepairReport report;
    report.lines.push_back("[>] " + step.label + ": " + command_text(step.command));
    const platform::TimedRun run = run_network_tool(step.command, limit, encoding);
    // Exit code and output are left out unless the tool finished, and the restart flag stays
    // false.
    if (run.outcome != platform::TimedRun::Outcome::finished) {
        report.lines.push_back("[!] " + step.label + " failed to start: " + run.error);
        return report;
    }
    const std::string output = combined_output(run);
    report.lines.push_back(shown_output(output));
    report.lines.push_back("[i] Exit code: " + std::to_string(run.exit_code));
    // This blank line separates the step from the next one; text() trims it off at the end.
    report.lines.emplace_back();
    report.restart_needed = output_asks_for_restart(output);
    return report;
}

RepairReport run_network_repair(const std::string& encoding, std::chrono::seconds limit) {
    RepairReport report;
    for (const RepairStep& step : network_repair_steps()) {
        // The limit applies to each step, so four steps at the default 40 seconds may take about
        // 160 in all.
        RepairReport part = run_repair_step(step, encoding, limit);
        report.lines.insert(report.lines.end(), part.lines.begin(), part.lines.end());
        // Once one step has asked for a restart, later steps cannot clear the flag.
        report.restart_needed = report.restart_needed || part.restart_needed;
    }
    return report;
}

}  // namespace tarvenix::network
