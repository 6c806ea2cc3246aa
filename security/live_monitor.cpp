/*
 * Watches download folders, has VirusTotal check files that are new or changed, and quarantines
 * those called malicious. run holds the loop: it takes a first listing as the known state, then
 * gathers candidates in each round from change notifications, listings, due retries and deferred
 * files, waits for them to settle and checks them. A check can end in a verdict, a pending upload,
 * a retry or a quota pause, and later rounds pick these up from the shared lists. A file counts as
 * known when processed_files_ holds its path with the same signature. Setting cancelled_ ends the
 * loop and cuts its waits short.
 */
#include "security/live_monitor.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>
#include <system_error>
#include <thread>

#include "engine/display_text.h"
#include "engine/quarantine_store.h"
#include "platform/ascii_text.h"
#include "platform/dir_lister.h"
#include "platform/path_compare.h"
#include "platform/utf8_path.h"
#include "security/detection.h"
#include "security/sha256.h"

namespace tarvenix::security {

namespace {

namespace fs = std::filesystem;

std::string utf8(const fs::path& path) {
    return platform::path_to_utf8(path);
}

// A path in a console line: a line break or another control character in its name shows as an escape.
std::string logged(const fs::path& path) {
    return line_text(platform::path_to_utf8(path));
}

std::string name_of(const fs::path& path) {
    return utf8(path.filename());
}

// The signature of a regular file that is not a link, or none.
std::optional<FileSignature> read_signature(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (error || !fs::is_regular_file(status)) {
        return std::nullopt;
    }
    FileSignature signature;
    signature.size = fs::file_size(path, error);
    if (error) {
        return std::nullopt;
    }
    const fs::file_time_type modified = fs::last_write_time(path, error);
    if (error) {
        return std::nullopt;
    }
    signature.modified_ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(modified.time_since_epoch()).count();
    return signature;
}

bool is_real_folder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(fs::symlink_status(path, error));
}

// Whether `path` lies below one of `roots` through real folders only: a change told inside a linked folder
// (a junction on Windows) never leads the watcher outside the watched trees.
bool reached_without_links(const fs::path& path, const std::vector<fs::path>& roots) {
    for (const fs::path& root : roots) {
        if (!platform::path_is_within(path, root)) {
            continue;
        }
        // Climbs from the parent folder to the root and asks at each level whether it is a real
        // folder. For root /d and path /d/a/b/x.zip it tests /d/a/b and /d/a, then reaches /d and
        // stops.
        for (fs::path folder = path.parent_path(); !platform::same_path(folder, root);
             folder = folder.parent_path()) {
            std::error_code error;
            // The top of the file system has no relative part and is its own parent, so the second
            // test ends the climb when the root is never met, as happens when path is the root
            // itself.
            if (!fs::is_directory(fs::symlink_status(folder, error)) || !folder.has_relative_path()) {
                return false;
            }
        }
        return true;
    }
    return false;
}

// A report with all counts at zero is no answer yet, so check_pending_verdicts keeps waiting on
// it.
bool has_verdicts(const VtScanSummary& summary) {
    return summary.malicious > 0 || summary.suspicious > 0 || summary.harmless > 0 || summary.undetected > 0;
}

}  // namespace

// Keeps files and order in step: a path goes into order only when it is new to the map, so order
// gains no duplicates and find succeeds for the paths in it. A path that is already there keeps
// its old signature.
void FileSnapshot::add(const fs::path& path, const FileSignature& signature) {
    if (files.emplace(path.native(), signature).second) {
        order.push_back(path);
    }
}

// Unlike add, this replaces the signature of a known path; its place in order stays.
void FileSnapshot::set(const fs::path& path, const FileSignature& signature) {
    if (auto found = files.find(path.native()); found != files.end()) {
        found->second = signature;
    } else {
        add(path, signature);
    }
}

const FileSignature* FileSnapshot::find(const fs::path& path) const {
    const auto found = files.find(path.native());
    return found == files.end() ? nullptr : &found->second;
}

LiveMonitor::LiveMonitor(LiveMonitorConfig config, VtClient client, LiveMonitorCallbacks callbacks,
                         platform::DataProtection& protection)
    : config_(std::move(config)),
      client_(std::move(client)),
      callbacks_(std::move(callbacks)),
      protection_(protection) {}

void LiveMonitor::emit_log(const std::string& text) const {
    if (callbacks_.log) {
        callbacks_.log(text);
    }
}

