/*
 * Exercises the deletion of a folder tree in two steps: plan_tree_removal walks a path and yields
 * entries, a tally and what it refuses, and remove_planned_tree then carries out that plan on the
 * disk as it is by that time. Several tests change the disk between the two calls to show that the
 * plan is not followed blindly. Where options are given to the plan, the same ones go to the
 * removal. Sentinel files outside the tree show that links and junctions are deleted themselves
 * and not followed. Helpers build links, junctions, sockets and time stamps, and report failure to
 * their caller so that a test can skip or stop.
 */
#include "platform/tree_removal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "support/skip_under_wine.h"
#include "support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>
#include <winioctl.h>
#else
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace tarvenix::platform {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::write_bytes;

// Returns false instead of failing the test, since an account may lack the right to create links
// and the caller then skips.
bool make_folder_link(const fs::path& target, const fs::path& link) {
#ifdef _WIN32
    const DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE | SYMBOLIC_LINK_FLAG_DIRECTORY;
    // A success code alone is not believed: the new entry is read back and must carry the reparse
    // point attribute.
    const DWORD made = ::CreateSymbolicLinkW(link.c_str(), target.c_str(), flags) != 0
                           ? ::GetFileAttributesW(link.c_str())
                           : INVALID_FILE_ATTRIBUTES;
    return made != INVALID_FILE_ATTRIBUTES && (made & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
#else
    std::error_code error;
    fs::create_directory_symlink(target, link, error);
    return !error;
#endif
}

#ifdef _WIN32
// Makes a folder junction (a mount point reparse point) at `link` leading to `target`; false when the
// system refuses.
std::string junction_failure;
// Works by creating an empty folder, opening the folder itself and writing mount point data into
// it. The step that failed is left in junction_failure for the skip message of the caller.
bool make_junction(const fs::path& target, const fs::path& link) {
    if (!::CreateDirectoryW(link.c_str(), nullptr)) {
        junction_failure = "mkdir " + std::to_string(::GetLastError());
        return false;
    }
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder at all, and
    // FILE_FLAG_OPEN_REPARSE_POINT addresses the folder itself rather than anything it leads to.
    HANDLE handle = ::CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        junction_failure = "open " + std::to_string(::GetLastError());
        return false;
    }
    // A junction stores its target as an absolute path in the NT object form, hence the prefix;
    // the print name below is the plain form for display.
    const std::wstring substitute = L"\\??\\" + fs::absolute(target).wstring();
    const std::wstring print = fs::absolute(target).wstring();
    // Mirrors the mount point layout the system expects: an 8-byte header of tag, data length and
    // reserved word, then four WORDs that locate the two names, then the names. Field order and
    // sizes must not change.
    struct {
        DWORD tag;
        WORD data_length;
        WORD reserved;
        WORD substitute_offset;
        WORD substitute_length;
        WORD print_offset;
        WORD print_length;
        // Holds both names, each followed by a terminator, which the zeroing braces supply.
        // Together they must fit into these 1024 units.
        WCHAR path[1024];
    } buffer{};
    buffer.tag = IO_REPARSE_TAG_MOUNT_POINT;
    buffer.substitute_offset = 0;
    // Offsets and lengths are in bytes and the lengths leave out the terminator. For the target
    // C:\t the substitute name has 8 characters, so its length is 16, the print name starts at
    // byte 18 and its length is 8.
    buffer.substitute_length = static_cast<WORD>(substitute.size() * sizeof(WCHAR));
    buffer.print_offset = static_cast<WORD>(buffer.substitute_length + sizeof(WCHAR));
    buffer.print_length = static_cast<WORD>(print.size() * sizeof(WCHAR));
    substitute.copy(buffer.path, substitute.size());
    // The index here is in characters, unlike print_offset: 8 characters and one terminator give
    // index 9, which is byte 18.
    print.copy(buffer.path + substitute.size() + 1, print.size());
    // Counts what follows the 8-byte header: four WORDs, the first name with its terminator, the
    // second with its own. In the example that is 8 + 18 + 8 + 2 = 36.
    buffer.data_length =
        static_cast<WORD>(4 * sizeof(WORD) + buffer.print_offset + buffer.print_length + sizeof(WCHAR));
    DWORD returned = 0;
    // The call wants the whole size, so the 8 header bytes are added back: 44 in the example.
    const BOOL made = ::DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, &buffer, buffer.data_length + 8,
                                        nullptr, 0, &returned, nullptr);
    // The error code is read before CloseHandle, which could replace it.
    junction_failure = made ? "" : "set error " + std::to_string(::GetLastError());
    ::CloseHandle(handle);
    // Read back as in make_folder_link, so a system that accepts the call without making a
    // junction leads to a skip and not to a misleading test failure.
    const DWORD attributes = ::GetFileAttributesW(link.c_str());
    if (made && (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)) {
        junction_failure = "no reparse point afterwards";
    }
    return made && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}
