#include "engine/folder_scan.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/file_checks.h"
#include "engine/file_read.h"
#include "engine/issue_kind.h"
#include "engine/ordered_pool.h"
#include "engine/utf8_validator.h"
#include "engine/zip_reader.h"
#include "platform/dir_lister.h"
#include "platform/file_reader.h"
#include "platform/folder_handle.h"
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

// Folds only A to Z, and only on the file's side, so candidates must already be lower case: ".ZIP"
// matches ".zip". Other letters are compared as they stand, without any locale.
bool extension_is(NameView extension, std::string_view candidate) {
    if (extension.size() != candidate.size()) {
        return false;
    }
    for (std::size_t i = 0; i < extension.size(); ++i) {
        // Where char_type is a signed char, a byte above 127 would be negative and could never
        // equal the unsigned candidate; the cast puts both sides in the same range.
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

// The extension runs from the last dot: "a.tar.ZIP" gives ".ZIP" and the zip check. A name whose
// only dot comes first, such as ".zip", counts as having no extension and is only read. The first
// matching set wins, so an extension found in both sets would be treated as an image.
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

// What the checks of one file found.
struct Inspection {
    std::optional<FileIssue> issue;
    std::optional<std::string> skipped;     // not a regular file: why it was not read
    std::vector<UncheckedEntry> unchecked;  // archive entries whose data could not be checked
    bool cancelled = false;
};

// The checks of one file, opened as `name` inside `folder`; `native_path` names it in messages and
// issues. An archive small enough (and granted by `budget`, when given) is read once, into memory, for
// both the read test and the ZIP check.
Inspection inspect_in(const platform::FolderHandle& folder, const char_type* name_z, NameView name,
                      const char_type* native_path, const CancelCallback& cancel, ReadBudget* budget) {
    const Check check = check_for(name);
    Inspection result;

    // One pass reads the file for the read test and, for text, validates it on the same blocks.
    Utf8Validator validator;
    HeldFile held;
    FileReadOutcome outcome;
    try {
        if (check == Check::zip) {
            outcome = read_whole_file_holding(folder, name_z, native_path, cancel, budget, held);
        } else {
            outcome = read_whole_file_in(
                folder, name_z, native_path,
                check == Check::text ? BlockConsumer([&](const unsigned char* data, std::size_t size) {
                    return validator.feed(data, size);
                })
                                     : BlockConsumer(),
                cancel);
        }
    } catch (const std::exception& error) {
        outcome.error = error.what();
    }
    if (outcome.cancelled) {
        result.cancelled = true;
        return result;
    }
    if (outcome.special) {
        result.skipped = outcome.error;
        return result;
    }
    const auto path = [&] { return fs::path(native_path); };
    if (outcome.error) {
        result.issue = FileIssue{path(), IssueKind::ReadError, *outcome.error, false};
        return result;
    }
    switch (check) {
        case Check::zip: {
            fs::path archive = path();
            std::optional<std::string> message;
            try {
                ZipReader reader;
                reader.set_cancel(cancel);
                const platform::Outcome opened = held.held()
                                                     ? reader.open_memory(held.data(), held.size(), archive)
                                                     : reader.open_in(folder, name_z, archive);
                if (opened.failed()) {
                    message =
                        opened.message().empty() ? std::string(ZIP_INVALID_STRUCTURE) : opened.message();
                } else {
                    message = check_zip_entries(reader, result.cancelled, &result.unchecked);
                }
            } catch (const std::exception& error) {
                message = error.what();
            }
            if (result.cancelled) {
                return result;
            }
            if (message) {
                result.issue = FileIssue{std::move(archive), IssueKind::ZipCorruption, *message, true};
            }
            break;
        }
        case Check::image:
            if (!detect_image_format_bytes(outcome.header())) {
                result.issue =
                    FileIssue{path(), IssueKind::ImageCorruption, std::string(IMAGE_HEADER_INVALID), false};
            }
            break;
        case Check::text:
            if (!validator.finish()) {
                result.issue =
                    FileIssue{path(), IssueKind::TextEncodingIssue, std::string(TEXT_NOT_UTF8), false};
            }
            break;
        case Check::read_only:
            break;
    }
    return result;
}

// One file of the walk on its way through the workers.
struct FileJob {
    string_type path;  // native
    std::size_t name_at = 0;
    std::shared_ptr<platform::FolderHandle> folder;
    bool first_of_folder = false;  // the first in flight that holds `folder`
    std::error_code folder_error;
    Inspection result;
    std::exception_ptr failure;
};

}  // namespace

struct FileWalker::State {
    struct Subfolder {
        string_type name;
        fs::path path;
    };
    // A listed folder whose subfolders are still to be entered. The folder of frame k is a subfolder of
    // frame k-1's, named `name` there; the root's frame comes first.
    struct Frame {
        // The folder the subfolders are opened in, while it is held: the root's always is, and so are those
        // of the WALK_FOLDERS_HELD frames on top (held_from to the top). The others were let go and are
        // opened again, by name, when their turn comes back.
        std::shared_ptr<platform::FolderHandle> handle;
        platform::FolderIdentity identity;  // taken when the handle was let go
        bool identified = false;
        string_type name;
        std::vector<Subfolder> folders;
        std::size_t next = 0;
    };
    platform::DirectoryLister lister;
    std::shared_ptr<platform::FolderHandle> files_folder;  // the folder whose files are being yielded
    string_type prefix;        // the folder being yielded, ready for a name to be appended
    string_type names;         // its files, each name followed by a NUL; the capacity is kept between folders
    std::size_t cursor = 0;    // the next name in `names`
    string_type current;       // prefix + the name last yielded
    std::vector<Frame> stack;  // folders still to enter, depth first
    std::size_t held_from = 1;  // the lowest frame above the root's that holds its folder, if any is held
    bool root_pending = true;
    fs::path root;
    std::optional<std::pair<fs::path, std::error_code>> failed_folder;  // to yield before going on

    // Lists one open folder: its files to yield now, its subfolders to enter afterwards, in listing order.
    void list(std::shared_ptr<platform::FolderHandle> handle, const fs::path& folder, string_type name) {
        names.clear();
        cursor = 0;
        files_folder = handle;
        // Joined exactly as `folder / name` would be, once per folder instead of once per entry.
        prefix = (folder / fs::path("x")).native();
        prefix.pop_back();
        std::error_code error;
        if (!lister.open(*handle, error)) {
            failed_folder.emplace(folder, error);
            return;
        }
        Frame frame;
        frame.handle = handle;
        frame.name = std::move(name);
        NameView entry;
        platform::EntryKind kind = platform::EntryKind::other;
        while (lister.next(entry, kind, error)) {
            switch (kind) {
                case platform::EntryKind::link_to_directory:
                    break;  // neither entered nor yielded
                case platform::EntryKind::directory:
                    if (entry.front() != char_type('$')) {
                        string_type path;
                        path.reserve(prefix.size() + entry.size());
                        path.append(prefix).append(entry);
                        frame.folders.push_back({string_type(entry), fs::path(std::move(path))});
                    }
                    break;
                case platform::EntryKind::other:
                    names.append(entry);
                    names.push_back(char_type());
                    break;
            }
        }
        lister.close();
        if (error) {
            failed_folder.emplace(folder, error);  // what was listed is kept, the failure still shown
        }
        if (!frame.folders.empty()) {
            stack.push_back(std::move(frame));
            let_go_below_the_held();
        }
    }

    // After a push: the frames below the WALK_FOLDERS_HELD on top (the root's aside) let go of their
    // folders, so that the walk holds no more open folders however deep the tree is.
    void let_go_below_the_held() {
        const std::size_t top = stack.size() - 1;
        if (top == 0) {
            return;
        }
        held_from = std::min(held_from, top);
        while (top - held_from + 1 > WALK_FOLDERS_HELD) {
            Frame& frame = stack[held_from++];
            std::error_code error;
            frame.identified = frame.handle->identity(frame.identity, error);
            frame.handle.reset();  // still open while a file of it is in flight
        }
    }

    // The top frame's folder, let go before, opened again by name from the nearest frame below that holds
    // one, through every frame between: each only as the folder that was listed there. A link put in a
    // folder's place is never followed (open_child), a folder put there is told by its identity; then the
    // pending subfolders of this frame cannot be entered and `error` says why.
    std::shared_ptr<platform::FolderHandle> open_top_again(std::error_code& error) {
        const std::size_t top = stack.size() - 1;
        std::size_t from = top;
        while (!stack[from].handle) {
            --from;  // the root's frame always holds its folder
        }
        const std::size_t keep_from =
            std::max<std::size_t>(top + 1 > WALK_FOLDERS_HELD ? top + 1 - WALK_FOLDERS_HELD : 1, from + 1);
        std::vector<std::shared_ptr<platform::FolderHandle>> kept;
        std::shared_ptr<platform::FolderHandle> at = stack[from].handle;
        for (std::size_t k = from + 1; k <= top; ++k) {
            const Frame& frame = stack[k];
            auto opened = std::make_shared<platform::FolderHandle>(at->open_child(frame.name, error));
            if (!opened->is_open()) {
                return nullptr;
            }
            platform::FolderIdentity now;
            if (!frame.identified || !opened->identity(now, error) || now != frame.identity) {
                if (!error) {
                    error = std::make_error_code(std::errc::no_such_file_or_directory);  // not the one listed
                }
                return nullptr;
            }
            if (k >= keep_from) {
                kept.push_back(opened);
            }
            at = std::move(opened);
        }
        for (std::size_t k = keep_from; k <= top; ++k) {
            stack[k].handle = std::move(kept[k - keep_from]);
        }
        held_from = keep_from;
        return at;
    }

    void enter(const platform::FolderHandle* parent, string_type name, const fs::path& folder) {
        std::error_code error;
        auto handle = std::make_shared<platform::FolderHandle>(
            parent == nullptr ? platform::FolderHandle::open(folder, error)
                              : parent->open_child(name, error));
        if (!handle->is_open()) {
            names.clear();
            cursor = 0;
            failed_folder.emplace(folder, error);
            return;
        }
        list(std::move(handle), folder, std::move(name));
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
                out.folder = files_folder.get();
                out.folder_error.clear();
                return true;
            }
            if (failed_folder) {
                current = failed_folder->first.native();
                out.folder_error = failed_folder->second;
                failed_folder.reset();
                out.path = current;
                out.name = out.path;
                out.folder = nullptr;
                return true;
            }
            if (root_pending) {
                root_pending = false;
                enter(nullptr, {}, root);
                continue;
            }
            while (!stack.empty() && stack.back().next >= stack.back().folders.size()) {
                stack.pop_back();
            }
            if (stack.empty()) {
                files_folder.reset();
                return false;
            }
            Frame& top = stack.back();
            std::shared_ptr<platform::FolderHandle> parent = top.handle;
            Subfolder sub = std::move(top.folders[top.next++]);
            if (!parent) {
                std::error_code error;
                parent = open_top_again(error);
                if (!parent) {
                    failed_folder.emplace(std::move(sub.path), error);
                    continue;
                }
            }
            // May push a new frame; `top` is not used after this.
            enter(parent.get(), std::move(sub.name), sub.path);
        }
    }
};

