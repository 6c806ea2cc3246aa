#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"

namespace tarvenix::network {

// Time limits of the single network commands and of each step of the connection repair, in seconds.
inline constexpr int NETWORK_COMMAND_TIMEOUT_S = 20;
inline constexpr int NETWORK_REPAIR_STEP_TIMEOUT_S = 40;

// A program name followed by its arguments.
using NetworkCommand = std::vector<std::string>;

// The program and its arguments joined by single spaces.
std::string command_text(const NetworkCommand& command);

// Runs one Windows network tool ("ipconfig", "nslookup", "netsh") with standard output and standard error
// captured apart, both decoded from `encoding` (the console's code page, in which these tools print).
platform::TimedRun run_network_tool(const NetworkCommand& command, std::chrono::seconds limit,
                                    const std::string& encoding);

// Standard output, then a line break and standard error when that is not empty; line ends made "\n".
std::string combined_output(const platform::TimedRun& run);

// The output as the console shows it: trimmed, or "No output returned." when nothing is left.
std::string shown_output(const std::string& output);

// Whether a tool's output asks for a restart: "restart", "reboot" or "reinicie" in any case.
bool output_asks_for_restart(std::string_view output);

// True for a target that may be handed to nslookup: one IPv4 or IPv6 address, or one host name (labels
// of ASCII letters, digits, "-" and "_" separated by single dots, none beginning or ending with "-", at
// most 253 characters, one final dot allowed). Anything else (an option such as "-type=any", "/?", white
// space, a line break, several words) is refused, so it never reaches the tool. The text is taken as it
// is: trim it first.
bool is_lookup_target(std::string_view target);

struct RepairStep {
    std::string label;
    NetworkCommand command;
};

// "Flush DNS cache", "Release DHCP lease", "Renew DHCP lease", "Reset Winsock", in this order.
const std::vector<RepairStep>& network_repair_steps();

struct RepairReport {
    std::vector<std::string> lines;
    bool restart_needed = false;

    // The lines joined by line breaks and trimmed at both ends.
    std::string text() const;
};

// Runs one repair step with `limit`: its lines as run_network_repair writes them, and whether its output
// asks for a restart.
RepairReport run_repair_step(const RepairStep& step, const std::string& encoding, std::chrono::seconds limit);

// Runs every repair step in order, each with `limit`: "[>] {label}: {command}", then the step's shown
// output and "[i] Exit code: {code}" and an empty line, or "[!] {label} failed to start: {error}" when
// it could not start or ran past the limit. A failed step never stops the rest.
RepairReport run_network_repair(
    const std::string& encoding,
    std::chrono::seconds limit = std::chrono::seconds(NETWORK_REPAIR_STEP_TIMEOUT_S));

}  // namespace tarvenix::network