#endif

// A folder of sentinel files outside the tree under removal; every test checks they all survive.
struct Sentinels {
    explicit Sentinels(const fs::path& folder) : folder(folder) {
        write_bytes(folder / "keep-1.txt", "one");
        write_bytes(folder / "deep/keep-2.txt", "two");
    }
    // Existence is checked first, so the read happens only on a file that is there. Comparing the
    // content also catches a file that was emptied or rewritten in place.
    bool intact() const {
        return fs::exists(folder / "keep-1.txt") && fs::exists(folder / "deep/keep-2.txt") &&
               test::read_bytes(folder / "deep/keep-2.txt") == "two";
    }
    fs::path folder;
};

// Keeps the last path component only and drops the order, so tests need not know in which sequence
// entries were left. Entries of the same name in different folders collapse into one.
std::set<std::string> left_names(const std::vector<LeftEntry>& left) {
    std::set<std::string> names;
    for (const LeftEntry& entry : left) {
        names.insert(entry.path.filename().string());
    }
    return names;
}

TEST(TreeRemoval, PlanCountsWhatTheRemovalDeletes) {
    TempDir dir;
    write_bytes(dir / "tree/a.txt", "12345");
    write_bytes(dir / "tree/sub/b.txt", "123");
    write_bytes(dir / "tree/sub/deeper/c.txt", "");
    fs::create_directories(dir / "tree/empty");

    const TreePlan plan = plan_tree_removal(dir / "tree");
    EXPECT_EQ(plan.tally.files, 3u);
    EXPECT_EQ(plan.tally.folders, 4u);  // sub, deeper, empty and the tree itself
    // 5 + 3 + 0 bytes: the empty file counts as a file but adds nothing here.
    EXPECT_EQ(plan.tally.bytes, 8u);
    EXPECT_TRUE(plan.left.empty());

    // Nothing changed since the plan, so the removal must report exactly the planned numbers.
    const TreeRemovalResult result = remove_planned_tree(plan);
    EXPECT_EQ(result.removed.files, 3u);
    EXPECT_EQ(result.removed.folders, 4u);
    EXPECT_EQ(result.removed.bytes, 8u);
    EXPECT_TRUE(result.left.empty());
    EXPECT_FALSE(fs::exists(dir / "tree"));
}

TEST(TreeRemoval, KeptTopLosesOnlyWhatItHolds) {
    TempDir dir;
    write_bytes(dir / "root/a.txt", "x");
    write_bytes(dir / "root/sub/b.txt", "y");
    TreeRemovalOptions options;
    options.keep_top = true;
    const TreePlan plan = plan_tree_removal(dir / "root", options);
    // Only sub is counted; a kept top is not part of the tally.
    EXPECT_EQ(plan.tally.folders, 1u);
    const TreeRemovalResult result = remove_planned_tree(plan, options);
    EXPECT_EQ(result.removed.files, 2u);
    EXPECT_EQ(result.removed.folders, 1u);
    EXPECT_TRUE(fs::is_directory(dir / "root"));
    EXPECT_TRUE(fs::is_empty(dir / "root"));
}

TEST(TreeRemoval, MissingPathPlansNothingAndIsNoError) {
    TempDir dir;
    const TreePlan plan = plan_tree_removal(dir / "missing");
    EXPECT_TRUE(plan.entries.empty());
    EXPECT_TRUE(plan.left.empty());
    const TreeRemovalResult result = remove_planned_tree(plan);
    // Both counts are unsigned, so a sum of zero means that each is zero.
    EXPECT_EQ(result.removed.files + result.removed.folders, 0u);
}