FileWalker::FileWalker(fs::path root) : state_(std::make_unique<State>()) {
    state_->root = std::move(root);
}
// Defaulted here and not in the class, because unique_ptr needs the complete State to delete it.
FileWalker::~FileWalker() = default;
FileWalker::FileWalker(FileWalker&&) noexcept = default;
FileWalker& FileWalker::operator=(FileWalker&&) noexcept = default;

bool FileWalker::next(WalkedFile& out) {
    return state_->next(out);
}

std::shared_ptr<platform::FolderHandle> FileWalker::current_folder() const {
    return state_->files_folder;
}

// A folder that could not be read comes out as a plain path, since this form has no place for its
// error.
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
        // Unreadable folders count too, as they do in scan_folder, so progress ends at the total
        // when the tree has not changed.
        ++count;
    }
    return count;
}

std::optional<FileIssue> inspect_file(const fs::path& path) {
    std::error_code error;
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    platform::FolderHandle handle = platform::FolderHandle::open(folder, error);
    if (!handle.is_open()) {
        return FileIssue{path, IssueKind::ReadError, platform::describe_file_error(error, path), false};
    }
    const fs::path name = path.filename();
    auto result = inspect_in(handle, name.c_str(), name.native(), path.c_str(), {}, nullptr);
    return std::move(result.issue);  // a special file is not read, and there is nothing to say about it
}

