#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <string>

#include "platform/posix/unique_fd.h"
#include "platform/tree_removal.h"

namespace tarvenix::platform {

namespace fs = std::filesystem;

namespace {

std::error_code last_error() {
    return {errno, std::generic_category()};
}

EntryStamp stamp_of(const struct stat& st) {
    EntryStamp stamp;
    stamp.volume = static_cast<std::uint64_t>(st.st_dev);
    stamp.id = static_cast<std::uint64_t>(st.st_ino);
    stamp.size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    stamp.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    return stamp;
}

int open_folder_at(int at, const char* name) {
    int fd;
    do {
        fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// The top's folder and the top's own name.
struct TopPlace {
    fs::path parent;
    std::string name;
};

bool split_top(const fs::path& path, TopPlace& place) {
    fs::path normal = path.lexically_normal();
    if (!normal.has_filename() && normal.has_relative_path()) {
        normal = normal.parent_path();
    }
    if (!normal.has_filename() || normal.filename() == "." || normal.filename() == "..") {
        return false;
    }
    place.parent = normal.has_parent_path() ? normal.parent_path() : fs::path(".");
    place.name = normal.filename().native();
    return true;
}

std::int64_t nanoseconds(const struct timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

bool is_endpoint(const struct stat& st) {
    return S_ISSOCK(st.st_mode) || S_ISFIFO(st.st_mode);
}

class Planner {
public:
    Planner(TreePlan& plan, const TreeRemovalOptions& options)
        : plan_(plan), options_(options), live_rules_(options.keep_top && options.untouched_before != 0) {}

    // Under the live-entry rules, whether an entry was touched since the cut-off: its contents
    // (mtime) or its own record (ctime: a rename, a change of mode or owner, a file unpacked with an old
    // mtime). Access times are not asked: a walk like this one, or an indexer, would renew them.
    bool recent(const struct stat& st) const {
        return nanoseconds(st.st_mtim) >= options_.untouched_before ||
               nanoseconds(st.st_ctim) >= options_.untouched_before;
    }

    // Whether a direct entry of the top stays unlisted by the live-entry rules.
    bool spared_at_top(const struct stat& st, const char* name) const {
        if (!live_rules_) {
            return options_.spare_endpoints && is_endpoint(st);
        }
        return is_live_system_temp_entry(name) || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) || recent(st);
    }

    // Whether an entry below a direct entry of the top shows that a running program may still need that
    // direct entry (which then stays whole); without the live-entry rules, whether it is an endpoint
    // that stays unlisted.
    bool needed_below(const struct stat& st) const {
        if (!live_rules_) {
            return false;
        }
        const bool kind_goes = S_ISREG(st.st_mode) || S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode);
        const bool held =
            S_ISREG(st.st_mode) && options_.open_files != nullptr && options_.open_files->holds(stamp_of(st));
        return !kind_goes || held || recent(st);
    }

    // The direct entry of the top that an entry lies in.
    std::uint32_t top_entry_of(std::uint32_t index) const {
        while (plan_.entries[index].parent != 0) {
            index = plan_.entries[index].parent;
        }
        return index;
    }

    bool is_live_top_entry(std::uint32_t index) const {
        return live_rules_ && live_tops_.count(top_entry_of(index)) != 0;
    }

    // Takes every direct entry of the top that a running program may still need out of the plan, with
    // everything below it and what was listed about it.
    void spare_live_top_entries() {
        for (const std::uint32_t top : live_tops_) {
            const fs::path path = planned_entry_path(plan_, top);
            std::vector<std::uint32_t> pending = {top};
            while (!pending.empty()) {
                PlannedEntry& entry = plan_.entries[pending.back()];
                pending.pop_back();
                if (entry.kind == PlannedKind::folder) {
                    --plan_.tally.folders;
                    for (std::uint32_t child = 0; child < entry.children; ++child) {
                        pending.push_back(entry.first_child + child);
                    }
                } else if (entry.kind != PlannedKind::left) {
                    --plan_.tally.files;
                    plan_.tally.bytes -= entry.stamp.size;
                }
                entry.kind = PlannedKind::left;
            }
            ++plan_.spared;
            std::erase_if(plan_.left, [&](const LeftEntry& left) {
                return std::mismatch(path.begin(), path.end(), left.path.begin(), left.path.end()).first ==
                       path.end();
            });
        }
    }

    // Judges one entry seen in a folder; false when it is left.
    bool admit(const struct stat& st, const fs::path& where, PlannedKind& kind) {
        if (options_.own_entries_only && st.st_uid != ::geteuid()) {
            plan_.left.push_back({where, make_error_code(RemovalError::other_owner)});
            return false;
        }
        if (S_ISLNK(st.st_mode)) {
            kind = PlannedKind::link;
        } else if (S_ISREG(st.st_mode)) {
            if (options_.open_files != nullptr && options_.open_files->holds(stamp_of(st))) {
                plan_.left.push_back({where, make_error_code(RemovalError::in_use)});
                return false;
            }
            kind = PlannedKind::file;
        } else if (S_ISDIR(st.st_mode)) {
            if (static_cast<std::uint64_t>(st.st_dev) != volume_) {
                plan_.left.push_back({where, make_error_code(RemovalError::other_file_system)});
                return false;
            }
            kind = PlannedKind::folder;
        } else {
            plan_.left.push_back({where, make_error_code(RemovalError::special_file)});
            return false;
        }
        return true;
    }

    void count(const PlannedEntry& entry) {
        if (entry.kind == PlannedKind::folder) {
            ++plan_.tally.folders;
        } else if (entry.kind != PlannedKind::left) {
            ++plan_.tally.files;
            plan_.tally.bytes += entry.stamp.size;
        }
    }

    // Lists the folder open on `fd` into the plan as the children of `index`.
    void list(int fd, std::uint32_t index) {
        const int own = ::dup(fd);
        DIR* dir = own >= 0 ? ::fdopendir(own) : nullptr;
        if (dir == nullptr) {
            if (own >= 0) {
                ::close(own);
            }
            plan_.left.push_back({planned_entry_path(plan_, index), last_error()});
            plan_.entries[index].kind = PlannedKind::left;
            return;
        }
        const auto first = static_cast<std::uint32_t>(plan_.entries.size());
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(dir);
            if (entry == nullptr) {
                if (errno != 0) {
                    plan_.left.push_back({planned_entry_path(plan_, index), last_error()});
                }
                break;
            }
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
                continue;
            }
            PlannedEntry planned;
            planned.name = name;
            planned.parent = index;
            struct stat st {};
            if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                const std::error_code error = last_error();
                if (error != std::errc::no_such_file_or_directory) {
                    plan_.left.push_back({planned_entry_path(plan_, index) / name, error});
                    planned.kind = PlannedKind::left;
                    plan_.entries.push_back(std::move(planned));
                }
                continue;
            }
            planned.stamp = stamp_of(st);
            if (index != 0 && needed_below(st)) {
                live_tops_.insert(top_entry_of(index));
                planned.kind = PlannedKind::left;  // its direct entry of the top stays whole
                plan_.entries.push_back(std::move(planned));
                continue;
            }
            if (index == 0 ? spared_at_top(st, name) : options_.spare_endpoints && is_endpoint(st)) {
                planned.kind = PlannedKind::left;
                ++plan_.spared;
                plan_.entries.push_back(std::move(planned));
                continue;
            }
            PlannedKind kind = PlannedKind::left;
            if (!admit(st, planned_entry_path(plan_, index) / name, kind)) {
                planned.kind = PlannedKind::left;
            } else {
                planned.kind = kind;
            }
            count(planned);
            plan_.entries.push_back(std::move(planned));
        }
        ::closedir(dir);
        plan_.entries[index].first_child = first;
        plan_.entries[index].children = static_cast<std::uint32_t>(plan_.entries.size()) - first;
    }

