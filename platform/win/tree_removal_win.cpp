#include <windows.h>

#include <string>
#include <vector>

#include "platform/tree_removal.h"
#include "platform/win/long_path.h"
#include "platform/win/unique_handle.h"

namespace tarvenix::platform {

namespace fs = std::filesystem;

namespace {

// The failure just reported by the system. A sharing or lock violation means another process holds the
// entry open without letting it be deleted: it is reported as the removal's own "in use", whose text is
// the same wherever the removal runs.
std::error_code last_error() {
    const DWORD code = ::GetLastError();
    if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION) {
        return make_error_code(RemovalError::in_use);
    }
    return {static_cast<int>(code), std::system_category()};
}

bool is_missing(const std::error_code& error) {
    return error.category() == std::system_category() &&
           (error.value() == ERROR_FILE_NOT_FOUND || error.value() == ERROR_PATH_NOT_FOUND);
}

// The entry itself, never what a reparse point leads to.
UniqueHandle open_itself(const std::wstring& path, DWORD access, DWORD share) {
    return UniqueHandle(::CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// A folder whose entries are being deleted is held so that it cannot be renamed or replaced meanwhile.
constexpr DWORD SHARE_HELD_FOLDER = FILE_SHARE_READ | FILE_SHARE_WRITE;

struct Examined {
    EntryStamp stamp;
    DWORD attributes = 0;
    DWORD reparse_tag = 0;
};

bool examine(HANDLE handle, Examined& examined) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) {
        return false;
    }
    examined.attributes = info.dwFileAttributes;
    examined.stamp.volume = info.dwVolumeSerialNumber;
    examined.stamp.id = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    const bool folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    examined.stamp.size =
        folder ? 0 : (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    examined.stamp.modified =
        static_cast<std::int64_t>((static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                  info.ftLastWriteTime.dwLowDateTime);
    examined.reparse_tag = 0;
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        FILE_ATTRIBUTE_TAG_INFO tag{};
        if (::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof(tag))) {
            examined.reparse_tag = tag.ReparseTag;
        }
    }
    return true;
}

PlannedKind kind_of(const Examined& examined) {
    if ((examined.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return PlannedKind::link;
    }
    return (examined.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PlannedKind::folder : PlannedKind::file;
}

std::wstring child_path(const std::wstring& folder, const std::wstring& name) {
    std::wstring path = folder;
    if (!path.empty() && path.back() != L'\\') {
        path.push_back(L'\\');
    }
    path += name;
    return path;
}

// Deletes the entry open on `handle` (opened with DELETE) by handle.
bool delete_by_handle(HANDLE handle, std::error_code& error) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    if (!::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof(disposition))) {
        error = last_error();
        return false;
    }
    return true;
}

class Planner {
public:
    explicit Planner(TreePlan& plan) : plan_(plan) {}

    void count(const PlannedEntry& entry) {
        if (entry.kind == PlannedKind::folder) {
            ++plan_.tally.folders;
        } else if (entry.kind != PlannedKind::left) {
            ++plan_.tally.files;
            plan_.tally.bytes += entry.stamp.size;
        }
    }

    void list(const std::wstring& folder_path, std::uint32_t index) {
        WIN32_FIND_DATAW found{};
        const std::wstring pattern = child_path(folder_path, L"*");
        HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                         nullptr, FIND_FIRST_EX_LARGE_FETCH);
        const auto first = static_cast<std::uint32_t>(plan_.entries.size());
        if (find == INVALID_HANDLE_VALUE) {
            if (::GetLastError() != ERROR_FILE_NOT_FOUND) {
                plan_.left.push_back({planned_entry_path(plan_, index), last_error()});
            }
        } else {
            do {
                const std::wstring name = found.cFileName;
                if (name == L"." || name == L"..") {
                    continue;
                }
                PlannedEntry planned;
                planned.name = name;
                planned.parent = index;
                UniqueHandle entry =
                    open_itself(child_path(folder_path, name), FILE_READ_ATTRIBUTES, SHARE_ALL);
                Examined examined;
                if (!entry.ok() || !examine(entry.get(), examined)) {
                    const std::error_code error = last_error();
                    if (is_missing(error)) {
                        continue;
                    }
                    plan_.left.push_back({planned_entry_path(plan_, index) / name, error});
                    planned.kind = PlannedKind::left;
                } else {
                    planned.stamp = examined.stamp;
                    planned.kind = kind_of(examined);
                }
                count(planned);
                plan_.entries.push_back(std::move(planned));
            } while (::FindNextFileW(find, &found));
            const DWORD ended = ::GetLastError();
            ::FindClose(find);
            if (ended != ERROR_NO_MORE_FILES) {
                plan_.left.push_back({planned_entry_path(plan_, index),
                                      std::error_code(static_cast<int>(ended), std::system_category())});
            }
        }
        plan_.entries[index].first_child = first;
        plan_.entries[index].children = static_cast<std::uint32_t>(plan_.entries.size()) - first;
    }