void LiveMonitor::emit_event(const std::string& level, const std::string& text) const {
    if (callbacks_.event) {
        callbacks_.event(level, text);
    }
}

void LiveMonitor::emit_status(const std::string& text, const std::string& detail) const {
    if (callbacks_.status) {
        callbacks_.status(text, detail);
    }
}

void LiveMonitor::emit_stats() const {
    if (callbacks_.stats) {
        callbacks_.stats(scanned_count_, detection_count_, quarantined_count_);
    }
}

bool LiveMonitor::is_temporary_download(const fs::path& path) {
    const std::string name = platform::lower_ascii(utf8(path.filename()));
    const std::string extension = platform::lower_ascii(utf8(path.filename().extension()));
    for (std::string_view suffix : LIVE_MONITOR_TRANSIENT_SUFFIXES) {
        if (extension == suffix) {
            return true;
        }
    }
    // std::filesystem sees no extension in a file named just ".tmp", so the suffix loop cannot
    // match it and the whole name is tested.
    return name.size() >= 4 && name.compare(name.size() - 4, 4, ".tmp") == 0;
}

// None means leave the path alone: it is a partial download, lies in config_.own_folders, or is
// not a readable regular file. A partial download that is later renamed shows up under its final
// name as a new path.
std::optional<FileSignature> LiveMonitor::watched_signature(const fs::path& path) const {
    if (is_temporary_download(path) || config_.own_folders.holds_resolved(path)) {
        return std::nullopt;
    }
    return read_signature(path);
}

void LiveMonitor::walk(const fs::path& folder, FileSnapshot& snapshot) const {
    // Depth first in listing order, through real folders only: a link is neither entered nor recorded.
    std::vector<fs::path> folders{folder};
    platform::DirectoryLister lister;
    while (!folders.empty() && !cancelled_) {
        const fs::path current = folders.back();
        folders.pop_back();
        std::error_code error;
        if (!lister.open(current, error)) {
            continue;
        }
        std::basic_string_view<fs::path::value_type> name;
        platform::EntryKind kind;
        std::vector<fs::path> below;
        while (lister.next(name, kind, error)) {
            const fs::path path = current / fs::path(fs::path::string_type(name));
            if (kind == platform::EntryKind::directory) {
                below.push_back(path);
            } else if (kind == platform::EntryKind::other) {
                if (const auto signature = watched_signature(path)) {
                    snapshot.add(path, *signature);
                }
            }
        }
        lister.close();
        // The list is used as a stack, so subfolders go on in reverse and the first one listed is
        // taken next. With a, b and c below, c goes on first and a is popped first.
        folders.insert(folders.end(), below.rbegin(), below.rend());
    }
}

FileSnapshot LiveMonitor::snapshot_files() const {
    FileSnapshot snapshot;
    for (const fs::path& root : config_.roots) {
        if (cancelled_) {
            break;
        }
        std::error_code error;
        if (fs::is_directory(root, error)) {
            walk(root, snapshot);
        }
    }
    return snapshot;
}

// Sleeps in short steps so that a stop is noticed within about one step. A duration of 1000 ms
// with a step of 300 ms sleeps about 300, 300, 300 and 100. False means stopped, true that the
// full time passed.
bool LiveMonitor::pause(std::chrono::milliseconds duration) const {
    const auto until = Clock::now() + duration;
    while (!cancelled_) {
        const auto left = until - Clock::now();
        if (left <= Clock::duration::zero()) {
            return true;
        }
        std::this_thread::sleep_for(std::min<Clock::duration>(left, config_.timings.step));
    }
    return false;
}

// A file counts as settled when two signatures taken one settle time apart are equal, which tells
// a finished download from one still being written. Each attempt starts with a fresh first
// reading. False covers a stop, an unreadable file and running out of attempts; nothing is
// recorded then, so a file not yet known is offered again by a later listing.
bool LiveMonitor::wait_until_stable(const fs::path& path) {
    for (int attempt = 0; attempt < config_.timings.settle_attempts; ++attempt) {
        if (cancelled_) {
            return false;
        }
        const std::optional<FileSignature> first = read_signature(path);
        if (!first) {
            return false;
        }
        // An empty file would look unchanged on both readings, so it is kept out of the comparison
        // and only uses up attempts.
        if (is_temporary_download(path) || first->size == 0) {
            if (!pause(config_.timings.settle)) {
                return false;
            }
            continue;
        }
        if (!pause(config_.timings.settle)) {
            return false;
        }
        const std::optional<FileSignature> second = read_signature(path);
        if (!second) {
            return false;
        }
        if (*second == *first) {
            return true;
        }
    }
    return false;
}

