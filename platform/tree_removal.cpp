#include "platform/tree_removal.h"

#include <algorithm>
#include <cerrno>
#include <string>

namespace tarvenix::platform {

namespace {

class RemovalCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "tarvenix.removal"; }
    std::string message(int code) const override {
        switch (static_cast<RemovalError>(code)) {
            case RemovalError::changed:
                return "changed since the preview; left in place";
            case RemovalError::special_file:
                return "not a file, folder or link (socket, pipe or device); left in place";
            case RemovalError::other_file_system:
                return "on another file system; not entered";
            case RemovalError::other_owner:
                return "belongs to another user; left in place";
            case RemovalError::in_use:
                return "in use by another process";
            case RemovalError::holds_new_entries:
                return "holds entries that were not in the preview; left in place";
            case RemovalError::junction:
                return "a folder junction; refused instead of emptied";
            case RemovalError::top_is_root:
                return "the root of a file system; refused";
        }
        return "removal error " + std::to_string(code);
    }
};

}  // namespace

const std::error_category& removal_category() {
    static const RemovalCategory category;
    return category;
}

std::error_code make_error_code(RemovalError error) {
    return {static_cast<int>(error), removal_category()};
}

bool is_live_system_temp_entry(std::string_view name) {
    static constexpr std::string_view SOCKET_FOLDERS[] = {".X11-unix", ".ICE-unix", ".XIM-unix", ".font-unix",
                                                          ".Test-unix"};
    if (std::find(std::begin(SOCKET_FOLDERS), std::end(SOCKET_FOLDERS), name) != std::end(SOCKET_FOLDERS)) {
        return true;
    }
    // ".X{display}-lock": the lock file of a running X server, as old as its session.
    constexpr std::string_view lock_head = ".X", lock_tail = "-lock";
    if (name.size() > lock_head.size() + lock_tail.size() && name.substr(0, lock_head.size()) == lock_head &&
        name.substr(name.size() - lock_tail.size()) == lock_tail) {
        const std::string_view display =
            name.substr(lock_head.size(), name.size() - lock_head.size() - lock_tail.size());
        if (std::all_of(display.begin(), display.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return true;
        }
    }
    return name.substr(0, 16) == "systemd-private-" || name == "snap-private-tmp" || name == "lost+found";
}

FailureClass classify_failure(const std::error_code& error) {
    if (error.category() == removal_category()) {
        return error.value() == static_cast<int>(RemovalError::in_use) ? FailureClass::in_use
                                                                       : FailureClass::other;
    }
#ifdef _WIN32
    if (error.category() == std::system_category()) {
        switch (error.value()) {
            case 32:  // ERROR_SHARING_VIOLATION
            case 33:  // ERROR_LOCK_VIOLATION
                return FailureClass::in_use;
            case 5:    // ERROR_ACCESS_DENIED
            case 740:  // ERROR_ELEVATION_REQUIRED
                return FailureClass::needs_admin;
            default:
                return FailureClass::other;
        }
    }
#endif
    if (error.category() == std::generic_category() || error.category() == std::system_category()) {
        switch (error.value()) {
            case EBUSY:
            case ETXTBSY:
                return FailureClass::in_use;
            case EACCES:
            case EPERM:
                return FailureClass::needs_admin;
            default:
                break;
        }
    }
    return FailureClass::other;
}

std::filesystem::path planned_entry_path(const TreePlan& plan, std::uint32_t index) {
    std::vector<std::uint32_t> chain;
    while (index != 0 && index < plan.entries.size()) {
        chain.push_back(index);
        index = plan.entries[index].parent;
    }
    std::filesystem::path path = plan.path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        path /= std::filesystem::path(plan.entries[*it].name);
    }
    return path;
}

bool OpenFiles::holds(const EntryStamp& stamp) const {
    const std::pair<std::uint64_t, std::uint64_t> key{stamp.volume, stamp.id};
    return std::binary_search(ids_.begin(), ids_.end(), key);
}

void OpenFiles::add(const EntryStamp& stamp) {
    const std::pair<std::uint64_t, std::uint64_t> key{stamp.volume, stamp.id};
    ids_.insert(std::lower_bound(ids_.begin(), ids_.end(), key), key);
}

}  // namespace tarvenix::platform
