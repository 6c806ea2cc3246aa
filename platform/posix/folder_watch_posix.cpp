/*
 * Watches folder trees with inotify and reports the changed paths in batches. inotify covers a
 * single folder per watch, so add_root walks the tree and adds one for each real folder, and
 * folders_ maps the watch numbers back to paths. wait sleeps in poll, drains the queue and passes
 * each event to take, which also adds or removes watches as folders come and go. When events were
 * lost or a new folder could not be watched, overflow is set and the caller has to list the tree
 * again.
 */
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "platform/dir_lister.h"
#include "platform/folder_watch.h"

namespace tarvenix::platform {

namespace {

namespace fs = std::filesystem;

// What a folder's watch reports. IN_MODIFY starts the reader's settling wait at a download's first
// write; IN_CLOSE_WRITE and IN_MOVED_TO end it.
constexpr std::uint32_t WATCH_MASK = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_MOVED_FROM |
                                     IN_MOVED_TO | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                                     IN_EXCL_UNLINK;

// Compares whole path components, not characters: /a/b/c and /a/b itself lie within /a/b, but
// /a/bc does not, because its second name differs.
bool lies_within(const fs::path& path, const fs::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (p == path.end() || *p != *f) {
            return false;
        }
    }
    return true;
}

class InotifyWatch : public FolderWatch {
public:
    ~InotifyWatch() override {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    bool add_root(const fs::path& root, std::error_code& error) override {
        if (fd_ < 0) {
            fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            if (fd_ < 0) {
                error = std::error_code(errno, std::generic_category());
                return false;
            }
        }
        // The root itself is watched as given (callers resolve it); below it no link is followed.
        if (!add_tree(root, 0, error)) {
            // A failure halfway leaves watches on part of the tree; they are taken back so that no
            // events come for a root that was not accepted.
            remove_below(root);
            return false;
        }
        roots_.insert(root);
        error.clear();
        return true;
    }

    // Returns empty news on a time-out and also, without waiting, before a first add_root.
    // Otherwise it reads until the queue is empty, so one call can carry many changes.
    FolderNews wait(std::chrono::milliseconds timeout) override {
        FolderNews news;
        if (fd_ < 0) {
            return news;
        }
        pollfd ready{fd_, POLLIN, 0};
        int polled;
        do {
            polled = ::poll(&ready, 1, static_cast<int>(timeout.count()));
        } while (polled < 0 && errno == EINTR);
        if (polled <= 0) {
            return news;
        }
        // Lives for one call: a file written fifty times in one batch is told once, and told again
        // in the next batch if it changes again.
        std::set<fs::path> told;
        // The events are read in place through a cast pointer, so the buffer needs their
        // alignment.
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t got = ::read(fd_, buffer, sizeof buffer);
            if (got <= 0) {
                break;  // EAGAIN: everything queued has been read
            }
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // Events vary in size: the fixed part is followed by len bytes of name, padding
                // included.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                take(*event, news, told);
            }
        }
        return news;
    }

private:
    // Watches `folder` and the real folders below it. The first watch follows a link given as the root;
    // the others never do.
    bool add_tree(const fs::path& folder, std::uint32_t extra, std::error_code& error) {
        // The watch is set before the listing. A subfolder made in between then appears in the
        // listing, as an event or in both; the other way round it could be missed.
        const int wd = ::inotify_add_watch(fd_, folder.c_str(), WATCH_MASK | extra);
        if (wd < 0) {
            error = std::error_code(errno, std::generic_category());
            return false;
        }
        // inotify gives the same number again for a folder already watched, so a folder seen twice
        // keeps one entry with the latest path.
        folders_[wd] = folder;
        DirectoryLister lister;
        if (!lister.open(folder, error)) {
            // Gone again already (its removal is told), or unreadable: nothing below it to watch.
            error.clear();
            return true;
        }
        std::basic_string_view<char> name;
        EntryKind kind;
        std::vector<fs::path> children;
        while (lister.next(name, kind, error)) {
            if (kind == EntryKind::directory) {
                children.push_back(folder / fs::path(std::string(name)));
            }
        }
        // The children were gathered first so that the lister can be closed before descending;
        // otherwise each level of a deep tree would hold one more folder open.
        lister.close();
        error.clear();
        for (const fs::path& child : children) {
            if (!add_tree(child, IN_DONT_FOLLOW, error)) {
                // A child that vanished meanwhile is no failure; a refused watch (the user's limit) is.
                if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory) {
                    error.clear();
                    continue;
                }
                return false;
            }
        }
        return true;
    }

    // Drops the folder's own entry as well as those below it. The IN_IGNORED events that the
    // removals cause find no entry later and are passed over in take.
    void remove_below(const fs::path& folder) {
        for (auto it = folders_.begin(); it != folders_.end();) {
            if (lies_within(it->second, folder)) {
                ::inotify_rm_watch(fd_, it->first);
                it = folders_.erase(it);
            } else {
                ++it;
            }
        }
    }

    static void tell(const fs::path& path, FolderNews& news, std::set<fs::path>& told) {
        if (told.insert(path).second) {
            news.paths.push_back(path);
        }
    }

    void take(const inotify_event& event, FolderNews& news, std::set<fs::path>& told) {
        // Has to come before the lookup: an overflow event carries watch number -1, which belongs
        // to no folder.
        if ((event.mask & IN_Q_OVERFLOW) != 0) {
            news.overflow = true;
            return;
        }
        const auto found = folders_.find(event.wd);
        if (found == folders_.end()) {
            return;  // a watch removed a moment ago
        }
        // A copy, because remove_below may erase the map entry that found points to.
        const fs::path folder = found->second;
        const bool root = roots_.count(folder) != 0;
        if ((event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) != 0) {
            // A root that goes away has no watched parent to report it, so it is told as lost. For
            // a folder below a root, the parent's own event tells the change, and the entry goes
            // only with IN_IGNORED, the last event of a watch.
            if (root) {
                remove_below(folder);
                roots_.erase(folder);
                news.lost_roots.push_back(folder);
            } else if ((event.mask & IN_IGNORED) != 0) {
                folders_.erase(event.wd);
            }
            return;
        }
        // Without a name the event concerns the watched folder itself, such as a change of its
        // attributes.
        if (event.len == 0) {
            return;
        }
        const fs::path path = folder / fs::path(std::string(event.name));
        if ((event.mask & IN_ISDIR) != 0) {
            if ((event.mask & IN_MOVED_FROM) != 0) {
                // The watches would follow the moved folder and keep reporting its old path. If it
                // moved within the tree, IN_MOVED_TO sets them up again under the new name.
                remove_below(path);
            } else if ((event.mask & (IN_CREATE | IN_MOVED_TO)) != 0) {
                std::error_code error;
                if (!add_tree(path, IN_DONT_FOLLOW, error) && error != std::errc::no_such_file_or_directory &&
                    error != std::errc::not_a_directory) {
                    news.overflow = true;  // a folder left unwatched: only a listing is sure
                }
            }
        }
        tell(path, news, told);
    }

    int fd_ = -1;
    std::map<int, fs::path> folders_;
    std::set<fs::path> roots_;
};

}  // namespace

std::unique_ptr<FolderWatch> make_folder_watch() {
    return std::make_unique<InotifyWatch>();
}

}  // namespace tarvenix::platform