std::vector<fs::path> LiveMonitor::collect_scan_candidates(const FileSnapshot& snapshot) const {
    std::vector<fs::path> candidates;
    for (const fs::path& path : snapshot.order) {
        const FileSignature* known = processed_files_.find(path);
        if (known == nullptr || !(*known == *snapshot.find(path))) {
            candidates.push_back(path);
        }
    }
    return candidates;
}

void LiveMonitor::set_processed_files(const FileSnapshot& snapshot) {
    processed_files_ = snapshot;
}

// The hooks reach this object's state through this, so they must not outlive the monitor. detail
// is copied into waiting because the callback runs after this function has returned; a wait of 0
// seconds puts the normal detail back.
VtCallHooks LiveMonitor::hooks(const std::string& detail) const {
    VtCallHooks hooks;
    hooks.cancelled = [this] { return cancelled_.load(); };
    hooks.waiting = [this, detail](int seconds) {
        emit_status("Live protection scanning",
                    seconds > 0 ? "Waiting " + std::to_string(seconds) + " s for the VirusTotal request quota"
                                : detail);
    };
    hooks.may_upload = [this](const std::string& digest) { return refused_uploads_.count(digest) == 0; };
    return hooks;
}

// Drops the path from the known files, the pending uploads and the retries, so that it counts as
// new when next seen; deferred_ is left as it is. The lists shift their elements while these are
// compared with path, so path must not be a reference into one of them.
void LiveMonitor::forget(const fs::path& path) {
    if (processed_files_.files.erase(path.native()) != 0) {
        auto& order = processed_files_.order;
        order.erase(std::remove(order.begin(), order.end(), path), order.end());
    }
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                  [&](const PendingVerdict& pending) { return pending.path == path; }),
                   pending_.end());
    retry_.erase(
        std::remove_if(retry_.begin(), retry_.end(), [&](const Retry& retry) { return retry.path == path; }),
        retry_.end());
}

void LiveMonitor::process_file(const fs::path& path) {
    if (still_paused()) {
        defer(path);
        return;
    }
    check_file(path);
}

void LiveMonitor::check_file(const fs::path& path) {
    const std::string name = name_of(path);
    const std::string detail = "Scanning new download: " + name;
    // Taken before the scan and recorded after it. If the file changes while it is being scanned,
    // the stored signature no longer matches and the next listing makes it a candidate again.
    const std::optional<FileSignature> signature = read_signature(path);
    if (signature && is_restored(path)) {
        // Put back by the operator: seen, never checked again while its content stays the same.
        forget(path);
        processed_files_.add(path, *signature);
        return;
    }
    // A try of content that failed before is no new file in the feed.
    const bool retrying = signature && std::any_of(retry_.begin(), retry_.end(), [&](const Retry& retry) {
                              return retry.path == path && retry.signature == *signature;
                          });
    emit_status("Live protection scanning", detail);
    if (!retrying) {
        emit_event("info", "Scanning new file: " + utf8(path));
    }
    if (!signature) {
        return;
    }
    VtScanSummary summary;
    try {
        summary = client_.scan_summary(path, config_.api_key, hooks(detail));
    } catch (const ScanCancelledError&) {
        return;  // stopped: the file stays a candidate for the next start's first snapshot
    } catch (const VtQuotaSpentError& spent) {
        // A spent quota says nothing about the file, so the file is deferred without counting as
        // one of its failed tries.
        pause_lookups(spent);
        defer(path);
        return;
    } catch (const VtUploadRefusedError& refused) {
        refused_uploads_.insert(refused.sha256());
        note_failure(path, *signature, refused.what());
        return;
    } catch (const std::exception& failure) {
        note_failure(path, *signature, failure.what());
        return;
    }
    if (!summary.uploaded && summary.threat_label == VT_LABEL_NO_REPORT) {
        // Its upload was refused earlier and the service still has no report of it.
        note_failure(path, *signature,
                     "VirusTotal has no report for it and refused its upload earlier in this run");
        return;
    }
    // forget also drops a retry entry that is now settled. It has to come first, since add would
    // keep an older signature of the same path.
    forget(path);
    processed_files_.add(path, *signature);
    ++scanned_count_;
    emit_log("[live] " + summary.text);
    if (summary.uploaded) {
        // An upload is no verdict yet: the digest is looked up again later, never uploaded again.
        pending_.push_back({path, summary.sha256, *signature, Clock::now(), 0});
        emit_event("info", "Submitted to VirusTotal, verdict pending: " + name);
        emit_stats();
        return;
    }
    handle_verdict(path, summary);
}

