#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/records.h"
#include "platform/data_protection.h"
#include "platform/folder_watch.h"
#include "security/own_folders.h"
#include "security/restored_files.h"
#include "security/vt_client.h"

namespace tarvenix::security {

// Pause between two listings of a folder that gives no change notifications.
inline constexpr int LIVE_MONITOR_POLL_SECONDS = 2;
// Extensions of downloads still in progress.
inline constexpr std::array<std::string_view, 7> LIVE_MONITOR_TRANSIENT_SUFFIXES = {
    ".tmp", ".part", ".partial", ".download", ".tdownload", ".crdownload", ".opdownload"};

// The watcher's waits. The defaults are the product's; tests shorten them.
struct LiveMonitorTimings {
    std::chrono::milliseconds poll{LIVE_MONITOR_POLL_SECONDS * 1000};  // listing pause
    std::chrono::milliseconds step{200};                               // how soon a stop is noticed
    std::chrono::milliseconds settle{800};  // a file unchanged this long has arrived
    int settle_attempts = 6;
    std::chrono::milliseconds safety_pass{60000};  // a full listing even while notifications come
    // After an upload the digest is looked up again this long after it (never uploaded again).
    std::vector<std::chrono::milliseconds> verdict_checks{std::chrono::minutes(2), std::chrono::minutes(5),
                                                          std::chrono::minutes(15)};
    // A failed check is tried again this long after each failure; after the last it is given up until
    // the file changes.
    std::vector<std::chrono::milliseconds> retry_delays{std::chrono::seconds(30), std::chrono::minutes(2),
                                                        std::chrono::minutes(10)};
    // How long lookups pause when the key's quota is spent and the service names no wait.
    std::chrono::milliseconds quota_pause{std::chrono::hours(1)};
};

// (size in bytes, last modification in nanoseconds).
struct FileSignature {
    std::uintmax_t size = 0;
    std::int64_t modified_ns = 0;

    bool operator==(const FileSignature&) const = default;
};

// Every regular, non-transient file below the watched folders, in walk order, with its signature.
struct FileSnapshot {
    std::vector<std::filesystem::path> order;
    std::unordered_map<std::filesystem::path::string_type, FileSignature> files;

    void add(const std::filesystem::path& path, const FileSignature& signature);
    // Adds the path, or gives it this signature where it is already recorded.
    void set(const std::filesystem::path& path, const FileSignature& signature);
    const FileSignature* find(const std::filesystem::path& path) const;
    std::size_t size() const { return order.size(); }
};

// What the watcher tells the window. Called on the watcher's thread.
struct LiveMonitorCallbacks {
    std::function<void(const std::string& text)> log;
    std::function<void(const std::string& level, const std::string& text)> event;
    std::function<void(const FileIssue& issue, bool quarantined)> detection;
    std::function<void(const std::string& text, const std::string& detail)> status;
    std::function<void(long long scanned, long long detections, long long quarantined)> stats;
};

// What a watcher is started with: its own copies, taken when live protection starts.
struct LiveMonitorConfig {
    std::vector<std::filesystem::path> roots;
    std::string api_key;  // trimmed
    std::filesystem::path quarantine_dir;
    OwnFolders own_folders;  // never looked up nor uploaded
    // Files the operator restored from the quarantine: left alone while their content is the restored one.
    std::shared_ptr<const RestoredFiles> restored;
    LiveMonitorTimings timings;
    // The system's change notifications; null lists every folder every LIVE_MONITOR_POLL_SECONDS.
    platform::FolderWatchFactory folder_watch = platform::make_folder_watch;
};

// Live protection of download folders: files that appear or change after the start are checked with
// VirusTotal once they have settled, malicious ones quarantined at once. A failed check is tried again after
// each of `retry_delays`, then given up until the file changes; an upload the service refused is not sent
// again for the same content; a spent quota pauses every lookup for the wait the service names (else
// `quota_pause`), and the files that arrive meanwhile are checked when it ends. run() blocks until stop() (or
// until no watched folder exists); stop() may be called from any thread and also ends a request or a hash
// in flight. Links are neither entered nor checked.
class LiveMonitor {
public:
    LiveMonitor(LiveMonitorConfig config, VtClient client, LiveMonitorCallbacks callbacks,
                platform::DataProtection& protection = platform::default_data_protection());

    void stop() { cancelled_ = true; }
    bool stop_requested() const { return cancelled_; }

    static bool is_temporary_download(const std::filesystem::path& path);
    FileSnapshot snapshot_files() const;
    bool wait_until_stable(const std::filesystem::path& path);
    std::vector<std::filesystem::path> collect_scan_candidates(const FileSnapshot& snapshot) const;
    void process_file(const std::filesystem::path& path);
    void run();