unsigned scan_workers(unsigned requested) {
    if (requested > 0) {
        return std::min(requested, MAX_SCAN_WORKERS);
    }
    if (const char* text = std::getenv(SCAN_WORKERS_VARIABLE)) {
        unsigned value = 0;
        const char* end = text + std::strlen(text);
        const auto [stop, failure] = std::from_chars(text, end, value);
        if (failure == std::errc() && stop == end && value > 0) {
            return std::min(value, MAX_SCAN_WORKERS);
        }
    }
    return std::clamp(std::thread::hardware_concurrency(), 1u, DEFAULT_SCAN_WORKERS_CAP);
}

ScanDataShares scan_data_shares(unsigned workers) {
    const std::size_t count = std::max(workers, 1u);
    ScanDataShares shares;
    // Full-size blocks while they fit; else an equal share of the bound, in whole smallest blocks.
    const std::size_t share = FILE_DATA_IN_FLIGHT / count / MIN_READ_BLOCK_SIZE * MIN_READ_BLOCK_SIZE;
    shares.read_block = std::clamp(share, MIN_READ_BLOCK_SIZE, READ_BLOCK_SIZE);
    const std::size_t blocks = count * shares.read_block;
    shares.whole_reads = blocks < FILE_DATA_IN_FLIGHT ? FILE_DATA_IN_FLIGHT - blocks : 0;
    return shares;
}