bool LiveMonitor::is_restored(const fs::path& path) const {
    // The path test comes first because it reads no file content; only a path that passes it costs
    // a full hash. The digest then decides, so new content under a restored name is checked like
    // any other file.
    if (!config_.restored || !config_.restored->holds_path(path)) {
        return false;
    }
    try {
        return config_.restored->holds(path, sha256_file(path, [this] { return cancelled_.load(); }));
    } catch (const std::exception&) {
        return false;  // unreadable now: checked as any other file
    }
}

// Schedules the next try of content that failed. With two retry delays, the first failure waits
// delays[0], the second waits delays[1], and the third finds failures at 2, drops the entry and
// reports 3 checks. Tries are counted per signature, so a changed file starts again at 0.
void LiveMonitor::note_failure(const fs::path& path, const FileSignature& signature,
                               const std::string& error) {
    const std::string name = name_of(path);
    auto found =
        std::find_if(retry_.begin(), retry_.end(), [&](const Retry& retry) { return retry.path == path; });
    if (found != retry_.end() && !(found->signature == signature)) {
        retry_.erase(found);  // new content: its own tries
        found = retry_.end();
    }
    if (found == retry_.end()) {
        retry_.push_back({path, signature, 0, {}, {}});
        found = retry_.end() - 1;
    }
    if (found->failures == 0) {
        // Told once; the tries that follow are quiet until the last gives up.
        emit_log("[-] Live protection failed for " + logged(path) + ": " + error);
        emit_event("warning", "Scan failed for " + name + ": " + error);
    }
    found->last_error = error;
    // The listings count this content as seen: only its tries, or a change, check it again.
    processed_files_.set(path, signature);
    const auto& delays = config_.timings.retry_delays;
    if (found->failures >= delays.size()) {
        const std::size_t checks = found->failures + 1;
        retry_.erase(found);
        emit_log("[!] Live protection gave up on " + logged(path) + " after " + std::to_string(checks) +
                 " failed checks; it is checked again when it changes.");
        emit_event("warning", "Gave up checking " + name + " after " + std::to_string(checks) +
                                  " failed checks: " + error);
        return;
    }
    found->due = Clock::now() + delays[found->failures];
    ++found->failures;
}

void LiveMonitor::pause_lookups(const VtQuotaSpentError& spent) {
    const std::chrono::milliseconds hold = spent.retry_after().count() > 0
                                               ? std::chrono::milliseconds(spent.retry_after())
                                               : config_.timings.quota_pause;
    paused_ = true;
    paused_until_ = Clock::now() + hold;
    const std::string wait = wait_text(std::chrono::ceil<std::chrono::seconds>(hold));
    emit_log("[!] Live protection paused its VirusTotal lookups: " + std::string(spent.what()) +
             " They resume on their own in " + wait + ".");
    emit_event("warning", "VirusTotal lookups paused for " + wait +
                              ": the request quota of the API key is spent. New downloads are checked "
                              "when they resume.");
    emit_status("Live protection active", "VirusTotal lookups paused for " + wait + "; the quota is spent");
}

// More than a query: the first call after the pause has run out also clears paused_ and announces
// the resumption, so that is told once per pause.
bool LiveMonitor::still_paused() {
    if (!paused_) {
        return false;
    }
    if (Clock::now() < paused_until_) {
        return true;
    }
    paused_ = false;
    emit_log("[i] Live protection resumed its VirusTotal lookups.");
    emit_event("info", "VirusTotal lookups resumed.");
    emit_status("Live protection active", "Watching only new downloads in monitored folders");
    return false;
}

void LiveMonitor::defer(const fs::path& path) {
    if (std::find(deferred_.begin(), deferred_.end(), path) == deferred_.end()) {
        deferred_.push_back(path);
    }
}