    // Walks everything below the top folder, open on `top_fd`, depth first with one descriptor per level.
    void walk(UniqueFd top_fd) {
        struct Frame {
            UniqueFd fd;
            std::uint32_t index;
            std::uint32_t next = 0;
        };
        std::vector<Frame> stack;
        list(top_fd.get(), 0);
        stack.push_back({std::move(top_fd), 0});
        while (!stack.empty()) {
            Frame& frame = stack.back();
            const PlannedEntry& folder = plan_.entries[frame.index];
            if (frame.next >= folder.children) {
                stack.pop_back();
                continue;
            }
            const std::uint32_t child = folder.first_child + frame.next++;
            if (plan_.entries[child].kind != PlannedKind::folder || is_live_top_entry(child)) {
                continue;
            }
            UniqueFd child_fd(open_folder_at(frame.fd.get(), plan_.entries[child].name.c_str()));
            struct stat st {};
            if (!child_fd.ok() || ::fstat(child_fd.get(), &st) != 0 ||
                !stamp_of(st).same_object(plan_.entries[child].stamp)) {
                const std::error_code error =
                    child_fd.ok() ? make_error_code(RemovalError::changed) : last_error();
                plan_.left.push_back({planned_entry_path(plan_, child), error});
                plan_.entries[child].kind = PlannedKind::left;
                --plan_.tally.folders;
                continue;
            }
            list(child_fd.get(), child);
            stack.push_back({std::move(child_fd), child});
        }
        spare_live_top_entries();
    }

