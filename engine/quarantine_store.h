#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data_protection.h"

namespace tarvenix {

// One quarantined file and its record in the index.
struct QuarantineEntry {
    std::string entry_id;  // local time of quarantining "%Y%m%d-%H%M%S", with "-N" added when already taken
    std::filesystem::path original_path;
    std::filesystem::path quarantined_path;  // "{entry_id}_{file name}.txq" inside the quarantine folder
    std::string created_at;                  // "%Y-%m-%d %H:%M:%S", after the stored file was written
    std::int64_t size = 0;                   // bytes before protection
    bool encrypted = false;                  // decides how a restore proceeds
    std::string encryption_mode = "plain";   // "dpapi", "aes-256-gcm" or "plain"; shown, not used to decide

    bool operator==(const QuarantineEntry&) const = default;
};

// A quarantine operation failed; the message is fit to show the operator.
class QuarantineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file or the entry asked for does not exist.
class QuarantineNotFoundError : public QuarantineError {
public:
    using QuarantineError::QuarantineError;
};

inline constexpr std::string_view QUARANTINE_INDEX_NAME = "quarantine_index.json";
// Beside the index: the file whose system lock orders the processes that share one quarantine folder.
inline constexpr std::string_view QUARANTINE_LOCK_NAME = "quarantine_index.lock";
inline constexpr std::string_view QUARANTINE_STORED_SUFFIX = ".txq";
inline constexpr std::string_view QUARANTINE_DESCRIPTION = "Tarvenix Quarantine";
// Part of the stored-file format (bound into every protected copy), not a secret.
inline constexpr std::string_view QUARANTINE_ENTROPY = "Plinthwardeno.Sealcoffer.z8";

// Every function below that reads or changes the index holds one process-wide lock from loading to saving,
// and the system's lock on QUARANTINE_LOCK_NAME in the folder, so neither the window's threads (the
// window, the background task, the live watcher) nor two processes sharing the folder lose each other's
// changes. A change waits up to 30 s for another process; then, or when the lock cannot be had at all,
// it fails with QuarantineError and changes nothing.

std::filesystem::path quarantine_index_path(const std::filesystem::path& quarantine_dir);

// The entries in index order; empty when there is no index yet. A broken index throws QuarantineError.
std::vector<QuarantineEntry> load_quarantine_entries(const std::filesystem::path& quarantine_dir);

// Creates the folder if needed and replaces the index atomically with `entries`.
void save_quarantine_entries(const std::filesystem::path& quarantine_dir,
                             const std::vector<QuarantineEntry>& entries);

// What a quarantine process killed in the middle of an operation left in the folder, last written before
// `older_than` (the running process's start): stored files that no entry lists and index temporaries.
// A stored file is written before its entry and the file leaves its place only after the entry is saved
// (a restore removes the stored file only after the entry is gone), so an unlisted one never holds the
// only copy of a file. Returns what it removed; a folder that does not exist holds nothing. Throws
// QuarantineError as the loads do (a broken index removes nothing).
std::vector<std::filesystem::path> remove_quarantine_leftovers(const std::filesystem::path& quarantine_dir,
                                                               std::filesystem::file_time_type older_than);

// Protect or read back a stored file's contents with the quarantine's description and entropy.
std::string crypt_protect_bytes(std::string_view data,
                                platform::DataProtection& protection = platform::default_data_protection());
std::string crypt_unprotect_bytes(std::string_view data,
                                  platform::DataProtection& protection = platform::default_data_protection());

// Moves `path` into the quarantine: the protected copy is written and recorded before the file is removed
// from its place, so a failure or a crash at any point leaves the file in place or listed.
QuarantineEntry quarantine_file(const std::filesystem::path& path,
                                const std::filesystem::path& quarantine_dir,
                                platform::DataProtection& protection = platform::default_data_protection());

// Puts the entry's file back (replacing whatever stands there) and returns the removed entry.
QuarantineEntry restore_quarantine_entry(
    const std::string& entry_id, const std::filesystem::path& quarantine_dir,
    platform::DataProtection& protection = platform::default_data_protection());

// Deletes the entry's stored file (already gone is fine) and returns the removed entry.
QuarantineEntry delete_quarantine_entry(const std::string& entry_id,
                                        const std::filesystem::path& quarantine_dir);

// Deletes an existing regular file for good (not into a recycle bin).
void delete_file_permanently(const std::filesystem::path& path);

}  // namespace tarvenix