    const LiveMonitorConfig& config() const { return config_; }
    long long scanned_count() const { return scanned_count_; }
    long long detection_count() const { return detection_count_; }
    long long quarantined_count() const { return quarantined_count_; }
    // Uploaded files still waiting for a verdict.
    std::size_t pending_verdicts() const { return pending_.size(); }
    // Failed checks waiting for their next try.
    std::size_t retries_waiting() const { return retry_.size(); }
    bool lookups_paused() const { return paused_; }
    // Seeds what counts as already scanned (the first snapshot; tests).
    void set_processed_files(const FileSnapshot& snapshot);

private:
    using Clock = std::chrono::steady_clock;
    struct PendingVerdict {
        std::filesystem::path path;
        std::string digest;
        FileSignature signature;
        Clock::time_point uploaded_at;
        std::size_t next_check = 0;
    };
    struct Retry {
        std::filesystem::path path;
        FileSignature signature;   // the content that failed
        std::size_t failures = 0;  // checks of that content that failed
        Clock::time_point due;
        std::string last_error;
    };

    void emit_log(const std::string& text) const;
    void emit_event(const std::string& level, const std::string& text) const;
    void emit_status(const std::string& text, const std::string& detail) const;
    void emit_stats() const;
    // Steps 5 to 8 of a check: clean, or a detection with its quarantine.
    void handle_verdict(const std::filesystem::path& path, const VtScanSummary& summary);
    // The call hooks of a check; after a quota wait the status goes back to `detail`.
    VtCallHooks hooks(const std::string& detail) const;
    void check_file(const std::filesystem::path& path);
    // Whether the file is one the operator restored, with the content restored.
    bool is_restored(const std::filesystem::path& path) const;
    // A check of this content failed: told once per error text, tried again later, or given up.
    void note_failure(const std::filesystem::path& path, const FileSignature& signature,
                      const std::string& error);
    void pause_lookups(const VtQuotaSpentError& spent);
    // Ends a pause whose time is over; true while lookups stay paused.
    bool still_paused();
    void defer(const std::filesystem::path& path);
    // Sleeps up to `duration` in steps, ending early on a stop; false when stopped.
    bool pause(std::chrono::milliseconds duration) const;
    // The file as one of the watched, with its signature, when it is a regular file (not a link), not
    // transient, below a watched folder and outside Tarvenix's own folders.
    std::optional<FileSignature> watched_signature(const std::filesystem::path& path) const;
    void walk(const std::filesystem::path& folder, FileSnapshot& snapshot) const;
    void forget(const std::filesystem::path& path);
    void check_pending_verdicts();
    void check_candidates(const std::vector<std::filesystem::path>& candidates);

    LiveMonitorConfig config_;
    VtClient client_;
    LiveMonitorCallbacks callbacks_;
    platform::DataProtection& protection_;
    std::atomic<bool> cancelled_{false};
    FileSnapshot processed_files_;
    std::vector<PendingVerdict> pending_;
    std::vector<Retry> retry_;               // failed checks waiting for their next try
    std::set<std::string> refused_uploads_;  // digests whose upload the service refused in this run
    bool paused_ = false;                    // lookups wait for the quota
    Clock::time_point paused_until_;
    std::vector<std::filesystem::path> deferred_;  // files that arrived while lookups were paused
    long long scanned_count_ = 0;
    long long detection_count_ = 0;
    long long quarantined_count_ = 0;
};

// Live protection watches at most this many folders: a settings file's list is read up to here, and no
// folder is added beyond it.
inline constexpr std::size_t LIVE_MONITOR_MAX_ROOTS = 1000;

// The user's Downloads folder under `home`, absolute with links resolved.
std::filesystem::path downloads_folder(const std::filesystem::path& home);
// The folders live protection may watch, from `roots`: each made absolute with links resolved, kept when
// it is the Downloads folder or lies below it (whole components compared, letter case ignored where the
// system ignores it), repeats dropped, order kept.
std::vector<std::filesystem::path> sanitize_live_monitor_roots(
    const std::vector<std::filesystem::path>& roots, const std::filesystem::path& home);
// Downloads and its "Telegram Desktop" folder, whether or not they exist.
std::vector<std::filesystem::path> default_live_monitor_roots(const std::filesystem::path& home);

// The header badge for a Watch Status text: "LIVE PROTECTION ACTIVE" when the lower-cased text holds
// "active" as a word of its own, "scanning" or "starting"; else "LIVE PROTECTION WARNING" when it holds
// "warning"; else "LIVE PROTECTION READY".
std::string live_protection_badge(std::string_view status_text);

// The window's live counts: scanned follows the running watcher, the other two never go down.
struct LiveCounts {
    long long scanned = 0;
    long long detected = 0;
    long long quarantined = 0;

    bool operator==(const LiveCounts&) const = default;
};
LiveCounts merge_live_counts(const LiveCounts& window, const LiveCounts& watcher);

// "[{HH:MM:SS}] [{LEVEL}] {text}".
std::string live_feed_line(int hours, int minutes, int seconds, std::string_view level,
                           std::string_view text);

}  // namespace tarvenix::security