    void walk(UniqueHandle top, const std::wstring& top_path) {
        struct Frame {
            UniqueHandle held;
            std::wstring path;
            std::uint32_t index;
            std::uint32_t next = 0;
        };
        std::vector<Frame> stack;
        list(top_path, 0);
        stack.push_back({std::move(top), top_path, 0});
        while (!stack.empty()) {
            Frame& frame = stack.back();
            const PlannedEntry& folder = plan_.entries[frame.index];
            if (frame.next >= folder.children) {
                stack.pop_back();
                continue;
            }
            const std::uint32_t child = folder.first_child + frame.next++;
            if (plan_.entries[child].kind != PlannedKind::folder) {
                continue;
            }
            const std::wstring path = child_path(frame.path, plan_.entries[child].name);
            UniqueHandle held =
                open_itself(path, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, SHARE_HELD_FOLDER);
            Examined examined;
            if (!held.ok() || !examine(held.get(), examined) || kind_of(examined) != PlannedKind::folder ||
                !examined.stamp.same_object(plan_.entries[child].stamp)) {
                const std::error_code error =
                    held.ok() ? make_error_code(RemovalError::changed) : last_error();
                plan_.left.push_back({planned_entry_path(plan_, child), error});
                plan_.entries[child].kind = PlannedKind::left;
                --plan_.tally.folders;
                continue;
            }
            list(path, child);
            stack.push_back({std::move(held), path, child});
        }
    }

private:
    TreePlan& plan_;
};

}  // namespace

OpenFiles OpenFiles::of_all_processes() {
    return {};
}

TreePlan plan_tree_removal(const fs::path& path, const TreeRemovalOptions& options) {
    TreePlan plan;
    plan.path = path.lexically_normal();
    plan.keep_top = options.keep_top;
    fs::path normal = plan.path;
    if (!normal.has_filename() && normal.has_relative_path()) {
        normal = normal.parent_path();
    }
    if (!normal.has_relative_path()) {
        plan.left.push_back({plan.path, make_error_code(RemovalError::top_is_root)});
        return plan;
    }
    const std::wstring parent_path = long_path(normal.parent_path());
    const std::wstring top_path = long_path(normal);
    UniqueHandle parent = open_itself(parent_path, FILE_READ_ATTRIBUTES, SHARE_ALL);
    Examined examined;
    if (!parent.ok() || !examine(parent.get(), examined)) {
        const std::error_code error = last_error();
        if (!is_missing(error)) {
            plan.left.push_back({plan.path, error});
        }
        return plan;
    }
    plan.parent_stamp = examined.stamp;
    UniqueHandle top = open_itself(top_path, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, SHARE_HELD_FOLDER);
    if (!top.ok()) {
        // Not a folder that can be held: a file or a link, examined with every sharing allowed.
        top = open_itself(top_path, FILE_READ_ATTRIBUTES, SHARE_ALL);
    }
    if (!top.ok() || !examine(top.get(), examined)) {
        const std::error_code error = last_error();
        if (!is_missing(error)) {
            plan.left.push_back({plan.path, error});
        }
        return plan;
    }
    if (examined.reparse_tag == IO_REPARSE_TAG_MOUNT_POINT) {
        plan.left.push_back({plan.path, make_error_code(RemovalError::junction)});
        return plan;
    }
    PlannedEntry entry;
    entry.name = normal.filename().native();
    entry.stamp = examined.stamp;
    entry.kind = kind_of(examined);
    if (options.keep_top && entry.kind != PlannedKind::folder) {
        plan.left.push_back({plan.path, std::make_error_code(std::errc::not_a_directory)});
        return plan;
    }
    plan.entries.push_back(std::move(entry));
    Planner planner(plan);
    if (!options.keep_top) {
        planner.count(plan.entries[0]);
    }
    if (plan.entries[0].kind == PlannedKind::folder) {
        planner.walk(std::move(top), top_path);
    }
    return plan;
}