std::size_t scan_window(unsigned workers) {
    return static_cast<std::size_t>(workers) * SCAN_WINDOW_PER_WORKER;
}

namespace {

// What the scan says about one checked file, and the finding it keeps.
void report_file(const NameView native_path, const std::error_code& folder_error, Inspection& result,
                 std::vector<FileIssue>& issues, const LogCallback& logger) {
    if (folder_error) {
        // A folder that cannot be entered is a finding, never a silently missing subtree.
        const fs::path folder(native_path);
        emit_log("[!] Folder cannot be read: " + platform::path_for_display(folder), logger);
        issues.push_back(FileIssue{folder, IssueKind::ReadError,
                                   platform::describe_file_error(folder_error, folder), false});
        return;
    }
    if (result.skipped) {
        // Named pipes, sockets and devices (or links to them) hold no file data to check; reading one
        // could block for ever. Skipped, and said so.
        emit_log("[i] Skipped: " + *result.skipped, logger);
        return;
    }
    // An archive entry that passes unread is said so, never silently counted as checked.
    for (const auto& entry : result.unchecked) {
        emit_log("[i] Entry not checked (" + entry.reason + "): " + entry.name + " in " +
                     platform::path_for_display(fs::path(native_path)),
                 logger);
    }
    if (!result.issue) {
        return;
    }
    auto& issue = *result.issue;
    const std::string shown = platform::path_for_display(issue.path);
    if (issue.kind == IssueKind::ReadError) {
        emit_log("[!] File cannot be read: " + shown, logger);
    } else if (issue.kind == IssueKind::ZipCorruption) {
        emit_log("[!] Corrupted ZIP: " + shown, logger);
    } else if (issue.kind == IssueKind::ImageCorruption) {
        emit_log("[!] Suspicious image: " + shown, logger);
    } else {
        emit_log("[!] Problematic text file: " + shown, logger);
    }
    issues.push_back(std::move(issue));
}

// Sets a flag when it goes out of scope, however that happens.
struct RaiseOnExit {
    std::atomic<bool>& flag;
    ~RaiseOnExit() { flag.store(true, std::memory_order_relaxed); }
};

}  // namespace