TEST(TreeRemoval, NewAndChangedFilesStayWithTheirFolders) {
    TempDir dir;
    write_bytes(dir / "tree/gone.txt", "1");
    write_bytes(dir / "tree/changed.txt", "1");
    write_bytes(dir / "tree/sub/old.txt", "1");
    const TreePlan plan = plan_tree_removal(dir / "tree");

    // The new content is 5 bytes instead of 1, so the change shows in the size even if the file's
    // time does not move visibly between the two writes.
    write_bytes(dir / "tree/changed.txt", "grown");
    // Absent from the plan, so it must survive, and sub cannot go while it holds this file.
    write_bytes(dir / "tree/sub/new.txt", "new");
    const TreeRemovalResult result = remove_planned_tree(plan);

    EXPECT_FALSE(fs::exists(dir / "tree/gone.txt"));
    EXPECT_FALSE(fs::exists(dir / "tree/sub/old.txt"));
    EXPECT_EQ(test::read_bytes(dir / "tree/changed.txt"), "grown");
    EXPECT_EQ(test::read_bytes(dir / "tree/sub/new.txt"), "new");
    // gone.txt and sub/old.txt, one byte each, which also gives the byte count of 2 below.
    EXPECT_EQ(result.removed.files, 2u);
    // Both planned folders still hold something: sub has new.txt, and the top has changed.txt and
    // sub.
    EXPECT_EQ(result.removed.folders, 0u);
    EXPECT_EQ(result.removed.bytes, 2u);
    // One item per entry left: the changed file, and the folder holding what the plan never saw. The
    // top stays silently: what it holds is already listed.
    EXPECT_EQ(left_names(result.left), (std::set<std::string>{"changed.txt", "sub"}));
}

// Holds a file open the way another program would: on Windows without sharing deletion, on POSIX an
// open descriptor that the process table shows.
class HeldOpen {
public:
    explicit HeldOpen(const fs::path& path) {
#ifdef _WIN32
        // Sharing reads but not deletion makes a delete by anyone else fail while this handle is
        // open.
        handle_ =
            ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
#else
        // An open descriptor does not stop an unlink on POSIX, so here the removal can learn of
        // the holder only from the table of open files it is given.
        fd_ = ::open(path.c_str(), O_RDONLY);
#endif
    }
    ~HeldOpen() {
#ifdef _WIN32
        ::CloseHandle(handle_);
#else
        ::close(fd_);
#endif
    }

private:
#ifdef _WIN32
    HANDLE handle_;
#else
    int fd_;
#endif
};

TEST(TreeRemoval, HeldOpenFileStaysAndTheRestOfItsFolderGoes) {
    TempDir dir;
    write_bytes(dir / "tree/sub/locked.bin", "1234");
    write_bytes(dir / "tree/sub/free.bin", "12");
    const TreePlan plan = plan_tree_removal(dir / "tree");
    // Opened after the plan: the removal asks again.
    HeldOpen held(dir / "tree/sub/locked.bin");
    // Taken after the file was opened, since an earlier snapshot would not contain it. The options
    // keep only a pointer, so the snapshot has to live until the removal returns.
    const OpenFiles open_files = OpenFiles::of_all_processes();
    TreeRemovalOptions options;
    options.open_files = &open_files;

    const TreeRemovalResult result = remove_planned_tree(plan, options);
    EXPECT_TRUE(fs::exists(dir / "tree/sub/locked.bin"));
    EXPECT_FALSE(fs::exists(dir / "tree/sub/free.bin"));
    EXPECT_EQ(result.removed.files, 1u);
    EXPECT_EQ(result.removed.bytes, 2u);
    // sub still holds locked.bin and the top still holds sub, so neither folder can go, and
    // neither is listed as a failure of its own.
    EXPECT_EQ(result.removed.folders, 0u);
    ASSERT_EQ(result.left.size(), 1u);
    EXPECT_EQ(result.left[0].path.filename(), "locked.bin");
    // The class is compared and not the raw code, because the refusal comes about differently on
    // the two platforms.
    EXPECT_EQ(classify_failure(result.left[0].error), FailureClass::in_use);
}

