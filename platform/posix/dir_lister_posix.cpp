/*
 * Walks one folder through a readdir stream and hands out its entries one at a time, each with a
 * kind. A caller opens by path or by folder handle, then calls next until it returns false; the
 * error code then tells a failed read from the plain end of the folder. The stream sits in State
 * between calls, and opening again or destroying the lister closes it.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dir_lister.h"

namespace tarvenix::platform {

struct DirectoryLister::State {
    DIR* dir = nullptr;
};

namespace {

// Each test stops at the first mismatch, so nothing past the terminator is read: ".git" fails at
// name[1], "..." at name[2].
bool is_dot_or_dot_dot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// A link is a link to a folder when its target, followed to the end, is one; a broken link is not.
EntryKind link_kind(int folder_fd, const char* name) {
    struct stat target {};
    // Flags of 0 make fstatat follow the link; a dangling link or a loop fails here and ends up as
    // other.
    if (::fstatat(folder_fd, name, &target, 0) == 0 && S_ISDIR(target.st_mode)) {
        return EntryKind::link_to_directory;
    }
    return EntryKind::other;
}

}  // namespace

DirectoryLister::DirectoryLister() : state_(std::make_unique<State>()) {}

DirectoryLister::~DirectoryLister() {
    close();
}

bool DirectoryLister::open(const std::filesystem::path& folder, std::error_code& error) {
    close();
    state_->dir = ::opendir(folder.c_str());
    if (state_->dir == nullptr) {
        error = std::error_code(errno, std::generic_category());
        return false;
    }
    error.clear();
    return true;
}

bool DirectoryLister::open(const FolderHandle& folder, std::error_code& error) {
    close();
    // A description of its own, so the handle's position is not shared with the lister.
    int fd;
    do {
        fd = ::openat(folder.descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = std::error_code(errno, std::generic_category());
        return false;
    }
    // On success the stream owns fd and closedir will close it; on failure fd still belongs to
    // this function.
    state_->dir = ::fdopendir(fd);
    if (state_->dir == nullptr) {
        // errno is read before the descriptor is closed, since that call may overwrite it.
        error = std::error_code(errno, std::generic_category());
        ::close(fd);
        return false;
    }
    error.clear();
    return true;
}

bool DirectoryLister::next(std::basic_string_view<char_type>& name, EntryKind& kind, std::error_code& error) {
    error.clear();
    if (state_->dir == nullptr) {
        return false;
    }
    for (;;) {
        // readdir returns null both at the end and on failure, and sets errno only for a failure,
        // so a stale value must be cleared first.
        errno = 0;
        const dirent* entry = ::readdir(state_->dir);
        if (entry == nullptr) {
            if (errno != 0) {
                error = std::error_code(errno, std::generic_category());
            }
            return false;
        }
        if (is_dot_or_dot_dot(entry->d_name)) {
            continue;
        }
        // The view points into memory owned by the stream: it holds only until the following call
        // of next or close, so a caller copies what it keeps.
        name = std::basic_string_view<char_type>(entry->d_name, std::strlen(entry->d_name));
        switch (entry->d_type) {
            case DT_DIR:
                kind = EntryKind::directory;
                return true;
            case DT_LNK:
                kind = link_kind(::dirfd(state_->dir), entry->d_name);
                return true;
            case DT_UNKNOWN:
                break;  // some file systems leave the type out; ask for it below
            default:
                kind = EntryKind::other;
                return true;
        }
        struct stat info {};
        // Looks at the entry itself, not its target; otherwise a link to a folder would come out
        // as a plain directory.
        if (::fstatat(::dirfd(state_->dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            kind = EntryKind::other;  // vanished or unreadable: the read test will say why
        } else if (S_ISLNK(info.st_mode)) {
            kind = link_kind(::dirfd(state_->dir), entry->d_name);
        } else {
            kind = S_ISDIR(info.st_mode) ? EntryKind::directory : EntryKind::other;
        }
        return true;
    }
}

void DirectoryLister::close() {
    if (state_->dir != nullptr) {
        ::closedir(state_->dir);
        state_->dir = nullptr;
    }
}

}  // namespace tarvenix::platform