namespace {

class Remover {
public:
    Remover(const TreePlan& plan, TreeRemovalResult& result) : plan_(plan), result_(result) {}

    void leave(std::uint32_t index, std::error_code error) {
        result_.left.push_back({planned_entry_path(plan_, index), error});
    }

    enum class Opened { yes, missing, left };

    // Opens the entry at `path` itself (with `access` and the right to read its attributes) and reads what
    // it is. An entry already gone is `missing`; any other failure leaves it in the result.
    Opened open_entry(const std::wstring& path, std::uint32_t index, DWORD access, DWORD share,
                      UniqueHandle& handle, Examined& examined) {
        handle = open_itself(path, access | FILE_READ_ATTRIBUTES, share);
        if (handle.ok() && examine(handle.get(), examined)) {
            return Opened::yes;
        }
        const std::error_code error = last_error();
        if (is_missing(error)) {
            return Opened::missing;
        }
        leave(index, error);
        return Opened::left;
    }

    // Deletes the entry at `path` when it is as planned (a file, or a link), or when it is a link or
    // junction standing where the plan saw a folder. False when it stays.
    bool remove_leaf(const std::wstring& path, std::uint32_t index, bool link_in_folder_place = false) {
        const PlannedEntry& entry = plan_.entries[index];
        UniqueHandle handle;
        Examined examined;
        if (const Opened opened = open_entry(path, index, DELETE, SHARE_ALL, handle, examined);
            opened != Opened::yes) {
            return opened == Opened::missing;
        }
        const bool as_planned = link_in_folder_place
                                    ? kind_of(examined) == PlannedKind::link
                                    : kind_of(examined) == entry.kind && examined.stamp == entry.stamp;
        if (!as_planned) {
            leave(index, make_error_code(RemovalError::changed));
            return false;
        }
        std::error_code error;
        if (!delete_by_handle(handle.get(), error)) {
            leave(index, error);
            return false;
        }
        ++result_.removed.files;
        result_.removed.bytes += examined.stamp.size;
        return true;
    }

    // Holds a planned folder for listing and deleting; a closed handle when it is not entered.
    UniqueHandle hold_folder(const std::wstring& path, std::uint32_t index, bool& stays) {
        stays = false;
        UniqueHandle held;
        Examined examined;
        if (const Opened opened =
                open_entry(path, index, FILE_LIST_DIRECTORY, SHARE_HELD_FOLDER, held, examined);
            opened != Opened::yes) {
            stays = opened == Opened::left;
            return UniqueHandle();
        }
        if (kind_of(examined) == PlannedKind::link) {
            held.reset();
            stays = !remove_leaf(path, index, true);
            return UniqueHandle();
        }
        if (kind_of(examined) != PlannedKind::folder ||
            !examined.stamp.same_object(plan_.entries[index].stamp)) {
            leave(index, make_error_code(RemovalError::changed));
            stays = true;
            return UniqueHandle();
        }
        return held;
    }

    bool remove_folder(const std::wstring& path, std::uint32_t index, bool holds_left) {
        UniqueHandle handle;
        Examined examined;
        if (const Opened opened = open_entry(path, index, DELETE, SHARE_ALL, handle, examined);
            opened != Opened::yes) {
            return opened == Opened::missing;
        }
        if (kind_of(examined) == PlannedKind::link) {
            handle.reset();
            return remove_leaf(path, index, true);
        }
        if (!examined.stamp.same_object(plan_.entries[index].stamp)) {
            leave(index, make_error_code(RemovalError::changed));
            return false;
        }
        std::error_code error;
        if (!delete_by_handle(handle.get(), error)) {
            if (error.value() == ERROR_DIR_NOT_EMPTY) {
                if (!holds_left) {
                    leave(index, make_error_code(RemovalError::holds_new_entries));
                }
            } else {
                leave(index, error);
            }
            return false;
        }
        ++result_.removed.folders;
        return true;
    }