TEST(TreeRemoval, LinksAtTheTopAndDeepDownGoAsLinks) {
    TARVENIX_SKIP_UNDER_WINE("its CreateSymbolicLinkW is a stub that makes no link");
    TempDir dir;
    Sentinels sentinels(dir / "outside");
    write_bytes(dir / "tree/a/b/c/file.txt", "x");
    // One link lies directly in the tree, one three folders down, and one outside it that is later
    // passed as the path itself. The first that cannot be made ends the test as skipped.
    if (!make_folder_link(sentinels.folder, dir / "tree/top-link") ||
        !make_folder_link(sentinels.folder, dir / "tree/a/b/c/deep-link") ||
        !make_folder_link(sentinels.folder, dir / "given-link")) {
        GTEST_SKIP() << "this account may not create symbolic links";
    }
    TreeRemovalResult result = remove_planned_tree(plan_tree_removal(dir / "tree"));
    EXPECT_TRUE(result.left.empty());
    EXPECT_EQ(result.removed.files, 3u);  // the file and both links
    EXPECT_FALSE(fs::exists(dir / "tree"));

    // A link given as the path goes itself; its target is not emptied.
    result = remove_planned_tree(plan_tree_removal(dir / "given-link"));
    EXPECT_EQ(result.removed.files, 1u);
    // symlink_status looks at the link itself; a plain exists would follow it and answer for the
    // target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "given-link")));
    EXPECT_TRUE(sentinels.intact());
}

TEST(TreeRemoval, RootOfTheFileSystemIsRefused) {
    // Only the plan is made here, and it must not be handed on to a removal: the path is the real
    // root of the current drive or file system.
    const TreePlan plan = plan_tree_removal(fs::current_path().root_path());
    EXPECT_TRUE(plan.entries.empty());
    // The refusal is reported as the single left entry and the plan holds nothing to delete.
    ASSERT_EQ(plan.left.size(), 1u);
    EXPECT_EQ(plan.left[0].error, make_error_code(RemovalError::top_is_root));
}

TEST(TreeRemoval, FailuresAreClassedByTheirCode) {
    struct Case {
        std::error_code error;
        FailureClass expected;
    };
    // The codes of the removal itself come first, then raw system codes of the platform. Only
    // in_use and needs_admin are told apart; anything else, such as a changed file, falls to
    // other.
    const Case cases[] = {
        {make_error_code(RemovalError::in_use), FailureClass::in_use},
        {make_error_code(RemovalError::changed), FailureClass::other},
#ifdef _WIN32
        {std::error_code(32, std::system_category()), FailureClass::in_use},
        {std::error_code(5, std::system_category()), FailureClass::needs_admin},
        {std::error_code(740, std::system_category()), FailureClass::needs_admin},
        {std::error_code(2, std::system_category()), FailureClass::other},
#else
        {std::make_error_code(std::errc::device_or_resource_busy), FailureClass::in_use},
        {std::make_error_code(std::errc::permission_denied), FailureClass::needs_admin},
        {std::make_error_code(std::errc::operation_not_permitted), FailureClass::needs_admin},
        {std::make_error_code(std::errc::io_error), FailureClass::other},
#endif
    };
    for (const Case& c : cases) {
        EXPECT_EQ(classify_failure(c.error), c.expected) << c.error.message();
    }
}

#ifdef _WIN32

TEST(TreeRemoval, JunctionsGoAsLinksAndAJunctionGivenAsThePathIsRefused) {
    TempDir dir;
    Sentinels sentinels(dir / "outside");
    write_bytes(dir / "tree/deep/file.txt", "x");
    if (!make_junction(sentinels.folder, dir / "tree/deep/junction") ||
        !make_junction(sentinels.folder, dir / "given-junction")) {
        GTEST_SKIP() << "this system makes no folder junctions here: " << junction_failure;
    }
    // Differs from a symbolic link given as the path, which is deleted: a junction at the top is
    // refused already in the plan.
    const TreePlan given = plan_tree_removal(dir / "given-junction");
    ASSERT_EQ(given.left.size(), 1u);
    EXPECT_EQ(given.left[0].error, make_error_code(RemovalError::junction));
    // What the plan refused is carried over into the result, so a caller that reads only the
    // result still sees it.
    EXPECT_TRUE(remove_planned_tree(given).left.size() == 1u);

    const TreeRemovalResult result = remove_planned_tree(plan_tree_removal(dir / "tree"));
    EXPECT_TRUE(result.left.empty());
    EXPECT_EQ(result.removed.files, 2u);  // the file and the junction
    EXPECT_FALSE(fs::exists(dir / "tree"));
    EXPECT_TRUE(sentinels.intact());
}

