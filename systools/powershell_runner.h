#pragma once

#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/process.h"

namespace tarvenix::systools {

// Time limits of the scripting-shell runs, in seconds.
inline constexpr int POWERSHELL_JSON_TIMEOUT_S = 25;

// Put before every script: no progress records on the error stream, and output in UTF-8 without a byte
// order mark whatever the console's code page (Windows PowerShell otherwise writes the OEM code page, which
// cannot hold most characters of event messages or file names).
inline constexpr std::string_view POWERSHELL_PRELUDE =
    "$ProgressPreference = 'SilentlyContinue'\n"
    "[Console]::OutputEncoding = New-Object System.Text.UTF8Encoding $false\n";

// A failed scripting-shell run (could not start, time limit, error exit without output, invalid JSON).
class PowerShellError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A value as a single-quoted shell string: quotes around it, and every single-quote character inside
// doubled: the apostrophe and the typographic marks U+2018, U+2019, U+201A and U+201B, which the shell
// also reads as quotes. Inside single quotes everything else ($, backtick, ";") is literal.
std::string powershell_literal(std::string_view value);

// The command line of a run: the shell program, "-NoProfile", "-NonInteractive", "-EncodedCommand" and the
// Base64 of the UTF-16LE of the prelude and the script. Throws PowerShellError for a script that holds a
// NUL character or is not valid UTF-8, so such a script is never started.
std::vector<std::string> powershell_command_line(std::string_view script);

// One run of the shell: standard output and standard error captured apart and decoded as UTF-8 (bytes that
// are not valid become U+FFFD), standard error made plain (plain_error_text). A child past the limit is
// ended. A script refused by powershell_command_line gives could_not_start with the reason.
platform::TimedRun run_powershell(std::string_view script, std::chrono::seconds limit);

// One record of a script's JSON output: its members in the order printed, each as text. Strings stay as
// they are, numbers are written in decimal, true and false as "True" and "False", null as "".
class PowerShellRecord {
public:
    void set(std::string name, std::string value);
    // The member's text; empty when the record has no such member.
    std::string text(std::string_view name) const;
    const std::vector<std::pair<std::string, std::string>>& members() const { return members_; }

private:
    std::vector<std::pair<std::string, std::string>> members_;
};

// Runs a script that prints JSON and returns its records: an object gives one record, an array its
// elements in order (non-object elements give empty records), blank output or any other value none.
// Throws PowerShellError: could not start, time limit, non-zero exit with blank output (the trimmed
// standard error, else "PowerShell command failed with exit code {code}."), invalid JSON (the reader's
// message).
std::vector<PowerShellRecord> run_powershell_json(
    std::string_view script, std::chrono::seconds timeout = std::chrono::seconds(POWERSHELL_JSON_TIMEOUT_S));

// Turns a JSON text as printed by the shell into records (steps 3 to 5 above).
std::vector<PowerShellRecord> parse_powershell_json(std::string_view text);

}  // namespace tarvenix::systools