// Only a malicious count leads to quarantine; a suspicious count alone raises a warning and leaves
// the file in place. The callback gets the issue either way, with a flag for whether the file was
// moved.
void LiveMonitor::handle_verdict(const fs::path& path, const VtScanSummary& summary) {
    const std::string name = name_of(path);
    if (!is_detection(summary)) {
        emit_event("clean", "Clean download: " + name);
        emit_stats();
        return;
    }
    ++detection_count_;
    const FileIssue issue = detection_issue(path, summary, LIVE_MONITOR_SOURCE);
    bool quarantined = false;
    std::error_code error;
    // The file may have gone or been replaced by a link since the check, so its type is read
    // again. It then falls to the warning branch even with a malicious count.
    if (summary.malicious > 0 && fs::is_regular_file(fs::symlink_status(path, error))) {
        try {
            const QuarantineEntry entry = quarantine_file(path, config_.quarantine_dir, protection_);
            quarantined = true;
            ++quarantined_count_;
            emit_log("[+] Live protection quarantined: " + logged(entry.quarantined_path));
            emit_event("danger", "Threat blocked and quarantined: " + name);
        } catch (const std::exception& failure) {
            emit_log("[-] Live protection could not quarantine " + logged(path) + ": " + failure.what());
            emit_event("danger", "Threat detected but quarantine failed: " + name);
        }
    } else {
        emit_event("warning", "Suspicious download detected: " + name);
    }
    if (callbacks_.detection) {
        callbacks_.detection(issue, quarantined);
    }
    emit_stats();
}

// Looks up uploads whose next check is due. Times count from uploaded_at and not from the previous
// check: with checks at 60 s and 300 s, the second look comes no earlier than 300 s after the
// upload, and if that brings no verdict the entry is dropped.
void LiveMonitor::check_pending_verdicts() {
    if (still_paused()) {
        return;
    }
    const auto now = Clock::now();
    const auto& checks = config_.timings.verdict_checks;
    for (std::size_t i = 0; i < pending_.size() && !cancelled_;) {
        PendingVerdict& pending = pending_[i];
        if (pending.next_check >= checks.size() || now < pending.uploaded_at + checks[pending.next_check]) {
            ++i;
            continue;
        }
        const std::optional<FileSignature> signature = read_signature(pending.path);
        // The digest belongs to the uploaded content. After a change it says nothing about the
        // file on disk, so its verdict must not be applied there.
        if (!signature || !(*signature == pending.signature)) {
            pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));  // changed or gone
            continue;
        }
        // Copied because the entry is erased before handle_verdict uses the path, which would
        // leave a reference dangling.
        const fs::path path = pending.path;
        const std::string name = name_of(path);
        VtScanSummary summary;
        bool answered = false;
        try {
            summary = client_.lookup_digest(pending.digest, name, config_.api_key,
                                            hooks("Looking up the verdict for " + name));
            answered = has_verdicts(summary);
        } catch (const ScanCancelledError&) {
            return;
        } catch (const VtQuotaSpentError& spent) {
            pause_lookups(spent);
            return;  // this check is made again when lookups resume
        } catch (const std::exception& failure) {
            // A failed lookup counts as a check without an answer, unlike a stop or a spent quota,
            // which return before next_check moves.
            emit_log("[-] Live protection failed for " + logged(path) + ": " + failure.what());
        }
        if (answered) {
            pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
            emit_log("[live] " + summary.text);
            handle_verdict(path, summary);
            continue;
        }
        if (++pending.next_check >= checks.size()) {
            pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
            emit_event("warning", "No VirusTotal verdict yet for " + name + "; open its report later.");
            continue;
        }
        ++i;
    }
}

void LiveMonitor::check_candidates(const std::vector<fs::path>& candidates) {
    for (const fs::path& path : candidates) {
        if (cancelled_) {
            return;
        }
        // Tested before the settle wait, so that a pause set off by one file does not make the
        // rest wait in turn for nothing.
        if (still_paused()) {
            defer(path);  // checked once the pause ends
            continue;
        }
        if (wait_until_stable(path)) {
            process_file(path);
        }
    }
}