TEST(TreeRemoval, FolderSwappedForAJunctionAfterThePlanGoesAsALink) {
    TempDir dir;
    Sentinels sentinels(dir / "outside");
    write_bytes(dir / "tree/a/file.txt", "x");
    const TreePlan plan = plan_tree_removal(dir / "tree");
    // The planned path now leads somewhere else: the real folder moves out of the tree and a
    // junction takes its name, so following the plan by name would reach the sentinels.
    fs::rename(dir / "tree/a", dir / "moved-away");
    if (!make_junction(sentinels.folder, dir / "tree/a")) {
        GTEST_SKIP() << "this system makes no folder junctions here: " << junction_failure;
    }
    const TreeRemovalResult result = remove_planned_tree(plan);
    EXPECT_TRUE(sentinels.intact());
    // The planned file is no longer at its planned path, so it is neither deleted at its new place
    // nor reported as left.
    EXPECT_TRUE(fs::exists(dir / "moved-away/file.txt"));
    EXPECT_FALSE(fs::exists(dir / "tree"));
    EXPECT_TRUE(result.left.empty());
}

#endif

#ifndef _WIN32

TEST(TreeRemoval, SocketsPipesAndDevicesAreNeverDeleted) {
    TempDir dir;
    write_bytes(dir / "tree/file.txt", "x");
    // The pipe is only created and not opened, as opening one end would block until the other end
    // is opened.
    ASSERT_EQ(::mkfifo((dir / "tree/pipe").c_str(), 0600), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = (dir / "tree/socket").string();
    // Strictly less, so at least one zero byte of the cleared address remains as terminator after
    // the copy.
    ASSERT_LT(socket_path.size(), sizeof(address.sun_path));
    socket_path.copy(address.sun_path, socket_path.size());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);

    const TreeRemovalResult result = remove_planned_tree(plan_tree_removal(dir / "tree"));
    ::close(sock);
    EXPECT_EQ(result.removed.files, 1u);
    // Without spare_endpoints these entries are kept and listed;
    // SparedEndpointsStayUnlistedWithTheirFolders shows the same kinds kept silently.
    EXPECT_EQ(left_names(result.left), (std::set<std::string>{"pipe", "socket"}));
    EXPECT_TRUE(fs::exists(fs::symlink_status(dir / "tree/pipe")));
    EXPECT_TRUE(fs::exists(fs::symlink_status(dir / "tree/socket")));
}

// A socket bound at `path`, open until the returned descriptor is closed.
int bound_socket(const fs::path& path) {
    // Gives -1 when any step fails. The entry that bind creates in the file system outlasts the
    // descriptor, so tests may close the socket first and check for the path afterwards.
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (sock < 0 || text.size() >= sizeof(address.sun_path)) {
        return -1;
    }
    text.copy(address.sun_path, text.size());
    return ::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 ? sock : -1;
}

