#pragma once

#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

#include "platform/folder_handle.h"

namespace tarvenix::platform {

// What a folder walk needs to know about one entry. The listing itself answers for almost every entry
// (d_type on POSIX, the attributes FindFirstFileExW returns on Windows); only links cost another call.
enum class EntryKind {
    directory,          // a real folder
    link_to_directory,  // a symbolic link (on Windows also a junction) whose target is a folder
    other,              // files, links to files, broken links, devices and everything else
};

// Lists one folder at a time, in the order the system returns the entries, without "." and "..".
// One lister can be opened again and again; it keeps its buffers between folders.
class DirectoryLister {
public:
    using char_type = std::filesystem::path::value_type;

    DirectoryLister();
    ~DirectoryLister();
    DirectoryLister(const DirectoryLister&) = delete;
    DirectoryLister& operator=(const DirectoryLister&) = delete;

    // Starts listing `folder`; false (with `error`) when it cannot be listed.
    bool open(const std::filesystem::path& folder, std::error_code& error);
    // The same for an open folder, whatever the length of its full path.
    bool open(const FolderHandle& folder, std::error_code& error);
    // The next entry's name and kind; `name` stays valid until the next call. False at the end of the
    // listing, or on a failure, which `error` then describes.
    bool next(std::basic_string_view<char_type>& name, EntryKind& kind, std::error_code& error);
    void close();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace tarvenix::platform
