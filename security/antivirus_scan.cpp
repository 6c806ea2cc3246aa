#include "security/antivirus_scan.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "engine/display_text.h"
#include "engine/folder_scan.h"
#include "engine/quarantine_store.h"
#include "platform/ascii_text.h"
#include "platform/utf8_path.h"
#include "security/detection.h"

namespace tarvenix::security {

namespace {

namespace fs = std::filesystem;

constexpr const char* NO_KEY = "Add a VirusTotal API key in the dedicated field or in VT_API_KEY.";
constexpr const char* NO_TARGET = "Select a file or folder in the Antivirus tab first.";
constexpr const char* TARGET_GONE = "The selected antivirus target does not exist anymore.";
constexpr const char* STOPPED = "The antivirus scan was stopped by the user.";

std::string utf8(const fs::path& path) {
    return platform::path_to_utf8(path);
}

// A path in a console line: a line break or another control character in its name shows as an escape.
std::string logged(const fs::path& path) {
    return line_text(platform::path_to_utf8(path));
}

std::string skipped_line(long long count) {
    return "[i] Skipped " + std::to_string(count) + " file(s) in Tarvenix's own folders.";
}

// The client's call hooks for a task: its stop flag, and quota waits shown on the detail line, which goes
// back to `detail` when the wait is over.
VtCallHooks task_hooks(const TaskContext& task, const std::string& running_text, const std::string& detail) {
    VtCallHooks hooks;
    hooks.cancelled = task.cancel_callback();
    hooks.waiting = [&task, running_text, detail](int seconds) {
        task.status(running_text,
                    seconds > 0 ? "Waiting " + std::to_string(seconds) + " s for the VirusTotal request quota"
                                : detail);
    };
    return hooks;
}

// The regular files of the folder, listed in full before any request, without links (told, not followed)
// and without the ones in Tarvenix's own folders.
std::vector<fs::path> list_scan_files(const fs::path& root, const OwnFolders& own, const TaskContext& task,
                                      long long& skipped) {
    std::vector<fs::path> files;
    FileWalker walker = iter_files(root);
    WalkedFile walked;
    while (walker.next(walked)) {
        if (task.cancelled()) {
            throw ScanCancelledError(STOPPED);
        }
        if (walked.folder_error) {
            continue;
        }
        fs::path path(walked.path);
        std::error_code error;
        const fs::file_status own_status = fs::symlink_status(path, error);
        if (error) {
            continue;
        }
        if (fs::is_symlink(own_status)) {
            // What a link points at may lie outside the folder; live protection never follows one either.
            task.log("[i] Link not followed: " + logged(path));
            continue;
        }
        // A FIFO or a device would block or never end a read; only regular files are checked.
        if (!fs::is_regular_file(own_status)) {
            continue;
        }
        if (own.holds_resolved(path)) {
            ++skipped;
            continue;
        }
        files.push_back(std::move(path));
    }
    return files;
}

void scan_file(const fs::path& file, const AntivirusScanInputs& inputs, const VtClient& client,
               TaskContext& task, platform::DataProtection& protection) {
    const std::string name = utf8(file.filename());
    if (inputs.own_folders.holds(file)) {
        task.log(skipped_line(1));
        task.results({}, 0, 0);
        task.status("Antivirus file scan completed",
                    "Nothing was sent: " + name + " is in Tarvenix's own folders");
        return;
    }
    const std::string running = "Antivirus file scan running";
    const std::string detail = "Scanning " + name;
    task.status(running, detail);
    VtScanSummary summary;
    try {
        summary = client.scan_summary(file, inputs.api_key, task_hooks(task, running, detail));
    } catch (const ScanCancelledError&) {
        throw ScanCancelledError(STOPPED);
    } catch (const VtQuotaSpentError& spent) {
        task.status("Antivirus file scan stopped", "The VirusTotal request quota is spent");
        throw std::runtime_error(quota_spent_message(spent, inputs.key_source, 1));
    }
    task.log(summary.text);
    VtResultStep step;
    process_vt_result(file, summary, inputs.quarantine_dir, step, task.log, {}, protection);
    task.results(std::move(step.detections), 1, step.quarantined);
    task.status("Antivirus file scan completed", "VirusTotal completed for " + name);
}

void scan_folder(const fs::path& folder, const AntivirusScanInputs& inputs, const VtClient& client,
                 TaskContext& task, platform::DataProtection& protection) {
    long long skipped = 0;
    const std::vector<fs::path> files = list_scan_files(folder, inputs.own_folders, task, skipped);
    const auto total = static_cast<long long>(files.size());
    task.log("[i] Antivirus folder scan discovered " + std::to_string(total) + " files.");
    if (skipped > 0) {
        task.log(skipped_line(skipped));
    }
    if (total == 0) {
        task.results({}, 0, 0);
        task.status("Antivirus folder scan completed", "No files found in the selected folder");
        return;
    }

    const std::string running = "Antivirus folder scan running";
    VtResultStep step;
    for (long long i = 1; i <= total; ++i) {
        if (task.cancelled()) {
            throw ScanCancelledError(STOPPED);
        }
        const fs::path& path = files[static_cast<std::size_t>(i - 1)];
        const std::string count = std::to_string(i) + "/" + std::to_string(total);
        const std::string detail = "Scanning " + count + ": " + utf8(path.filename());
        task.status(running, detail);
        task.progress(static_cast<int>(i * 100 / total), count + "  " + utf8(path));
        task.log("[>] VirusTotal scan " + count + ": " + logged(path));
        try {
            const VtScanSummary summary =
                client.scan_summary(path, inputs.api_key, task_hooks(task, running, detail));
            task.log(summary.text);
            process_vt_result(path, summary, inputs.quarantine_dir, step, task.log, {}, protection);
        } catch (const ScanCancelledError&) {
            throw ScanCancelledError(STOPPED);  // the file in flight stays unchecked
        } catch (const VtQuotaSpentError& spent) {
            // Every further file would fail the same way: what was checked is published, the rest is told.
            const long long unchecked = total - i + 1;
            task.results(std::move(step.detections), i - 1, step.quarantined);
            task.status("Antivirus folder scan stopped",
                        std::to_string(unchecked) + " file(s) left unchecked: the VirusTotal quota is spent");
            throw std::runtime_error(quota_spent_message(spent, inputs.key_source, unchecked));
        } catch (const std::exception& error) {
            task.log("[-] VirusTotal failed for " + logged(path) + ": " + error.what());
        }
    }
    task.results(std::move(step.detections), total, step.quarantined);
    task.status("Antivirus folder scan completed", "Processed " + std::to_string(total) + " file(s)");
}

}  // namespace

std::string vt_api_key(std::string_view field_text) {
    std::string key = platform::trimmed(field_text);
    if (key.empty()) {
        if (const char* from_environment = std::getenv(VT_API_ENV)) {
            key = platform::trimmed(from_environment);
        }
    }
    return key;
}

std::string vt_api_key_source(std::string_view field_text) {
    return platform::trimmed(field_text).empty() ? std::string(VT_API_ENV)
                                                 : std::string("the Scan Setup field");
}

std::string quota_spent_message(const VtQuotaSpentError& spent, const std::string& key_source,
                                long long unchecked) {
    std::string message =
        "The VirusTotal " + (spent.period().empty() ? std::string() : spent.period() + " ") +
        "request quota of the API key from " +
        (key_source.empty() ? std::string("the Scan Setup field") : key_source) +
        " is spent: the scan stopped with " + std::to_string(unchecked) + " file(s) left unchecked.";
    if (spent.retry_after().count() > 0) {
        message += " The service asks to wait " + wait_text(spent.retry_after()) + ".";
    }
    return message;
}

std::string antivirus_task_name(const fs::path& target) {
    std::error_code error;
    return fs::is_directory(target, error) ? "Antivirus Folder Scan" : "Antivirus File Scan";
}

void process_vt_result(const fs::path& path, const VtScanSummary& summary, const fs::path& quarantine_dir,
                       VtResultStep& step, const LogCallback& log, std::string_view source,
                       platform::DataProtection& protection) {
    if (!is_detection(summary)) {
        return;
    }
    step.detections.push_back(detection_issue(path, summary, source));
    log("[!] Threat detected for " + logged(path.filename()) + ": malicious=" +
        std::to_string(summary.malicious) + ", suspicious=" + std::to_string(summary.suspicious));
    std::error_code error;
    if (summary.malicious <= 0 || !fs::is_regular_file(fs::symlink_status(path, error))) {
        return;
    }
    try {
        const QuarantineEntry entry = quarantine_file(path, quarantine_dir, protection);
        ++step.quarantined;
        log("[+] Automatically quarantined: " + logged(entry.quarantined_path));
    } catch (const std::exception& failure) {
        log("[-] Failed to quarantine " + logged(path) + ": " + failure.what());
    }
}

void run_antivirus_scan(const AntivirusScanInputs& inputs, const VtClient& client, TaskContext& task,
                        platform::DataProtection& protection) {
    if (inputs.api_key.empty()) {
        throw std::runtime_error(NO_KEY);
    }
    if (!inputs.target || inputs.target->empty()) {
        throw std::runtime_error(NO_TARGET);
    }
    const fs::path& target = *inputs.target;
    std::error_code error;
    if (!fs::exists(target, error)) {
        throw std::runtime_error(TARGET_GONE);
    }
    task.log("[i] Antivirus scan started for: " + logged(target));
    if (fs::is_directory(target, error)) {
        scan_folder(resolved_path(target), inputs, client, task, protection);
    } else {
        scan_file(target, inputs, client, task, protection);
    }
}

}  // namespace tarvenix::security