// Sets an entry's access and modification times (never following a link) `offset` from `origin`.
bool stamp_at(const fs::path& path, std::int64_t origin_ns, std::chrono::seconds offset) {
    // Works in nanoseconds since the epoch. Access and modification time can be set this way, but
    // the system moves the change time to the present in the same call.
    const std::int64_t at = origin_ns + std::chrono::duration_cast<std::chrono::nanoseconds>(offset).count();
    // Splits the count into whole seconds and the rest: 5'250'000'000 becomes 5 s and 250'000'000
    // ns. The moment must not lie before the epoch, or the rest would turn negative.
    const timespec time{static_cast<time_t>(at / 1'000'000'000), static_cast<long>(at % 1'000'000'000)};
    const timespec times[2] = {time, time};
    return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// Uses the system clock because its epoch matches that of file times; a steady clock could not be
// compared with them.
std::int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

TEST(TreeRemoval, SharedTempLosesOnlyWhatNoRunningProgramCanNeed) {
    using namespace std::chrono_literals;
    TempDir dir;
    const fs::path shared = dir / "shared";
    write_bytes(dir / "outside/target.txt", "t");
    // Taken before the fixtures exist, as the common origin for their stamps and for the cut-off.
    const std::int64_t made = now_ns();
    struct Entry {
        const char* name;
        const char* kind;  // file, folder, socket, fifo, link
        bool recent;       // touched after the cut-off (else two days before it)
        bool goes;
    };
    // Entries directly in the shared folder, then inside folders ("folder/entry"), deepest last.
    const Entry entries[] = {
        {"fresh.txt", "file", true, false},
        {"old.txt", "file", false, true},
        {"old-folder", "folder", false, true},
        {"old-folder/sub", "folder", false, true},
        {"old-folder/sub/old.txt", "file", false, true},
        {"old-folder/link", "link", false, true},  // goes as a link: its target stays
        {"old-with-fresh", "folder", false, false},
        {"old-with-fresh/old.txt", "file", false, false},
        {"old-with-fresh/deep", "folder", false, false},
        {"old-with-fresh/deep/fresh.txt", "file", true, false},
        {"old-with-socket", "folder", false, false},  // an agent's folder: its socket is live
        {"old-with-socket/old.txt", "file", false, false},
        {"old-with-socket/agent", "socket", false, false},
        {"old-with-open", "folder", false, false},  // a program holds a file of it open
        {"old-with-open/held.txt", "file", false, false},
        {"socket", "socket", false, false},
        {"fifo", "fifo", false, false},
        {"old-link", "link", false, false},
        {"systemd-private-abc-chronyd.service-x", "folder", false, false},
        {"systemd-private-abc-chronyd.service-x/tmp.txt", "file", false, false},
        {".X0-lock", "file", false, false},
        {".X11-unix", "folder", false, false},
        {".X11-unix/X0", "socket", false, false},
        {".ICE-unix", "folder", false, false},
        {"lost+found", "folder", false, false},
    };
    std::vector<int> sockets;
    fs::create_directories(shared);
    // Folders are created one level at a time, so in the table a folder has to come before what it
    // holds.
    for (const Entry& entry : entries) {
        const fs::path path = shared / entry.name;
        const std::string kind = entry.kind;
        if (kind == "file") {
            write_bytes(path, "data");
        } else if (kind == "folder") {
            fs::create_directory(path);
        } else if (kind == "link") {
            fs::create_symlink(dir / "outside/target.txt", path);
        } else if (kind == "fifo") {
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        } else {
            // Stored before the check and kept open until the removal is over, so that the sockets
            // are live while it runs.
            sockets.push_back(bound_socket(path));
            ASSERT_GE(sockets.back(), 0) << path;
        }
    }
    // Deepest first, so a folder's own times are not renewed by what is stamped inside it. A file's
    // change time cannot be set back: the cut-off lies just after the fixtures were made, and the
    // recent entries are stamped after it.
    for (auto it = std::rbegin(entries); it != std::rend(entries); ++it) {
        // With the cut-off one minute after made, 2h lands behind it and -48h well before it.
        ASSERT_TRUE(stamp_at(shared / it->name, made, it->recent ? 2h : -48h)) << it->name;
    }
    // Describes the held file by volume and file number alone, so the open file is recognised by
    // identity and not by its path.
    const EntryStamp held = [&] {
        struct stat st {};
        ::lstat((shared / "old-with-open/held.txt").c_str(), &st);
        EntryStamp stamp;
        stamp.volume = static_cast<std::uint64_t>(st.st_dev);
        stamp.id = static_cast<std::uint64_t>(st.st_ino);
        return stamp;
    }();
    // Filled by hand instead of from the running processes, so the result does not depend on what
    // else the machine has open.
    OpenFiles open_files;
    open_files.add(held);

    TreeRemovalOptions options;
    options.keep_top = true;
    options.spare_endpoints = true;
    options.open_files = &open_files;
    // The minute leaves room for the change times of the fixtures, which are the real time of
    // their making. Setup has to finish within it, or old entries would count as recent.
    options.untouched_before = made + std::chrono::duration_cast<std::chrono::nanoseconds>(1min).count();
    const TreePlan plan = plan_tree_removal(shared, options);
    const TreeRemovalResult result = remove_planned_tree(plan, options);
    for (int sock : sockets) {
        ::close(sock);
    }

    for (const Entry& entry : entries) {
        EXPECT_EQ(!fs::exists(fs::symlink_status(shared / entry.name)), entry.goes) << entry.name;
    }
    EXPECT_TRUE(fs::exists(dir / "outside/target.txt"));
    // What stays by the rule is counted, never listed: the kept entries of the top, one each.
    EXPECT_TRUE(result.left.empty()) << result.left.front().path << ": "
                                     << result.left.front().error.message();
    // Top entries only: fresh.txt, the three old-with folders, socket, fifo, old-link, the systemd
    // folder, .X0-lock, .X11-unix, .ICE-unix and lost+found make 12. What they hold is not counted
    // again.
    EXPECT_EQ(plan.spared, 12u);
    EXPECT_EQ(result.removed.files, 3u);  // old.txt, old-folder/sub/old.txt, old-folder/link
    // old-folder and its sub; the other old folders each keep something inside and stay.
    EXPECT_EQ(result.removed.folders, 2u);
    // The age, endpoint and open-file rules already apply while planning, so the announced numbers
    // match what is deleted.
    EXPECT_EQ(plan.tally.files, result.removed.files);
    EXPECT_EQ(plan.tally.folders, result.removed.folders);
}

TEST(TreeRemoval, SharedTempCountsAChangeOfRecordAsATouch) {
    using namespace std::chrono_literals;
    TempDir dir;
    // Unpacked with its old modification time a moment ago: its change time is now.
    write_bytes(dir / "shared/unpacked/old-mtime.txt", "x");
    const std::int64_t made = now_ns();
    ASSERT_TRUE(stamp_at(dir / "shared/unpacked/old-mtime.txt", made, -48h));
    ASSERT_TRUE(stamp_at(dir / "shared/unpacked", made, -48h));
    TreeRemovalOptions options;
    options.keep_top = true;
    // An hour before the fixtures: the modification time of two days ago lies before this cut-off,
    // the change time of a moment ago after it, and the later one must decide.
    options.untouched_before = made - std::chrono::duration_cast<std::chrono::nanoseconds>(1h).count();
    const TreePlan plan = plan_tree_removal(dir / "shared", options);
    const TreeRemovalResult result = remove_planned_tree(plan, options);
    EXPECT_TRUE(fs::exists(dir / "shared/unpacked/old-mtime.txt"));
    // Counts unpacked, the one entry at the top, and not the file inside it.
    EXPECT_EQ(plan.spared, 1u);
    EXPECT_TRUE(result.left.empty());
    EXPECT_EQ(result.removed.files, 0u);
}

TEST(TreeRemoval, SparedEndpointsStayUnlistedWithTheirFolders) {
    TempDir dir;
    write_bytes(dir / "temp/file.txt", "x");
    write_bytes(dir / "temp/app/state.txt", "y");
    const int sock = bound_socket(dir / "temp/app/sock");
    ASSERT_GE(sock, 0);
    ASSERT_EQ(::mkfifo((dir / "temp/fifo").c_str(), 0600), 0);
    TreeRemovalOptions options;
    options.keep_top = true;
    options.spare_endpoints = true;
    const TreePlan plan = plan_tree_removal(dir / "temp", options);
    const TreeRemovalResult result = remove_planned_tree(plan, options);
    ::close(sock);
    // Without an age rule the rest goes as before.
    EXPECT_EQ(result.removed.files, 2u);
    EXPECT_FALSE(fs::exists(dir / "temp/app/state.txt"));
    EXPECT_TRUE(fs::exists(fs::symlink_status(dir / "temp/app/sock")));
    EXPECT_TRUE(fs::exists(fs::symlink_status(dir / "temp/fifo")));
    // The app folder, which stays for the sake of its socket, and the fifo: again one per kept
    // entry of the top.
    EXPECT_EQ(plan.spared, 2u);
    EXPECT_TRUE(result.left.empty());
}

TEST(TreeRemoval, LiveSystemTempNames) {
    // The false cases are near misses. The lock name needs its dot and digits between .X and
    // -lock, systemd-private needs the dash and more after it, and a further suffix on .X11-unix
    // makes it an ordinary name.
    const std::pair<const char*, bool> cases[] = {
        {".X11-unix", true},
        {".ICE-unix", true},
        {".XIM-unix", true},
        {".font-unix", true},
        {".Test-unix", true},
        {".X0-lock", true},
        {".X1024-lock", true},
        {".Xa-lock", false},
        {".X-lock", false},
        {"X0-lock", false},
        {"systemd-private-1a2b", true},
        {"systemd-private", false},
        {"snap-private-tmp", true},
        {"lost+found", true},
        {"build-1234", false},
        {".X11-unix-old", false},
    };
    for (const auto& [name, live] : cases) {
        EXPECT_EQ(is_live_system_temp_entry(name), live) << name;
    }
}

TEST(TreeRemoval, OtherUsersEntriesStayWhenAsked) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "giving a file to another user needs root";
    }
    TempDir dir;
    write_bytes(dir / "shared/mine.txt", "m");
    write_bytes(dir / "shared/theirs.txt", "t");
    // The number needs no matching account, as chown takes any id; it only has to differ from the
    // root user running the test.
    ASSERT_EQ(::chown((dir / "shared/theirs.txt").c_str(), 12345, 12345), 0);
    TreeRemovalOptions options;
    options.keep_top = true;
    options.own_entries_only = true;
    const TreeRemovalResult result = remove_planned_tree(plan_tree_removal(dir / "shared", options), options);
    EXPECT_EQ(result.removed.files, 1u);
    EXPECT_TRUE(fs::exists(dir / "shared/theirs.txt"));
    // Unlike entries spared by the age or endpoint rules, another user's entry is listed with its
    // reason.
    ASSERT_EQ(result.left.size(), 1u);
    EXPECT_EQ(result.left[0].error, make_error_code(RemovalError::other_owner));
}

