#pragma once

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "engine/issue_kind.h"

namespace tarvenix {

// One finding about one file. The window keeps lists of these and replaces or removes them by path.
struct FileIssue {
    std::filesystem::path path;
    IssueKind kind = IssueKind::ReadError;
    std::string message;  // one line, shown to the operator and written to reports
    bool repairable = false;

    bool operator==(const FileIssue&) const = default;
};

// Exit status and cleaned output (shown lines joined with '\n', no trailing one) of one external command.
struct CommandResult {
    int exit_code = 0;
    std::string output;
};

struct DiskCheckResult {
    int exit_code = 0;
    std::string output;
    bool scheduled_on_reboot = false;
};

struct SystemMaintenanceResult {
    int exit_code = 0;
    std::string output;
};

// Raised inside a long operation when its cancel callback answers true. Callers catch it by type and
// treat the operation as stopped by the operator rather than failed.
class ScanCancelledError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One complete console line, already carrying its marker.
using LogCallback = std::function<void(const std::string& line)>;
// Called once per file before it is checked; scanned starts at 1 and may exceed total.
using ProgressCallback =
    std::function<void(long long scanned, long long total, const std::filesystem::path& current)>;
// True asks the operation to stop at its next safe point.
using CancelCallback = std::function<bool()>;

// The engine's single way of writing a console line: to the callback when given, else to stdout.
void emit_log(const std::string& message, const LogCallback& logger);

}  // namespace tarvenix