std::vector<FileIssue> scan_folder(const fs::path& root, const LogCallback& logger,
                                   const ProgressCallback& progress_callback,
                                   const CancelCallback& cancel_callback, const ScanOptions& options) {
    std::error_code error;
    const auto status = fs::status(root, error);
    if (!fs::exists(status)) {
        throw FolderNotFoundError("The folder does not exist: " + platform::path_for_display(root));
    }
    if (!fs::is_directory(status)) {
        throw NotAFolderError("Path-ul nu este folder: " + platform::path_for_display(root));
    }
    const unsigned workers = scan_workers(options.workers);

    const std::int64_t total = count_files(root);
    emit_log("[>] Starting scan for: " + platform::path_for_display(root), logger);
    emit_log("[i] Estimated total files: " + std::to_string(total), logger);

    auto stop = [&] {
        emit_log("[-] The scan was stopped by the user.", logger);
        throw ScanCancelledError("The scan was stopped by the user.");
    };
    // Files read whole share this budget with the workers' read blocks.
    const ScanDataShares shares = scan_data_shares(workers);
    ReadBudget budget(shares.whole_reads);
    std::vector<FileIssue> issues;
    std::int64_t scanned = 0;
    FileWalker walker(root);
    WalkedFile file;

    if (workers == 1) {
        // Everything on the caller's thread, the cancel callback polled by the checks themselves.
        while (walker.next(file)) {
            if (cancel_callback && cancel_callback()) {
                stop();
            }
            ++scanned;
            if (progress_callback) {
                progress_callback(scanned, total, fs::path(file.path));
            }
            Inspection result;
            if (!file.folder_error) {
                result = inspect_in(*file.folder, file.name.data(), file.name, file.path.data(),
                                    cancel_callback, &budget);
                if (result.cancelled) {
                    stop();
                }
            }
            report_file(file.path, file.folder_error, result, issues, logger);
        }
        emit_log("[+] Scan completed. Issues found: " + std::to_string(issues.size()), logger);
        return issues;
    }

    // The walk and everything the caller sees stay on this thread, in the walk's order; only the checks
    // run on the workers. The cancel callback is asked here, before each file as above and while waiting
    // for a worker; the workers see the answer through `stop_workers` before every block they read.
    std::atomic<bool> stop_workers{false};
    const CancelCallback worker_cancel = [&stop_workers] {
        return stop_workers.load(std::memory_order_relaxed);
    };
    OrderedPool<FileJob> pool(workers, scan_window(workers), [&](FileJob& job) {
        set_read_block_size(shares.read_block);  // the worker's own thread: its blocks are its share
        if (!job.folder_error) {
            try {
                job.result = inspect_in(*job.folder, job.path.c_str() + job.name_at,
                                        NameView(job.path).substr(job.name_at), job.path.c_str(),
                                        worker_cancel, &budget);
            } catch (...) {
                job.failure = std::current_exception();
            }
        }
        job.folder.reset();  // the folder handle goes as soon as its last file is done
    });
    const RaiseOnExit stop_on_exit{stop_workers};  // a throw below ends the workers' reads at once
    const auto cancelled = [&] { return cancel_callback && cancel_callback(); };
    const auto halt = [&] {
        stop_workers.store(true, std::memory_order_relaxed);
        stop();
    };
    // The oldest file in flight is announced (cancel asked, progress called) as soon as the file before it
    // has been reported, before its own check is waited for: the sequence a one-worker scan gives.
    bool announced = false;
    const auto announce = [&] {
        if (announced || pool.empty()) {
            return;
        }
        if (cancelled()) {
            halt();
        }
        ++scanned;
        if (progress_callback) {
            progress_callback(scanned, total, fs::path(pool.oldest().path));  // the path is never changed
        }
        announced = true;
    };
    const auto keep_waiting = [&] { return !cancelled(); };
    std::size_t folders_in_flight = 0;  // an upper bound: a folder counts until its first file is reported
    // Kept, so that a later folder's handle cannot take its address and pass for it.
    std::shared_ptr<platform::FolderHandle> last_folder;
    const auto report_oldest = [&] {
        announce();
        FileJob job;
        if (!pool.take_oldest(job, keep_waiting, CANCEL_POLL_INTERVAL)) {
            halt();
        }
        announced = false;
        folders_in_flight -= job.first_of_folder ? 1 : 0;
        if (job.failure) {
            std::rethrow_exception(job.failure);
        }
        if (job.result.cancelled) {
            halt();
        }
        report_file(job.path, job.folder_error, job.result, issues, logger);
        announce();
    };
    while (walker.next(file)) {
        if (cancelled()) {
            halt();  // no further file is started
        }
        FileJob job;
        job.path.assign(file.path);
        job.name_at = file.path.size() - file.name.size();
        job.folder_error = file.folder_error;
        if (!file.folder_error) {
            job.folder = walker.current_folder();
            job.first_of_folder = job.folder != last_folder;
            last_folder = job.folder;
        }
        while (pool.full() || (job.first_of_folder && folders_in_flight >= SCAN_FOLDERS_IN_FLIGHT)) {
            report_oldest();
        }
        folders_in_flight += job.first_of_folder ? 1 : 0;
        pool.submit(std::move(job));
        announce();
    }
    while (!pool.empty()) {
        report_oldest();
    }
    emit_log("[+] Scan completed. Issues found: " + std::to_string(issues.size()), logger);
    return issues;
}

}  // namespace tarvenix
