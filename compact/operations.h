#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compact/log_queue.h"
#include "engine/records.h"
#include "platform/system_facilities.h"

namespace tarvenix::compact {

// What an operation tells the window while it runs. Called on the operation's thread; the window's
// implementation forwards everything to its own thread.
class OperationSink {
public:
    virtual ~OperationSink() = default;
    virtual void log(const std::string& line, LogLevel level = LogLevel::info) = 0;
    // Sets the status text and, when given, the detail text.
    virtual void status(const std::string& status, const std::optional<std::string>& detail) = 0;
    virtual void progress(long long scanned, long long total, const std::filesystem::path& current) = 0;
    virtual void reset_results() = 0;
    virtual void results(const std::vector<FileIssue>& issues, long long files_scanned, int repaired) = 0;
    // The operator's stop request; read before every file and between repairs.
    virtual bool cancel_requested() const = 0;
};

// The field texts a folder operation starts from, taken on the window thread when it is started.
struct FolderJob {
    std::string target_text;
    std::string report_text;
    std::string backup_text;
    std::filesystem::path home;
};

inline constexpr std::string_view REPAIR_STOPPED_MESSAGE = "Repararea a fost oprita de utilizator.";

// The drive field trimmed, or "C:" when it is empty.
std::string drive_or_default(std::string_view text);

// The four system operations run without a cancel callback: the tools always run to their end.
void run_system_file_scan(OperationSink& sink, const platform::SystemFacilities& system);
void run_system_file_repair(OperationSink& sink, const platform::SystemFacilities& system);
void run_chkdsk(OperationSink& sink, const std::string& drive_text, bool repair,
                const platform::SystemFacilities& system);

// Scan (and for the repair, rebuild each damaged archive), write the report and hand the findings over.
// Throw the engine's errors, and ScanCancelledError when stopped.
void run_folder_scan(OperationSink& sink, const FolderJob& job);
void run_folder_repair(OperationSink& sink, const FolderJob& job);

}  // namespace tarvenix::compact