    void set_volume(std::uint64_t volume) { volume_ = volume; }

private:
    TreePlan& plan_;
    const TreeRemovalOptions& options_;
    const bool live_rules_;
    std::set<std::uint32_t> live_tops_;  // direct entries of the top that stay whole
    std::uint64_t volume_ = 0;
};

}  // namespace

OpenFiles OpenFiles::of_all_processes() {
    OpenFiles files;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) {
        return files;
    }
    while (const dirent* process = ::readdir(proc)) {
        const std::string pid = process->d_name;
        if (pid.empty() ||
            !std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            continue;
        }
        const std::string fd_folder = "/proc/" + pid + "/fd";
        DIR* fds = ::opendir(fd_folder.c_str());
        if (fds == nullptr) {
            continue;
        }
        const int fds_fd = ::dirfd(fds);
        while (const dirent* fd = ::readdir(fds)) {
            if (fd->d_name[0] == '.') {
                continue;
            }
            struct stat st {};
            // Follows the descriptor to the open file itself.
            if (::fstatat(fds_fd, fd->d_name, &st, 0) == 0 && S_ISREG(st.st_mode)) {
                files.ids_.emplace_back(static_cast<std::uint64_t>(st.st_dev),
                                        static_cast<std::uint64_t>(st.st_ino));
            }
        }
        ::closedir(fds);
    }
    ::closedir(proc);
    std::sort(files.ids_.begin(), files.ids_.end());
    files.ids_.erase(std::unique(files.ids_.begin(), files.ids_.end()), files.ids_.end());
    return files;
}

