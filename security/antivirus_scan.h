#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/task_context.h"
#include "platform/data_protection.h"
#include "security/own_folders.h"
#include "security/vt_client.h"

namespace tarvenix::security {

// What the antivirus scan takes from the window when it starts.
struct AntivirusScanInputs {
    std::string api_key;     // already resolved (vt_api_key); empty when there is none
    std::string key_source;  // where the key came from (vt_api_key_source), for messages
    std::optional<std::filesystem::path> target;
    std::filesystem::path quarantine_dir;
    OwnFolders own_folders;  // never looked up nor uploaded
};

// The key the operator gave: the field's text trimmed, else the VT_API_KEY environment variable.
std::string vt_api_key(std::string_view field_text);

// Where vt_api_key takes the key from: "the Scan Setup field" or "VT_API_KEY" (never the key itself).
std::string vt_api_key_source(std::string_view field_text);

// What the operator is told when the key's quota is spent and `unchecked` files were left.
std::string quota_spent_message(const VtQuotaSpentError& spent, const std::string& key_source,
                                long long unchecked);

// "Antivirus Folder Scan" when the target is an existing folder, else "Antivirus File Scan".
std::string antivirus_task_name(const std::filesystem::path& target);

// The detection, its quarantine and the counts one VirusTotal verdict leads to.
struct VtResultStep {
    std::vector<FileIssue> detections;
    long long quarantined = 0;
};

// Records a malicious or suspicious verdict as a detection and moves a file with a malicious verdict into
// the quarantine at once (suspicious-only files stay). `log` gets the step's console lines.
void process_vt_result(const std::filesystem::path& path, const VtScanSummary& summary,
                       const std::filesystem::path& quarantine_dir, VtResultStep& step,
                       const LogCallback& log, std::string_view source = {},
                       platform::DataProtection& protection = platform::default_data_protection());

// The antivirus scan task: checks the target file, or every regular file of the target folder, with
// VirusTotal, quarantines malicious files and publishes (detections, files checked, files quarantined).
// A stop ends it with ScanCancelledError, also while a file is hashed, a request runs or the quota waits.
// Links are not followed (each is told with an "[i]" line). A quota spent beyond the per-minute window
// publishes what was checked and ends the scan with quota_spent_message.
void run_antivirus_scan(const AntivirusScanInputs& inputs, const VtClient& client, TaskContext& task,
                        platform::DataProtection& protection = platform::default_data_protection());

}  // namespace tarvenix::security