TEST(TreeRemoval, FolderSwappedForALinkAfterThePlanGoesAsALink) {
    TempDir dir;
    Sentinels sentinels(dir / "outside");
    struct Case {
        const char* swapped;  // the planned folder that becomes a link
    };
    // Swaps the direct parent of a planned file first, then a folder higher up, where a whole
    // planned subtree vanishes behind the link.
    for (const Case& c : {Case{"tree/a/b"}, Case{"tree/a"}}) {
        // A new tree for each case, since the removal consumes the previous one; the sentinels are
        // shared.
        TempDir round;
        write_bytes(round / "tree/a/b/file.txt", "x");
        write_bytes(round / "tree/a/other.txt", "y");
        const TreePlan plan = plan_tree_removal(round / "tree");
        fs::rename(round / c.swapped, round / "moved-away");
        fs::create_directory_symlink(sentinels.folder, round / c.swapped);

        const TreeRemovalResult result = remove_planned_tree(plan);
        EXPECT_TRUE(sentinels.intact()) << c.swapped;
        EXPECT_FALSE(fs::exists(fs::symlink_status(round / c.swapped))) << c.swapped;
        // What was moved away is not where the plan saw it, so it stays whole.
        EXPECT_TRUE(fs::exists(round / "moved-away")) << c.swapped;
        // Planned entries that are no longer found are not failures. Only the link and the
        // remaining folders are there to delete, so the tree goes completely.
        EXPECT_TRUE(result.left.empty()) << c.swapped;
        EXPECT_FALSE(fs::exists(round / "tree")) << c.swapped;
    }
}

