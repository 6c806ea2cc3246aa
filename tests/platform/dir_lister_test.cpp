#include "platform/dir_lister.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/skip_under_wine.h"
#include "support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace tarvenix::platform {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::write_bytes;

std::map<fs::path::string_type, EntryKind> list_all(const fs::path& folder, DirectoryLister& lister) {
    std::map<fs::path::string_type, EntryKind> entries;
    std::error_code error;
    EXPECT_TRUE(lister.open(folder, error)) << error.message();
    std::basic_string_view<DirectoryLister::char_type> name;
    EntryKind kind = EntryKind::other;
    while (lister.next(name, kind, error)) {
        entries.emplace(fs::path::string_type(name), kind);
    }
    EXPECT_FALSE(error) << error.message();
    return entries;
}

fs::path::string_type native(const char* name) {
    return fs::path(name).native();
}

// Makes a symbolic link; false when the system refuses. MinGW's library has no symbolic links ("not
// implemented"), so on Windows the system is asked directly, which an account without the right to make
// links (no administrator, no developer mode) is refused.
bool make_link(const fs::path& target, const fs::path& link, bool to_directory) {
#ifdef _WIN32
    DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    if (to_directory) {
        flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
    }
    // Wine's CreateSymbolicLinkW answers success without making anything, so the link is looked for.
    const DWORD made = ::CreateSymbolicLinkW(link.c_str(), target.c_str(), flags) != 0
                           ? ::GetFileAttributesW(link.c_str())
                           : INVALID_FILE_ATTRIBUTES;
    return made != INVALID_FILE_ATTRIBUTES && (made & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
#else
    if (to_directory) {
        fs::create_directory_symlink(target, link);
    } else {
        fs::create_symlink(target, link);
    }
    return true;
#endif
}

// The walk decides on these kinds alone, so each kind of entry must come out as the walk expects.
TEST(DirectoryLister, TellsFoldersFromLinksToFoldersFromEverythingElse) {
    TARVENIX_SKIP_UNDER_WINE("its CreateSymbolicLinkW is a stub that makes no link");
    TempDir dir;
    write_bytes(dir / "inner/file.txt", "f");
    write_bytes(dir / "outside/x.txt", "x");
    fs::create_directory(dir / "inner/empty");
    if (!make_link(dir / "outside", dir / "inner/folder-link", true) ||
        !make_link(dir / "outside/x.txt", dir / "inner/file-link", false) ||
        !make_link(dir / "nowhere", dir / "inner/broken-link", false)) {
        GTEST_SKIP() << "this account may not create symbolic links";
    }
#ifndef _WIN32
    ASSERT_EQ(::mkfifo((dir / "inner/pipe").c_str(), 0600), 0);
#endif

    DirectoryLister lister;
    auto entries = list_all(dir / "inner", lister);
    std::map<fs::path::string_type, EntryKind> expected = {
        {native("file.txt"), EntryKind::other},
        {native("empty"), EntryKind::directory},
        {native("folder-link"), EntryKind::link_to_directory},
        {native("file-link"), EntryKind::other},
        {native("broken-link"), EntryKind::other},
    };
#ifndef _WIN32
    expected.emplace(native("pipe"), EntryKind::other);
#endif
    EXPECT_EQ(entries, expected);

    // The same lister serves the next folder.
    entries = list_all(dir / "inner/empty", lister);
    EXPECT_TRUE(entries.empty());
}

TEST(DirectoryLister, FolderThatCannotBeListedFails) {
    TempDir dir;
    write_bytes(dir / "file.txt", "f");
    DirectoryLister lister;
    std::error_code error;
    EXPECT_FALSE(lister.open(dir / "missing", error));
    EXPECT_TRUE(error);
    EXPECT_FALSE(lister.open(dir / "file.txt", error));
    EXPECT_TRUE(error);
    std::basic_string_view<DirectoryLister::char_type> name;
    EntryKind kind = EntryKind::other;
    EXPECT_FALSE(lister.next(name, kind, error));
}

}  // namespace
}  // namespace tarvenix::platform
