/*
 * Checks that DirectoryLister gives each entry of one folder with its kind and does not go down
 * into subfolders. A caller opens a folder, calls next() until it returns false, then looks at the
 * error, and may open another folder with the same lister. Names are compared in the platform's
 * own character type, so none is converted on the way.
 */
#include "platform/dir_lister.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/temp_dir.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace tarvenix::platform {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::write_bytes;

// Collects a whole listing. The map sorts by name, so the order in which the system gives entries
// does not matter.
std::map<fs::path::string_type, EntryKind> list_all(const fs::path& folder, DirectoryLister& lister) {
    std::map<fs::path::string_type, EntryKind> entries;
    std::error_code error;
    EXPECT_TRUE(lister.open(folder, error)) << error.message();
    std::basic_string_view<DirectoryLister::char_type> name;
    EntryKind kind = EntryKind::other;
    while (lister.next(name, kind, error)) {
        // The view is copied into a string of its own, so the map does not depend on the lister's
        // storage.
        entries.emplace(fs::path::string_type(name), kind);
    }
    // next() returns false at the end and on failure alike; only the error tells them apart.
    EXPECT_FALSE(error) << error.message();
    return entries;
}

fs::path::string_type native(const char* name) {
    return fs::path(name).native();
}

// The walk decides on these kinds alone, so each kind of entry must come out as the walk expects.
TEST(DirectoryLister, TellsFoldersFromLinksToFoldersFromEverythingElse) {
    TempDir dir;
    write_bytes(dir / "inner/file.txt", "f");
    write_bytes(dir / "outside/x.txt", "x");
    fs::create_directory(dir / "inner/empty");
    std::error_code link_error;
    // The first link is made with an error code so the test can be skipped; the later ones throw
    // if they fail.
    fs::create_directory_symlink(dir / "outside", dir / "inner/folder-link", link_error);
    if (link_error) {
        // Windows gives symbolic links only to privileged users or in developer mode, and Wine not at all.
        GTEST_SKIP() << "symbolic links cannot be created here: " << link_error.message();
    }
    fs::create_symlink(dir / "outside/x.txt", dir / "inner/file-link");
    fs::create_symlink(dir / "nowhere", dir / "inner/broken-link");
#ifndef _WIN32
    ASSERT_EQ(::mkfifo((dir / "inner/pipe").c_str(), 0600), 0);
#endif

    DirectoryLister lister;
    auto entries = list_all(dir / "inner", lister);
    // Only a link that leads to a folder has a kind of its own. A link to a file and a link to
    // nothing count as other.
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
    // Nothing is carried over from the first listing, and the entries . and .. are not reported.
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
    // After a failed open, next() must give nothing.
    EXPECT_FALSE(lister.next(name, kind, error));
}

}  // namespace
}  // namespace tarvenix::platform