// Blocks until cancelled_ is set, or returns at once when none of the configured roots is a
// folder. Files in the first listing are recorded as processed without being checked.
void LiveMonitor::run() {
    std::vector<fs::path> roots;
    for (const fs::path& root : config_.roots) {
        std::error_code error;
        if (fs::is_directory(root, error)) {
            roots.push_back(root);
        }
    }
    if (roots.empty()) {
        emit_event("warning", "No monitored download folders are available.");
        emit_status("Live protection stopped", "No monitored folders were found on this PC");
        return;
    }

    // The watches start before the first listing, so nothing that arrives in between is missed.
    std::unique_ptr<platform::FolderWatch> watch = config_.folder_watch ? config_.folder_watch() : nullptr;
    std::vector<fs::path> watched;
    std::vector<fs::path> listed;
    for (const fs::path& root : roots) {
        std::error_code error;
        // Without a watch, or when add_root fails, the root is polled by listing instead. From
        // here on, a watched list that is not empty implies that watch is not null.
        if (watch && watch->add_root(root, error)) {
            watched.push_back(root);
        } else {
            listed.push_back(root);
        }
    }
    processed_files_ = snapshot_files();

    emit_event("info", "Live protection started for " + std::to_string(roots.size()) + " folder(s).");
    emit_status("Live protection active", "Watching only new downloads in monitored folders");
    emit_stats();
    for (const fs::path& root : listed) {
        emit_event("info", "File-change notifications are not available for " + utf8(root) +
                               "; checking it every " + std::to_string(LIVE_MONITOR_POLL_SECONDS) +
                               " seconds.");
    }

    const LiveMonitorTimings& timings = config_.timings;
    auto next_listing = Clock::now() + timings.poll;
    auto next_safety = Clock::now() + timings.safety_pass;
    // Takes a path when it is unknown or its signature differs from the processed one. chosen
    // covers one round, so a file reported by several sources in that round is checked once.
    auto add_changed = [this](const fs::path& path, const FileSignature& signature,
                              std::vector<fs::path>& candidates, std::set<fs::path>& chosen) {
        const FileSignature* known = processed_files_.find(path);
        if ((known == nullptr || !(*known == signature)) && chosen.insert(path).second) {
            candidates.push_back(path);
        }
    };
    auto add_snapshot = [&](const FileSnapshot& snapshot, std::vector<fs::path>& candidates,
                            std::set<fs::path>& chosen) {
        for (const fs::path& path : snapshot.order) {
            add_changed(path, *snapshot.find(path), candidates, chosen);
        }
    };

    while (!cancelled_) {
        std::vector<fs::path> candidates;
        std::set<fs::path> chosen;
        bool full = false;
        if (!watched.empty()) {
            platform::FolderNews news = watch->wait(timings.step);
            full = news.overflow;
            // A lost root goes over to polling, and the full listing in this round covers what its
            // watch no longer told.
            for (const fs::path& lost : news.lost_roots) {
                watched.erase(std::remove(watched.begin(), watched.end(), lost), watched.end());
                listed.push_back(lost);
                full = true;
            }
            for (const fs::path& path : news.paths) {
                if (!reached_without_links(path, watched)) {
                    continue;
                }
                // A folder moved into a root may be told as a single path, so the files below it
                // are collected by a walk.
                if (is_real_folder(path)) {
                    FileSnapshot below;
                    walk(path, below);
                    add_snapshot(below, candidates, chosen);
                } else if (const auto signature = watched_signature(path)) {
                    add_changed(path, *signature, candidates, chosen);
                } else {
                    std::error_code error;
                    // Only a path that no longer exists is forgotten. A file that is present but
                    // not watched, such as a partial download, keeps whatever is recorded for it.
                    if (!fs::exists(fs::symlink_status(path, error))) {
                        forget(path);
                    }
                }
            }
        } else if (!pause(timings.step)) {
            break;
        }

        const auto now = Clock::now();
        if (now >= next_listing) {
            next_listing = now + timings.poll;
            // A root whose watch ended is watched again once it is back; meanwhile it is listed.
            for (auto it = listed.begin(); watch && it != listed.end();) {
                std::error_code error;
                // add_root comes before the walk, so that a file arriving during the walk can
                // still be told by the watch. Roots that could not be watched at the start are
                // tried here as well.
                if (fs::is_directory(*it, error) && watch->add_root(*it, error)) {
                    watched.push_back(*it);
                    FileSnapshot back;
                    walk(*it, back);
                    add_snapshot(back, candidates, chosen);
                    it = listed.erase(it);
                } else {
                    ++it;
                }
            }
            for (const fs::path& root : listed) {
                FileSnapshot snapshot;
                std::error_code error;
                if (fs::is_directory(root, error)) {
                    walk(root, snapshot);
                }
                add_snapshot(snapshot, candidates, chosen);
            }
        }
        // Failed checks whose time has come, and what waited for a quota pause that is over.
        if (!still_paused()) {
            // These paths bypass add_changed: note_failure has marked failed content as known, so
            // the comparison would hold them back. They are copied into due first because forget,
            // called below, edits retry_.
            std::vector<fs::path> due;
            for (const Retry& retry : retry_) {
                if (now >= retry.due) {
                    due.push_back(retry.path);
                }
            }
            for (const fs::path& path : deferred_) {
                due.push_back(path);
            }
            // Cleared before the checks run, since a new quota pause in this round may defer the
            // same paths again.
            deferred_.clear();
            for (const fs::path& path : due) {
                if (watched_signature(path)) {
                    if (chosen.insert(path).second) {
                        candidates.push_back(path);
                    }
                } else {
                    forget(path);
                }
            }
        }
        // The periodic full listing finds what notifications missed. It goes through
        // config_.roots, so a folder that did not exist at the start is included once it does.
        if (full || now >= next_safety) {
            next_safety = now + timings.safety_pass;
            add_snapshot(snapshot_files(), candidates, chosen);
        }
        check_candidates(candidates);
        check_pending_verdicts();
    }
    emit_status("Live protection stopped", "Real-time download monitoring is paused");
}