    bool empty_tree(UniqueHandle top, const std::wstring& top_path) {
        struct Frame {
            UniqueHandle held;
            std::wstring path;
            std::uint32_t index;
            std::uint32_t next = 0;
            bool holds_left = false;
        };
        std::vector<Frame> stack;
        stack.push_back({std::move(top), top_path, 0});
        bool top_holds_left = false;
        while (!stack.empty()) {
            Frame& frame = stack.back();
            const PlannedEntry& folder = plan_.entries[frame.index];
            if (frame.next < folder.children) {
                const std::uint32_t child = folder.first_child + frame.next++;
                const PlannedEntry& entry = plan_.entries[child];
                const std::wstring path = child_path(frame.path, entry.name);
                switch (entry.kind) {
                    case PlannedKind::left:
                        frame.holds_left = true;
                        break;
                    case PlannedKind::file:
                    case PlannedKind::link:
                        if (!remove_leaf(path, child)) {
                            frame.holds_left = true;
                        }
                        break;
                    case PlannedKind::folder: {
                        bool stays = false;
                        UniqueHandle held = hold_folder(path, child, stays);
                        if (stays) {
                            frame.holds_left = true;
                        } else if (held.ok()) {
                            stack.push_back({std::move(held), path, child});
                        }
                        break;
                    }
                }
                continue;
            }
            const std::uint32_t done = frame.index;
            const bool holds_left = frame.holds_left;
            const std::wstring done_path = frame.path;
            stack.pop_back();
            if (stack.empty()) {
                top_holds_left = holds_left;
                break;
            }
            if (!remove_folder(done_path, done, holds_left)) {
                stack.back().holds_left = true;
            }
        }
        return !top_holds_left;
    }

private:
    const TreePlan& plan_;
    TreeRemovalResult& result_;
};

}  // namespace

TreeRemovalResult remove_planned_tree(const TreePlan& plan, const TreeRemovalOptions&) {
    TreeRemovalResult result;
    result.left = plan.left;
    if (plan.entries.empty()) {
        return result;
    }
    fs::path normal = plan.path;
    if (!normal.has_filename() && normal.has_relative_path()) {
        normal = normal.parent_path();
    }
    const std::wstring parent_path = long_path(normal.parent_path());
    const std::wstring top_path = long_path(normal);
    // The parent is held too, so the top cannot be moved away while it is emptied.
    UniqueHandle parent =
        open_itself(parent_path, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, SHARE_HELD_FOLDER);
    Examined examined;
    if (!parent.ok() || !examine(parent.get(), examined)) {
        result.left.push_back({plan.path, last_error()});
        return result;
    }
    if (!examined.stamp.same_object(plan.parent_stamp)) {
        result.left.push_back({plan.path, make_error_code(RemovalError::changed)});
        return result;
    }
    Remover remover(plan, result);
    const PlannedEntry& top = plan.entries[0];
    if (top.kind != PlannedKind::folder) {
        remover.remove_leaf(top_path, 0);
        return result;
    }
    UniqueHandle held;
    if (plan.keep_top) {
        held = open_itself(top_path, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, SHARE_HELD_FOLDER);
        if (!held.ok() || !examine(held.get(), examined) || kind_of(examined) != PlannedKind::folder ||
            !examined.stamp.same_object(top.stamp)) {
            remover.leave(0, make_error_code(RemovalError::changed));
            return result;
        }
    } else {
        bool stays = false;
        held = remover.hold_folder(top_path, 0, stays);
        if (!held.ok()) {
            return result;
        }
    }
    const bool emptied = remover.empty_tree(std::move(held), top_path);
    if (!plan.keep_top) {
        remover.remove_folder(top_path, 0, !emptied);
    }
    return result;
}

}  // namespace tarvenix::platform
