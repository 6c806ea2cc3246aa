#include "engine/folder_scan.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/file_checks.h"
#include "engine/file_read.h"
#include "engine/utf8_validator.h"
#include "platform/dir_lister.h"
#include "platform/utf8_path.h"

namespace tarvenix {

namespace fs = std::filesystem;

namespace {

using char_type = fs::path::value_type;
using string_type = fs::path::string_type;
using NameView = std::basic_string_view<char_type>;

// The check a file gets after its read test, from its last extension (the rule of lower_extension,
// applied to the native name so that no string is converted or allocated per file).
enum class Check { read_only, zip, image, text };

bool extension_is(NameView extension, std::string_view candidate) {
    if (extension.size() != candidate.size()) {
        return false;
    }
    for (std::size_t i = 0; i < extension.size(); ++i) {
        auto c = static_cast<std::make_unsigned_t<char_type>>(extension[i]);
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<decltype(c)>(c + ('a' - 'A'));
        }
        if (c != static_cast<unsigned char>(candidate[i])) {
            return false;
        }
    }
    return true;
}

template <std::size_t N>
bool extension_in(NameView extension, const std::array<std::string_view, N>& set) {
    return std::any_of(set.begin(), set.end(),
                       [&](std::string_view c) { return extension_is(extension, c); });
}

Check check_for(NameView name) {
    const auto dot = name.rfind(char_type('.'));
    if (dot == NameView::npos || dot == 0) {
        return Check::read_only;
    }
    const NameView extension = name.substr(dot);
    if (extension_is(extension, ".zip")) {
        return Check::zip;
    }
    if (extension_in(extension, IMAGE_EXTENSIONS)) {
        return Check::image;
    }
    if (extension_in(extension, TEXT_EXTENSIONS)) {
        return Check::text;
    }
    return Check::read_only;
}

// The checks of one file. `known_path` is the caller's path object when it has one; otherwise a path is
// built from the native string only for an archive or an issue.
std::optional<FileIssue> inspect(const char_type* native_path, NameView name, const fs::path* known_path) {
    const Check check = check_for(name);

    // One pass reads the file for the read test and, for text, validates it on the same blocks.
    Utf8Validator validator;
    FileReadOutcome outcome;
    try {
        outcome = read_whole_file(native_path,
                                  check == Check::text
                                      ? BlockConsumer([&](const unsigned char* data, std::size_t size) {
                                            return validator.feed(data, size);
                                        })
                                      : BlockConsumer());
    } catch (const std::exception& error) {
        outcome.error = error.what();
    }
    const auto path = [&] { return known_path != nullptr ? *known_path : fs::path(native_path); };
    if (outcome.error) {
        return FileIssue{path(), "read-error", *outcome.error, false};
    }
    switch (check) {
        case Check::zip: {
            fs::path archive = path();
            if (auto message = check_zip(archive)) {
                return FileIssue{std::move(archive), "zip-corruption", *message, true};
            }
            break;
        }
        case Check::image:
            if (!detect_image_format_bytes(outcome.header())) {
                return FileIssue{path(), "image-corruption", std::string(IMAGE_HEADER_INVALID), false};
            }
            break;
        case Check::text:
            if (!validator.finish()) {
                return FileIssue{path(), "text-encoding-issue", std::string(TEXT_NOT_UTF8), false};
            }
            break;
        case Check::read_only:
            break;
    }
    return std::nullopt;
}

}  // namespace

struct FileWalker::State {
    struct Frame {
        std::vector<fs::path> folders;
        std::size_t next = 0;
    };
    platform::DirectoryLister lister;
    string_type prefix;        // the folder being yielded, ready for a name to be appended
    string_type names;         // its files, each name followed by a NUL; the capacity is kept between folders
    std::size_t cursor = 0;    // the next name in `names`
    string_type current;       // prefix + the name last yielded
    std::vector<Frame> stack;  // folders still to enter, depth first
    bool root_pending = true;
    fs::path root;