TreePlan plan_tree_removal(const fs::path& path, const TreeRemovalOptions& options) {
    TreePlan plan;
    plan.path = path.lexically_normal();
    plan.keep_top = options.keep_top;
    TopPlace place;
    if (!split_top(path, place)) {
        plan.left.push_back({plan.path, make_error_code(RemovalError::top_is_root)});
        return plan;
    }
    UniqueFd parent(::open(place.parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (!parent.ok() || ::fstat(parent.get(), &st) != 0) {
        const std::error_code error = last_error();
        if (error != std::errc::no_such_file_or_directory) {
            plan.left.push_back({plan.path, error});
        }
        return plan;
    }
    plan.parent_stamp = stamp_of(st);
    if (::fstatat(parent.get(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        const std::error_code error = last_error();
        if (error != std::errc::no_such_file_or_directory) {
            plan.left.push_back({plan.path, error});
        }
        return plan;
    }
    Planner planner(plan, options);
    planner.set_volume(static_cast<std::uint64_t>(st.st_dev));
    PlannedEntry top;
    top.name = place.name;
    top.stamp = stamp_of(st);
    PlannedKind kind = PlannedKind::left;
    if (options.keep_top && !S_ISDIR(st.st_mode)) {
        plan.left.push_back({plan.path, std::make_error_code(std::errc::not_a_directory)});
        return plan;
    }
    if (options.keep_top) {
        kind = PlannedKind::folder;
    } else if (!planner.admit(st, plan.path, kind)) {
        return plan;
    }
    top.kind = kind;
    plan.entries.push_back(std::move(top));
    if (!options.keep_top) {
        planner.count(plan.entries[0]);
    }
    if (kind != PlannedKind::folder) {
        return plan;
    }
    UniqueFd top_fd(open_folder_at(parent.get(), place.name.c_str()));
    if (!top_fd.ok() || ::fstat(top_fd.get(), &st) != 0 || !stamp_of(st).same_object(plan.entries[0].stamp)) {
        const std::error_code error = top_fd.ok() ? make_error_code(RemovalError::changed) : last_error();
        plan.left.push_back({plan.path, error});
        plan.entries.clear();
        plan.tally = {};
        return plan;
    }
    planner.walk(std::move(top_fd));
    return plan;
}

namespace {

class Remover {
public:
    Remover(const TreePlan& plan, const TreeRemovalOptions& options, TreeRemovalResult& result)
        : plan_(plan), options_(options), result_(result) {}

    void leave(std::uint32_t index, std::error_code error) {
        result_.left.push_back({planned_entry_path(plan_, index), error});
    }

    // Deletes a link found where something else was planned; true when it went.
    bool remove_link_in_place(int fd, const char* name, std::uint32_t index) {
        struct stat st {};
        if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode)) {
            return false;
        }
        if (::unlinkat(fd, name, 0) != 0) {
            leave(index, last_error());
            return true;
        }
        ++result_.removed.files;
        result_.removed.bytes += stamp_of(st).size;
        return true;
    }

    // A file or link of the plan; false when it stays.
    bool remove_leaf(int fd, std::uint32_t index) {
        const PlannedEntry& entry = plan_.entries[index];
        struct stat st {};
        if (::fstatat(fd, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) {
                return true;  // gone meanwhile: nothing to do, nothing removed
            }
            leave(index, last_error());
            return false;
        }
        const bool same_kind = entry.kind == PlannedKind::link ? S_ISLNK(st.st_mode) : S_ISREG(st.st_mode);
        if (!same_kind || stamp_of(st) != entry.stamp) {
            leave(index, make_error_code(RemovalError::changed));
            return false;
        }
        if (entry.kind == PlannedKind::file && options_.open_files != nullptr &&
            options_.open_files->holds(entry.stamp)) {
            leave(index, make_error_code(RemovalError::in_use));
            return false;
        }
        if (::unlinkat(fd, entry.name.c_str(), 0) != 0) {
            leave(index, last_error());
            return false;
        }
        ++result_.removed.files;
        result_.removed.bytes += entry.stamp.size;
        return true;
    }

    // Opens a planned folder; an invalid UniqueFd when it is not entered (then it was dealt with here).
    UniqueFd open_planned_folder(int parent_fd, std::uint32_t index, bool& stays) {
        const PlannedEntry& entry = plan_.entries[index];
        stays = false;
        UniqueFd fd(open_folder_at(parent_fd, entry.name.c_str()));
        if (!fd.ok()) {
            const std::error_code error = last_error();
            if (error == std::errc::no_such_file_or_directory) {
                return fd;
            }
            if (!remove_link_in_place(parent_fd, entry.name.c_str(), index)) {
                leave(index,
                      error == std::errc::not_a_directory ? make_error_code(RemovalError::changed) : error);
                stays = true;
            }
            return fd;
        }
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0 || !stamp_of(st).same_object(entry.stamp)) {
            leave(index, make_error_code(RemovalError::changed));
            stays = true;
            return UniqueFd();
        }
        return fd;
    }

    // Removes the emptied folder `index` from the folder open on `parent_fd`; false when it stays.
    bool remove_folder(int parent_fd, std::uint32_t index, bool holds_left) {
        const PlannedEntry& entry = plan_.entries[index];
        if (::unlinkat(parent_fd, entry.name.c_str(), AT_REMOVEDIR) == 0) {
            ++result_.removed.folders;
            return true;
        }
        const std::error_code error = last_error();
        if (error == std::errc::no_such_file_or_directory) {
            return true;
        }
        if (error == std::errc::not_a_directory) {
            // Swapped for a link while its entries were being deleted.
            if (remove_link_in_place(parent_fd, entry.name.c_str(), index)) {
                return true;
            }
            leave(index, make_error_code(RemovalError::changed));
            return false;
        }
        if (error == std::errc::directory_not_empty || error == std::errc::file_exists) {
            if (!holds_left) {
                leave(index, make_error_code(RemovalError::holds_new_entries));
            }
            return false;
        }
        leave(index, error);
        return false;
    }

    // Empties the folder open on `top_fd` (the plan's entry 0); true when nothing planned stayed.
    bool empty_tree(UniqueFd top_fd) {
        struct Frame {
            UniqueFd fd;
            std::uint32_t index;
            std::uint32_t next = 0;
            bool holds_left = false;
        };
        std::vector<Frame> stack;
        stack.push_back({std::move(top_fd), 0});
        bool top_holds_left = false;
        while (!stack.empty()) {
            Frame& frame = stack.back();
            const PlannedEntry& folder = plan_.entries[frame.index];
            if (frame.next < folder.children) {
                const std::uint32_t child = folder.first_child + frame.next++;
                const PlannedEntry& entry = plan_.entries[child];
                switch (entry.kind) {
                    case PlannedKind::left:
                        frame.holds_left = true;
                        break;
                    case PlannedKind::file:
                    case PlannedKind::link:
                        if (!remove_leaf(frame.fd.get(), child)) {
                            frame.holds_left = true;
                        }
                        break;
                    case PlannedKind::folder: {
                        bool stays = false;
                        UniqueFd child_fd = open_planned_folder(frame.fd.get(), child, stays);
                        if (stays) {
                            frame.holds_left = true;
                        } else if (child_fd.ok()) {
                            stack.push_back({std::move(child_fd), child});
                        }
                        break;
                    }
                }
                continue;
            }
            // Every entry of this folder was dealt with: the folder itself goes from its parent.
            const std::uint32_t done = frame.index;
            const bool holds_left = frame.holds_left;
            stack.pop_back();
            if (stack.empty()) {
                top_holds_left = holds_left;
                break;
            }
            if (!remove_folder(stack.back().fd.get(), done, holds_left)) {
                stack.back().holds_left = true;
            }
        }
        return !top_holds_left;
    }

private:
    const TreePlan& plan_;
    const TreeRemovalOptions& options_;
    TreeRemovalResult& result_;
};

}  // namespace

TreeRemovalResult remove_planned_tree(const TreePlan& plan, const TreeRemovalOptions& options) {
    TreeRemovalResult result;
    result.left = plan.left;
    if (plan.entries.empty()) {
        return result;
    }
    TopPlace place;
    split_top(plan.path, place);
    UniqueFd parent(::open(place.parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (!parent.ok() || ::fstat(parent.get(), &st) != 0) {
        result.left.push_back({plan.path, last_error()});
        return result;
    }
    if (!stamp_of(st).same_object(plan.parent_stamp)) {
        result.left.push_back({plan.path, make_error_code(RemovalError::changed)});
        return result;
    }
    Remover remover(plan, options, result);
    const PlannedEntry& top = plan.entries[0];
    if (top.kind != PlannedKind::folder) {
        remover.remove_leaf(parent.get(), 0);
        return result;
    }
    UniqueFd top_fd;
    if (plan.keep_top) {
        // The top itself is never removed, not even a link put in its place.
        top_fd = UniqueFd(open_folder_at(parent.get(), top.name.c_str()));
        if (!top_fd.ok() || ::fstat(top_fd.get(), &st) != 0 || !stamp_of(st).same_object(top.stamp)) {
            remover.leave(0, make_error_code(RemovalError::changed));
            return result;
        }
    } else {
        bool stays = false;
        top_fd = remover.open_planned_folder(parent.get(), 0, stays);
        if (!top_fd.ok()) {
            return result;
        }
    }
    const bool emptied = remover.empty_tree(std::move(top_fd));
    if (!plan.keep_top) {
        remover.remove_folder(parent.get(), 0, !emptied);
    }
    return result;
}

}  // namespace tarvenix::platform