// A thread keeps swapping a folder of the tree for a link to the sentinels and back while the tree is
// planned and removed; whatever moment the swap hits, nothing outside the tree goes.
TEST(TreeRemoval, RacingSwapsNeverReachOutside) {
    TempDir dir;
    Sentinels sentinels(dir / "outside");
    // Whether a swap falls into a critical moment is chance, so the race is repeated many times.
    for (int round = 0; round < 300; ++round) {
        // A fresh name per round, because a round may leave parts of its tree behind.
        const fs::path tree = dir / ("tree-" + std::to_string(round));
        for (int i = 0; i < 4; ++i) {
            write_bytes(tree / "swap" / ("f" + std::to_string(i)), "x");
            write_bytes(tree / "swap/inner" / ("g" + std::to_string(i)), "y");
        }
        write_bytes(tree / "plain.txt", "z");
        std::atomic<bool> stop{false};
        std::thread swapper([&] {
            const fs::path folder = tree / "swap";
            // Beside the tree and on the same file system: a rename can move the folder there, and
            // the removal does not visit it.
            const fs::path aside = dir / ("aside-" + std::to_string(round));
            // Any of these steps may fail, as the removal deletes the same entries meanwhile; the
            // loop simply tries again.
            std::error_code ignored;
            while (!stop.load()) {
                fs::rename(folder, aside, ignored);
                fs::create_directory_symlink(sentinels.folder, folder, ignored);
                std::this_thread::yield();
                fs::remove(folder, ignored);  // removes the link only
                fs::rename(aside, folder, ignored);
            }
        });
        const TreePlan plan = plan_tree_removal(tree);
        // The result is not looked at: what was deleted or left depends on the timing, and only
        // the sentinels have a fixed outcome.
        remove_planned_tree(plan);
        stop.store(true);
        // Joined before the assertion, which may leave the test: destroying a thread that is still
        // joinable would end the program, and the thread uses locals of this round.
        swapper.join();
        ASSERT_TRUE(sentinels.intact()) << "round " << round;
    }
}

#endif

}  // namespace
}  // namespace tarvenix::platform