    // Lists one folder: its files to yield now, its subfolders to enter afterwards, in listing order.
    void list(const fs::path& folder) {
        names.clear();
        cursor = 0;
        // Joined exactly as `folder / name` would be, once per folder instead of once per entry.
        prefix = (folder / fs::path("x")).native();
        prefix.pop_back();
        std::error_code error;
        if (!lister.open(folder, error)) {
            return;  // a folder that cannot be listed is skipped with its subtree
        }
        Frame frame;
        NameView name;
        platform::EntryKind kind = platform::EntryKind::other;
        while (lister.next(name, kind, error)) {
            switch (kind) {
                case platform::EntryKind::link_to_directory:
                    break;  // neither entered nor yielded
                case platform::EntryKind::directory:
                    if (name.front() != char_type('$')) {
                        string_type path;
                        path.reserve(prefix.size() + name.size());
                        path.append(prefix).append(name);
                        frame.folders.emplace_back(std::move(path));
                    }
                    break;
                case platform::EntryKind::other:
                    names.append(name);
                    names.push_back(char_type());
                    break;
            }
        }
        lister.close();  // an error part-way keeps what was listed, as the first walk saw it too
        if (!frame.folders.empty()) {
            stack.push_back(std::move(frame));
        }
    }

    bool next(WalkedFile& out) {
        for (;;) {
            if (cursor < names.size()) {
                const char_type* name = names.data() + cursor;
                const std::size_t length = std::char_traits<char_type>::length(name);
                cursor += length + 1;
                current.assign(prefix).append(name, length);
                out.path = current;
                out.name = out.path.substr(prefix.size());
                return true;
            }
            if (root_pending) {
                root_pending = false;
                list(root);
                continue;
            }
            while (!stack.empty() && stack.back().next >= stack.back().folders.size()) {
                stack.pop_back();
            }
            if (stack.empty()) {
                return false;
            }
            Frame& top = stack.back();
            const fs::path folder = std::move(top.folders[top.next++]);
            list(folder);  // may push a new frame; `top` is not used after this
        }
    }
};

FileWalker::FileWalker(fs::path root) : state_(std::make_unique<State>()) {
    state_->root = std::move(root);
}
FileWalker::~FileWalker() = default;
FileWalker::FileWalker(FileWalker&&) noexcept = default;
FileWalker& FileWalker::operator=(FileWalker&&) noexcept = default;

bool FileWalker::next(WalkedFile& out) {
    return state_->next(out);
}

bool FileWalker::next(fs::path& out) {
    WalkedFile file;
    if (!state_->next(file)) {
        return false;
    }
    out.assign(file.path);
    return true;
}

FileWalker iter_files(const fs::path& root) {
    return FileWalker(root);
}

std::int64_t count_files(const fs::path& root) {
    FileWalker walker(root);
    WalkedFile file;
    std::int64_t count = 0;
    while (walker.next(file)) {
        ++count;
    }
    return count;
}

std::optional<FileIssue> inspect_file(const fs::path& path) {
    const fs::path name = path.filename();
    return inspect(path.c_str(), name.native(), &path);
}

std::vector<FileIssue> scan_folder(const fs::path& root, const LogCallback& logger,
                                   const ProgressCallback& progress_callback,
                                   const CancelCallback& cancel_callback) {
    std::error_code error;
    const auto status = fs::status(root, error);
    if (!fs::exists(status)) {
        throw FolderNotFoundError("The folder does not exist: " + platform::path_to_utf8(root));
    }
    if (!fs::is_directory(status)) {
        throw NotAFolderError("Path-ul nu este folder: " + platform::path_to_utf8(root));
    }

    const std::int64_t total = count_files(root);
    emit_log("[>] Starting scan for: " + platform::path_to_utf8(root), logger);
    emit_log("[i] Estimated total files: " + std::to_string(total), logger);

    std::vector<FileIssue> issues;
    std::int64_t scanned = 0;
    FileWalker walker(root);
    WalkedFile file;
    while (walker.next(file)) {
        if (cancel_callback && cancel_callback()) {
            emit_log("[-] The scan was stopped by the user.", logger);
            throw ScanCancelledError("The scan was stopped by the user.");
        }
        ++scanned;
        if (progress_callback) {
            progress_callback(scanned, total, fs::path(file.path));
        }
        auto issue = inspect(file.path.data(), file.name, nullptr);
        if (!issue) {
            continue;
        }
        const std::string shown = platform::path_to_utf8(issue->path);
        if (issue->kind == "read-error") {
            emit_log("[!] File cannot be read: " + shown, logger);
        } else if (issue->kind == "zip-corruption") {
            emit_log("[!] Corrupted ZIP: " + shown, logger);
        } else if (issue->kind == "image-corruption") {
            emit_log("[!] Suspicious image: " + shown, logger);
        } else {
            emit_log("[!] Problematic text file: " + shown, logger);
        }
        issues.push_back(std::move(*issue));
    }
    emit_log("[+] Scan completed. Issues found: " + std::to_string(issues.size()), logger);
    return issues;
}

}  // namespace tarvenix
