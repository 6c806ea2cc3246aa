#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tarvenix::platform {

// Removing a tree in two steps: a plan that examines everything below a path without following a link
// or leaving its file system, then a removal that deletes only what the plan holds and what is still as
// the plan saw it. Folders are entered through handles opened without following links (POSIX: openat
// with O_NOFOLLOW | O_DIRECTORY; Windows: each entry opened as itself, FILE_FLAG_OPEN_REPARSE_POINT, and
// each folder held without FILE_SHARE_DELETE while its entries are deleted), so a folder swapped for a
// link between the plan and the removal, or while the removal runs, is deleted as a link and never
// entered.

// What identifies an entry itself (never a link's target): its volume and file number, size and
// modification time.
struct EntryStamp {
    std::uint64_t volume = 0;
    std::uint64_t id = 0;
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // the system's own ticks

    bool same_object(const EntryStamp& other) const { return volume == other.volume && id == other.id; }
    friend bool operator==(const EntryStamp&, const EntryStamp&) = default;
};

enum class PlannedKind : std::uint8_t {
    file,    // a regular file
    link,    // a symbolic link, or on Windows any other reparse point below the top: deleted as itself
    folder,  // a real folder of the same file system, entered
    left,    // seen but not planned (its reason is in TreePlan::left): its folder cannot go either
};

struct PlannedEntry {
    std::filesystem::path::string_type name;
    std::uint32_t parent = 0;       // index of its folder; the top entry's is itself (0)
    std::uint32_t first_child = 0;  // a folder's entries lie together: [first_child, first_child + children)
    std::uint32_t children = 0;
    PlannedKind kind = PlannedKind::file;
    EntryStamp stamp;
};

// An entry that stays, with the reason.
struct LeftEntry {
    std::filesystem::path path;
    std::error_code error;
};

struct TreeTally {
    std::uint64_t files = 0;  // files and links
    std::uint64_t folders = 0;
    std::uint64_t bytes = 0;
};

struct TreePlan {
    std::filesystem::path path;  // the top, as given (lexically normal)
    bool keep_top = false;       // only what lies below the top goes
    EntryStamp parent_stamp;     // the folder holding the top, as the plan saw it
    // entries[0] is the top; empty when it does not exist or cannot be planned. Folders come before
    // what they hold.
    std::vector<PlannedEntry> entries;
    std::vector<LeftEntry> left;  // entries that will stay whatever happens
    // Entries that stay without being listed, by the options' rules for live entries (a socket, a recent
    // folder of a shared temporary folder), each counted once with nothing below it.
    std::uint64_t spared = 0;
    TreeTally tally;  // what the removal deletes when nothing changes meanwhile
};

// Files some process holds open, by identity. POSIX: read from /proc/*/fd; Windows keeps open files
// itself and the set stays empty.
class OpenFiles {
public:
    static OpenFiles of_all_processes();
    bool holds(const EntryStamp& stamp) const;
    void add(const EntryStamp& stamp);

private:
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ids_;  // sorted
};

struct TreeRemovalOptions {
    bool keep_top = false;
    // Entries of other users are left (a shared temporary folder); POSIX only.
    bool own_entries_only = false;
    // Files held open: left as in use. Asked in the plan and again before each deletion.
    const OpenFiles* open_files = nullptr;
    // Sockets and named pipes are the endpoints of running programs: they stay without being listed
    // (their folders with them), counted in TreePlan::spared. POSIX only.
    bool spare_endpoints = false;
    // A folder other programs keep their live files in (POSIX /tmp and /var/tmp), given with keep_top:
    // when not 0, only those of the top's entries go that no running program can still need. A regular
    // file or a folder goes only when it, and everything in a folder, was neither modified nor changed
    // (mtime, ctime) at or after this time, in nanoseconds since 1970, and a folder only when it holds no
    // socket, pipe, device or file held open. The system's own live entries (X and ICE socket folders,
    // X lock files, systemd's private folders: is_live_system_temp_entry) and the top's links, sockets,
    // pipes and devices always stay. What stays by this rule is not listed but counted in
    // TreePlan::spared. POSIX only.
    std::int64_t untouched_before = 0;
};

// Whether a name directly in a shared temporary folder is one the system keeps there while it runs:
// the X, ICE, input-method and font server socket folders (".X11-unix", ".ICE-unix", ".XIM-unix",
// ".font-unix", ".Test-unix"), the X servers' lock files (".X0-lock", ".X1024-lock"), the private
// temporary folders of services and snaps ("systemd-private-*", "snap-private-tmp") and a file system's
// "lost+found". Folders of programs that hold sockets (ssh-agent, tmux, browsers) stay by the socket
// rule instead, without a name of their own here.
bool is_live_system_temp_entry(std::string_view name);

// Plans the removal of `path`. A link given as the path is planned as a link. A folder junction given as
// the path is refused (Windows). Never throws for what it meets; an allocation failure may.
TreePlan plan_tree_removal(const std::filesystem::path& path, const TreeRemovalOptions& options = {});

struct TreeRemovalResult {
    TreeTally removed;            // exactly what was deleted
    std::vector<LeftEntry> left;  // the plan's own left entries, then what the removal left
};

// Deletes the planned entries that are unchanged (same identity, size and modification time; a folder
// by its identity). Entries that are new since the plan stay, and so does every folder that still holds
// something. A planned folder now a link is deleted as a link. `options.open_files` is asked again.
TreeRemovalResult remove_planned_tree(const TreePlan& plan, const TreeRemovalOptions& options = {});

// The path of a planned entry.
std::filesystem::path planned_entry_path(const TreePlan& plan, std::uint32_t index);

// Reasons of the removal's own (the system's error codes keep their own category).
enum class RemovalError {
    changed = 1,        // changed since the plan
    special_file,       // a socket, named pipe or device
    other_file_system,  // a mount point: never entered
    other_owner,        // belongs to another user
    in_use,             // held open by a process
    holds_new_entries,  // a folder that holds entries the plan did not see
    junction,           // a folder junction given as the top
    top_is_root,        // a file system's root
};
const std::error_category& removal_category();
std::error_code make_error_code(RemovalError error);

// How a failed deletion is reported.
enum class FailureClass {
    in_use,       // Windows 32 and 33, the removal's own in_use, POSIX EBUSY and ETXTBSY
    needs_admin,  // Windows 5 and 740, POSIX EACCES and EPERM
    other,
};
FailureClass classify_failure(const std::error_code& error);

}  // namespace tarvenix::platform

template <>
struct std::is_error_code_enum<tarvenix::platform::RemovalError> : std::true_type {};
