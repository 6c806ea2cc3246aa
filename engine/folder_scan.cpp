#include "engine/folder_scan.h"

#include <string>
#include <vector>

#include "engine/file_checks.h"
#include "engine/file_read.h"
#include "engine/utf8_validator.h"
#include "platform/utf8_path.h"

namespace tarvenix {

namespace fs = std::filesystem;

struct FileWalker::State {
    struct Frame {
        std::vector<fs::path> folders;
        std::size_t next = 0;
    };
    std::vector<fs::path> files;  // of the folder being yielded
    std::size_t next_file = 0;
    std::vector<Frame> stack;  // folders still to enter, depth first
    bool root_pending = true;
    fs::path root;

    // Lists one folder: its files to yield now, its subfolders to enter afterwards, in listing order.
    void list(const fs::path& folder) {
        files.clear();
        next_file = 0;
        Frame frame;
        std::error_code error;
        fs::directory_iterator it(folder, error);
        if (error) {
            return;  // a folder that cannot be listed is skipped with its subtree
        }
        for (const fs::directory_iterator end; it != end; it.increment(error)) {
            if (error) {
                break;
            }
            const fs::directory_entry& entry = *it;
            std::error_code type_error;
            // The listing already knows each entry's type; only links need another look.
            if (entry.is_symlink(type_error)) {
                if (!fs::is_directory(entry.path(), type_error)) {
                    files.push_back(entry.path());  // a link to a file, or a broken link
                }
                continue;
            }
            if (entry.is_directory(type_error)) {
                const std::string name = platform::path_to_utf8(entry.path().filename());
                if (!name.empty() && name.front() == '$') {
                    continue;
                }
                frame.folders.push_back(entry.path());
                continue;
            }
            files.push_back(entry.path());
        }
        if (!frame.folders.empty()) {
            stack.push_back(std::move(frame));
        }
    }

    bool next(fs::path& out) {
        for (;;) {
            if (next_file < files.size()) {
                out = std::move(files[next_file++]);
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

bool FileWalker::next(fs::path& out) {
    return state_->next(out);
}

FileWalker iter_files(const fs::path& root) {
    return FileWalker(root);
}

std::int64_t count_files(const fs::path& root) {
    FileWalker walker(root);
    fs::path path;
    std::int64_t count = 0;
    while (walker.next(path)) {
        ++count;
    }
    return count;
}

std::optional<FileIssue> inspect_file(const fs::path& path) {
    const std::string extension = lower_extension(path);
    const bool zip = extension == ".zip";
    const bool image = !zip && is_probably_image(path);
    const bool text = !zip && !image && is_probably_text(path);

    // One pass reads the file for the read test and, for text, validates it on the same blocks.
    Utf8Validator validator;
    FileReadOutcome outcome;
    try {
        outcome =
            read_whole_file(path, text ? BlockConsumer([&](const unsigned char* data, std::size_t size) {
                                return validator.feed(data, size);
                            })
                                       : BlockConsumer());
    } catch (const std::exception& error) {
        outcome.error = error.what();
    }
    if (outcome.error) {
        return FileIssue{path, "read-error", *outcome.error, false};
    }
    if (zip) {
        if (auto message = check_zip(path)) {
            return FileIssue{path, "zip-corruption", *message, true};
        }
    } else if (image) {
        if (!detect_image_format_bytes(outcome.header)) {
            return FileIssue{path, "image-corruption", std::string(IMAGE_HEADER_INVALID), false};
        }
    } else if (text) {
        if (!validator.finish()) {
            return FileIssue{path, "text-encoding-issue", std::string(TEXT_NOT_UTF8), false};
        }
    }
    return std::nullopt;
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
    fs::path path;
    while (walker.next(path)) {
        if (cancel_callback && cancel_callback()) {
            emit_log("[-] The scan was stopped by the user.", logger);
            throw ScanCancelledError("The scan was stopped by the user.");
        }
        ++scanned;
        if (progress_callback) {
            progress_callback(scanned, total, path);
        }
        auto issue = inspect_file(path);
        if (!issue) {
            continue;
        }
        const std::string shown = platform::path_to_utf8(path);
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
