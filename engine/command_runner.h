#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/collected_output.h"
#include "engine/records.h"
#include "platform/process.h"
#include "platform/system_facilities.h"

namespace tarvenix {

inline constexpr std::string_view ADMIN_REQUIRED_MESSAGE = "This step requires Administrator privileges.";
inline constexpr std::string_view COMMAND_STOPPED_MESSAGE = "The operation was stopped by the user.";

// The platform queries the maintenance front ends need, answered by `system`.
bool is_admin(const platform::SystemFacilities& system = platform::system_facilities());
std::vector<std::string> available_drives(
    const platform::SystemFacilities& system = platform::system_facilities());
std::string console_encoding(const platform::SystemFacilities& system = platform::system_facilities());

// Cleans one line of tool output: removes zero characters and surrounding white space, and drops
// (returns "") blank lines, bare progress bars and percentages, and lines of 16 characters or more that
// are mostly not letters, digits or ordinary punctuation (undecodable garbage).
std::string normalize_command_line(std::string_view line);

// Answers a question a child asks on a line it has not ended. Called with the last few lines of output
// and the unfinished line, joined by single spaces; returns the answer (without a line end), or nothing
// when the text is not a question it knows.
using PromptResponder = std::function<std::optional<std::string>(std::string_view recent_output)>;

struct StreamOptions {
    // The child's console encoding, for its output and our answers. Output that its first bytes show to
    // be UTF-16 (a byte-order mark, or zero bytes at the odd offsets) is decoded as UTF-16 instead.
    std::string encoding = "utf-8";
    PromptResponder prompt_responder;
    // With a responder, the child's input is closed after this long without output, so a question the
    // responder did not recognise ends with the tool's own default instead of waiting for ever.
    std::chrono::milliseconds prompt_silence_limit{10000};
    // What is kept of the output for the caller: at most this many bytes, first and last lines, and the
    // middle lines `keep_line` asks for (see CollectedOutput).
    std::size_t output_budget = COMMAND_OUTPUT_BUDGET;
    LineKeeper keep_line;
};

// Reads the child's output to its end and the child to its exit, logging each cleaned line the moment
// its CR or LF arrives (a line longer than COMMAND_LINE_LIMIT bytes is ended there), and returns the
// logged lines joined with '\n', within the options' budget; when lines had to be dropped from the middle,
// a "[!]" line says how many. Polls `cancel_callback` before every character and while waiting; on a stop
// request it logs the stop line and terminates the child if it still runs, then throws ScanCancelledError.
std::string stream_process_output(platform::Process& process, const LogCallback& logger = {},
                                  const CancelCallback& cancel_callback = {},
                                  const StreamOptions& options = {});

struct CommandOptions {
    bool require_admin = false;
    LogCallback logger;
    // Written to the child's input at the start (each line feed as the platform's line ending, in the
    // console encoding); the input is then closed unless a responder is given.
    std::optional<std::string> stdin_text;
    CancelCallback cancel_callback;
    // Answers the child's questions as they are asked; keeps the child's input open while it runs.
    PromptResponder prompt_responder;
    // After a stop request: how long the child may take to end before it is killed.
    std::chrono::milliseconds stop_grace{5000};
    std::chrono::milliseconds prompt_silence_limit{10000};
    std::size_t output_budget = COMMAND_OUTPUT_BUDGET;
    LineKeeper keep_line;
};

// Runs a console tool (no shell), logging "[>] Running: ..." first and "[i] Command finished with exit
// code: N" at the end. Refuses with (1, ADMIN_REQUIRED_MESSAGE) and two log lines when the step needs
// administrator rights the process lacks. Throws platform::ProcessStartError when the program cannot be
// started and ScanCancelledError when stopped.
CommandResult run_command_detailed(const std::vector<std::string>& command, const CommandOptions& options,
                                   const platform::SystemFacilities& system = platform::system_facilities());
CommandResult run_command_detailed(const std::vector<std::string>& command, bool require_admin = false,
                                   const LogCallback& logger = {},
                                   const std::optional<std::string>& stdin_text = std::nullopt,
                                   const CancelCallback& cancel_callback = {});

int run_command(const std::vector<std::string>& command, const CommandOptions& options,
                const platform::SystemFacilities& system = platform::system_facilities());
int run_command(const std::vector<std::string>& command, bool require_admin = false,
                const LogCallback& logger = {}, const std::optional<std::string>& stdin_text = std::nullopt,
                const CancelCallback& cancel_callback = {});

}  // namespace tarvenix
