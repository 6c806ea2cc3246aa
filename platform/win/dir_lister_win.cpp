/*
 * Lists a folder's entries one at a time through the Windows find calls. open starts a search, and
 * next gives one entry per call until it returns false, when error tells a failure from the normal
 * end. The call that starts a search also delivers its first entry, so State holds that entry for
 * the first next. A lister can be used again: open closes an earlier search first, and the
 * destructor closes the last one.
 */
#include <windows.h>

#include <string>

#include "platform/dir_lister.h"
#include "platform/win/long_path.h"

namespace tarvenix::platform {

struct DirectoryLister::State {
    HANDLE find = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW data{};
    bool first_pending = false;  // FindFirstFileExW already holds the first entry
    std::wstring folder;         // with a trailing separator, to reach the targets of links
    // Holds the search pattern and later the paths of links; reusing one string saves an
    // allocation for each link.
    std::wstring scratch;
};

namespace {

std::error_code last_error() {
    return std::error_code(static_cast<int>(::GetLastError()), std::system_category());
}

bool is_dot_or_dot_dot(const wchar_t* name) {
    // Each test runs only if the one before it matched, so a short name is not read past its end.
    // A name such as "..a" is an ordinary entry.
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

// Symbolic links and junctions are the reparse points that stand for another path; other tags
// (cloud placeholders, deduplicated files) are ordinary files and folders to the walk.
bool is_link(const WIN32_FIND_DATAW& data) {
    // dwReserved0 holds a reparse tag only when the reparse attribute is set, so the attribute is
    // tested first.
    return (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
           (data.dwReserved0 == IO_REPARSE_TAG_SYMLINK || data.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT);
}

// Opening the link follows it to the end; a broken link cannot be opened and is not a folder.
EntryKind link_kind(const std::wstring& path) {
    // Without FILE_FLAG_BACKUP_SEMANTICS a folder cannot be opened, and a link to one would come
    // out as other.
    HANDLE handle = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return EntryKind::other;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool folder = ::GetFileInformationByHandle(handle, &info) &&
                        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    ::CloseHandle(handle);
    return folder ? EntryKind::link_to_directory : EntryKind::other;
}

}  // namespace

DirectoryLister::DirectoryLister() : state_(std::make_unique<State>()) {}

DirectoryLister::~DirectoryLister() {
    close();
}

bool DirectoryLister::open(const std::filesystem::path& folder, std::error_code& error) {
    close();
    State& state = *state_;
    state.folder = long_path(folder);
    // Besides having nothing to search, an empty string would make the call to back() below
    // undefined.
    if (state.folder.empty()) {
        error = std::error_code(ERROR_PATH_NOT_FOUND, std::system_category());
        return false;
    }
    const wchar_t last = state.folder.back();
    // Nothing is added after a colon, because "C:" is the drive's current folder while "C:\" is
    // its root.
    if (last != L'\\' && last != L'/' && last != L':') {
        state.folder.push_back(L'\\');
    }
    state.scratch.assign(state.folder).append(L"*");
    state.find = ::FindFirstFileExW(state.scratch.c_str(), FindExInfoBasic, &state.data,
                                    FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (state.find == INVALID_HANDLE_VALUE) {
        // open succeeds here with find still invalid, which makes next report the end at once.
        if (::GetLastError() == ERROR_FILE_NOT_FOUND) {
            error.clear();  // a drive's empty root has not even "." and ".."
            return true;
        }
        error = last_error();
        return false;
    }
    state.first_pending = true;
    error.clear();
    return true;
}

bool DirectoryLister::open(const FolderHandle& folder, std::error_code& error) {
    return open(std::filesystem::path(folder.prefix()), error);
}

bool DirectoryLister::next(std::basic_string_view<char_type>& name, EntryKind& kind, std::error_code& error) {
    error.clear();
    State& state = *state_;
    for (;;) {
        // The entry from open has to be served before FindNextFileW overwrites data, or the first
        // entry would be lost.
        if (state.first_pending) {
            state.first_pending = false;
        } else if (state.find == INVALID_HANDLE_VALUE) {
            return false;
        } else if (!::FindNextFileW(state.find, &state.data)) {
            if (::GetLastError() != ERROR_NO_MORE_FILES) {
                error = last_error();
            }
            return false;
        }
        if (is_dot_or_dot_dot(state.data.cFileName)) {
            continue;
        }
        // The view points into state.data, so the name is good only until the following call of
        // next; a caller that needs it longer must copy it.
        name = std::basic_string_view<char_type>(state.data.cFileName);
        if (is_link(state.data)) {
            state.scratch.assign(state.folder).append(name);
            kind = link_kind(state.scratch);
        } else if ((state.data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            kind = EntryKind::directory;
        } else {
            kind = EntryKind::other;
        }
        return true;
    }
}

void DirectoryLister::close() {
    if (state_->find != INVALID_HANDLE_VALUE) {
        ::FindClose(state_->find);
        // Resetting the handle lets close run again without closing it twice, as happens when the
        // destructor follows an explicit close.
        state_->find = INVALID_HANDLE_VALUE;
    }
    state_->first_pending = false;
}

}  // namespace tarvenix::platform