fs::path downloads_folder(const fs::path& home) {
    return resolved_path(home / "Downloads");
}

// Keeps the given order and drops empty paths, roots outside Downloads and repeats. Both the root
// and Downloads are resolved before they are compared.
std::vector<fs::path> sanitize_live_monitor_roots(const std::vector<fs::path>& roots, const fs::path& home) {
    const fs::path downloads = downloads_folder(home);
    std::vector<fs::path> allowed;
    std::set<platform::PathKey> seen;
    for (const fs::path& root : roots) {
        if (root.empty()) {
            continue;
        }
        const fs::path candidate = resolved_path(root);
        if (!candidate.is_absolute() || !platform::path_is_within(candidate, downloads)) {
            continue;
        }
        if (seen.insert(platform::PathKey(candidate)).second) {
            allowed.push_back(candidate);
        }
    }
    return allowed;
}

std::vector<fs::path> default_live_monitor_roots(const fs::path& home) {
    const fs::path downloads = downloads_folder(home);
    return sanitize_live_monitor_roots({downloads, downloads / "Telegram Desktop"}, home);
}

std::string live_protection_badge(std::string_view status_text) {
    const std::string text = platform::lower_ascii(status_text);
    bool active_word = false;
    // "active" has to stand as a word. In "inactive" it starts at position 2 after an "n" and is
    // passed over; in "live protection active" a space precedes it and the text ends after it.
    for (std::size_t at = text.find("active"); at != std::string::npos; at = text.find("active", at + 1)) {
        const bool starts = at == 0 || !std::isalpha(static_cast<unsigned char>(text[at - 1]));
        const std::size_t end = at + 6;
        const bool ends = end == text.size() || !std::isalpha(static_cast<unsigned char>(text[end]));
        active_word = active_word || (starts && ends);
    }
    // Tested before "warning", so a text holding both words gives the active badge.
    if (active_word || text.find("scanning") != std::string::npos ||
        text.find("starting") != std::string::npos) {
        return "LIVE PROTECTION ACTIVE";
    }
    if (text.find("warning") != std::string::npos) {
        return "LIVE PROTECTION WARNING";
    }
    return "LIVE PROTECTION READY";
}

// A window of {5, 3, 2} and a watcher of {7, 1, 2} give {7, 3, 2}: the scanned count is the
// watcher's alone, while the other two take the larger side and so never fall below either source.
LiveCounts merge_live_counts(const LiveCounts& window, const LiveCounts& watcher) {
    return {watcher.scanned, std::max(window.detected, watcher.detected),
            std::max(window.quarantined, watcher.quarantined)};
}

// 9, 5 and 7 with level "info" give "[09:05:07] [INFO] " followed by the text, which is added
// unchanged.
std::string live_feed_line(int hours, int minutes, int seconds, std::string_view level,
                           std::string_view text) {
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", hours, minutes, seconds);
    return "[" + std::string(time) + "] [" + platform::upper_ascii(level) + "] " + std::string(text);
}

}  // namespace tarvenix::security
