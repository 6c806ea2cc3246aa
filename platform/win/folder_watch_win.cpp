/*
 * Reports which paths changed beneath a set of root folders. Each root has an asynchronous change
 * request with its own event; wait sleeps on those events, turns finished buffers into a
 * FolderNews and issues the next request at once. The system keeps gathering changes on the open
 * folder handle between two requests, and overflow says that names were lost. A root whose watch
 * ends is dropped from watches_ and named in lost_roots.
 */
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "platform/folder_watch.h"
#include "platform/win/long_path.h"

namespace tarvenix::platform {

namespace {

namespace fs = std::filesystem;

constexpr DWORD NOTIFY_FILTER = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE |
                                FILE_NOTIFY_CHANGE_CREATION;
constexpr DWORD BUFFER_BYTES = 64 * 1024;  // the most a network share accepts

std::error_code last_error() {
    return std::error_code(static_cast<int>(::GetLastError()), std::system_category());
}

// One root's subtree: the folder opened for listing, an overlapped ReadDirectoryChangesW always pending.
struct RootWatch {
    fs::path root;
    HANDLE folder = INVALID_HANDLE_VALUE;
    HANDLE event = nullptr;
    // The system writes to this and to buffer while a request is pending, so a RootWatch must stay
    // at one address; watches_ therefore holds pointers.
    OVERLAPPED overlapped{};
    // DWORD elements give the alignment ReadDirectoryChangesW demands; 65536 / 4 makes 16384 of
    // them.
    std::vector<DWORD> buffer = std::vector<DWORD>(BUFFER_BYTES / sizeof(DWORD));
    bool pending = false;

    ~RootWatch() {
        // Cancelling only asks for an end. Waiting for the result keeps the system from writing
        // into memory that is already freed.
        if (pending) {
            ::CancelIoEx(folder, &overlapped);
            DWORD ignored = 0;
            ::GetOverlappedResult(folder, &overlapped, &ignored, TRUE);
        }
        if (folder != INVALID_HANDLE_VALUE) {
            ::CloseHandle(folder);
        }
        if (event != nullptr) {
            ::CloseHandle(event);
        }
    }

    bool issue(std::error_code& error) {
        ::ResetEvent(event);
        overlapped = OVERLAPPED{};
        overlapped.hEvent = event;
        // The subtree is watched by the system; junctions and links below the root are not entered by it.
        if (!::ReadDirectoryChangesW(folder, buffer.data(), BUFFER_BYTES, TRUE, NOTIFY_FILTER, nullptr,
                                     &overlapped, nullptr)) {
            error = last_error();
            pending = false;
            return false;
        }
        pending = true;
        error.clear();
        return true;
    }
};

class DirectoryChangesWatch : public FolderWatch {
public:
    // The root joins watches_ only once its first request is running; on an earlier failure the
    // local RootWatch closes whatever was opened.
    bool add_root(const fs::path& root, std::error_code& error) override {
        auto watch = std::make_unique<RootWatch>();
        watch->root = root;
        const std::wstring path = long_path(root);
        watch->folder = ::CreateFileW(
            path.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
        if (watch->folder == INVALID_HANDLE_VALUE) {
            error = last_error();
            return false;
        }
        // Manual reset: the wait that wakes leaves the event signalled, so collect can still see
        // which roots finished. issue resets it.
        watch->event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (watch->event == nullptr) {
            error = last_error();
            return false;
        }
        if (!watch->issue(error)) {
            return false;
        }
        watches_.push_back(std::move(watch));
        return true;
    }

    FolderNews wait(std::chrono::milliseconds timeout) override {
        FolderNews news;
        // Sleeping keeps a caller's loop at its usual pace while there is nothing to watch.
        if (watches_.empty()) {
            ::Sleep(static_cast<DWORD>(timeout.count()));
            return news;
        }
        std::vector<HANDLE> events;
        for (const auto& watch : watches_) {
            events.push_back(watch->event);
        }
        const DWORD woke = ::WaitForMultipleObjects(static_cast<DWORD>(events.size()), events.data(), FALSE,
                                                    static_cast<DWORD>(timeout.count()));
        if (woke == WAIT_TIMEOUT || woke == WAIT_FAILED) {
            return news;
        }
        // Shared by all roots of this wait, so three writes to one file give one path.
        std::set<fs::path> told;
        for (auto it = watches_.begin(); it != watches_.end();) {
            if (!collect(**it, news, told)) {
                news.lost_roots.push_back((*it)->root);
                it = watches_.erase(it);
            } else {
                ++it;
            }
        }
        return news;
    }

private:
    // Reads what one root's finished request holds and issues the next; false when its watch ended.
    static bool collect(RootWatch& watch, FolderNews& news, std::set<fs::path>& told) {
        if (::WaitForSingleObject(watch.event, 0) != WAIT_OBJECT_0) {
            return true;
        }
        DWORD bytes = 0;
        // Cleared before the result is read, as the request is over and the destructor has nothing
        // to cancel.
        watch.pending = false;
        if (!::GetOverlappedResult(watch.folder, &watch.overlapped, &bytes, FALSE)) {
            const DWORD failure = ::GetLastError();
            if (failure != ERROR_NOTIFY_ENUM_DIR) {
                return false;  // the root was removed, or its volume went away
            }
            news.overflow = true;
        } else if (bytes == 0) {
            news.overflow = true;  // more changes than the buffer held
        } else {
            const auto* bytes_at = reinterpret_cast<const unsigned char*>(watch.buffer.data());
            for (DWORD offset = 0;;) {
                const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(bytes_at + offset);
                // The length is in bytes and the name has no terminating zero: 10 bytes are 5
                // characters.
                const std::wstring name(info->FileName, info->FileNameLength / sizeof(WCHAR));
                const fs::path path = watch.root / fs::path(name);
                if (told.insert(path).second) {
                    news.paths.push_back(path);
                }
                if (info->NextEntryOffset == 0) {
                    break;
                }
                // Offsets count from the current record, not from the buffer's start: 32 and then
                // 28 lead to byte 60.
                offset += info->NextEntryOffset;
            }
        }
        // Issued only after the records are read, because the new request fills the same buffer.
        // If it fails the root is lost, but the paths already gathered stay in the news.
        std::error_code error;
        return watch.issue(error);
    }

    std::vector<std::unique_ptr<RootWatch>> watches_;
};

}  // namespace

std::unique_ptr<FolderWatch> make_folder_watch() {
    return std::make_unique<DirectoryChangesWatch>();
}

}  // namespace tarvenix::platform
