/*
 * Checks that a folder watch tells changes below its root, reports a root that has gone, and does
 * not look beyond links. News comes in batches at times the tests cannot foresee, so they make a
 * change and then collect batches until the expected path appears or a deadline passes. A change
 * may be told by the file's own path or by a folder above it, and the helpers accept either where
 * a reader would find the file both ways.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/folder_watch.h"
#include "support/skip_under_wine.h"
#include "support/temp_dir.h"

namespace tarvenix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::Contains;

// Everything the watch tells within `limit`, until `done` says enough.
template <class Done>
platform::FolderNews gather(platform::FolderWatch& watch, Done done,
                            std::chrono::milliseconds limit = 5000ms) {
    platform::FolderNews all;
    const auto until = std::chrono::steady_clock::now() + limit;
    // The test for enough comes before the wait, on what has been collected so far, so a change
    // told in the first batch ends the loop at once. The deadline is looked at between waits of up
    // to 100 ms and can be overrun by about that much.
    while (!done(all) && std::chrono::steady_clock::now() < until) {
        platform::FolderNews news = watch.wait(100ms);
        all.paths.insert(all.paths.end(), news.paths.begin(), news.paths.end());
        // Overflow stays set once any batch has reported it.
        all.overflow = all.overflow || news.overflow;
        all.lost_roots.insert(all.lost_roots.end(), news.lost_roots.begin(), news.lost_roots.end());
    }
    return all;
}

bool holds(const platform::FolderNews& news, const fs::path& path) {
    return std::find(news.paths.begin(), news.paths.end(), path) != news.paths.end();
}

// The file, or a folder of it below `root`, was told: either way its reader finds it (a told folder is
// listed).
bool tells(const platform::FolderNews& news, const fs::path& root, const fs::path& path) {
    // For root/later/deep.txt this tries the file, then root/later, and stops at the root, which
    // does not count. The second condition ends the walk for a path outside the root, since the
    // parent of "/" is "/" again.
    for (fs::path at = path; at != root && at.has_relative_path(); at = at.parent_path()) {
        if (holds(news, at)) {
            return true;
        }
    }
    return false;
}

class FolderWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Paths are compared exactly, so the root is resolved first: the temporary folder may
        // itself be reached through a link. Using a subfolder leaves room beside the root for
        // files that must not be told.
        root = fs::canonical(dir.path()) / "watched";
        fs::create_directories(root / "existing");
        std::error_code error;
        // A fatal failure here keeps the test body from running with a watch that has no root.
        ASSERT_TRUE(watch->add_root(root, error)) << error.message();
    }

    test::TempDir dir;
    fs::path root;
    // Declared last, so it is destroyed first, before the temporary folder it watches.
    std::unique_ptr<platform::FolderWatch> watch = platform::make_folder_watch();
};

struct Change {
    const char* what;
    std::function<fs::path(const fs::path&)> change;  // makes the change, returns what must be told
};

// The changes run in order on one folder and may build on each other: the removal case deletes the
// file that the first case made.
void expect_told(platform::FolderWatch& watch, const fs::path& root, const std::vector<Change>& changes) {
    for (const auto& each : changes) {
        const fs::path expected = each.change(root);
        const auto news = gather(watch, [&](const auto& all) { return tells(all, root, expected); });
        EXPECT_TRUE(tells(news, root, expected)) << each.what;
    }
}

TEST_F(FolderWatchTest, TellsNewWrittenRenamedAndRemovedFiles) {
    // Adding the root is not news: the subfolder that was already there must not be told as a
    // change.
    EXPECT_TRUE(watch->wait(50ms).empty());
    expect_told(*watch, root,
                {
                    {"a new file",
                     [](const fs::path& r) {
                         test::write_bytes(r / "new.txt", "x");
                         return r / "new.txt";
                     }},
                    {"a rename",
                     [](const fs::path& r) {
                         test::write_bytes(r / "setup.exe.crdownload", "z");
                         // Both names lie in the root, as when a browser finishes a download. The
                         // new name is the one that must be told.
                         fs::rename(r / "setup.exe.crdownload", r / "setup.exe");
                         return r / "setup.exe";
                     }},
                    {"a removal",
                     [](const fs::path& r) {
                         fs::remove(r / "new.txt");
                         return r / "new.txt";
                     }},
                    {"a folder made after the start",
                     [](const fs::path& r) {
                         fs::create_directories(r / "later");
                         return r / "later";
                     }},
                });
}

TEST_F(FolderWatchTest, TellsFilesBelowSubfolders) {
    TARVENIX_SKIP_UNDER_WINE("a subtree watch tells nothing of changes inside its subfolders");
    expect_told(*watch, root,
                {
                    {"a file in a folder that existed",
                     [](const fs::path& r) {
                         test::write_bytes(r / "existing" / "in.bin", "y");
                         return r / "existing" / "in.bin";
                     }},
                    {"a file below a folder made after the start",
                     [](const fs::path& r) {
                         fs::create_directories(r / "later");
                         // A file written at once may precede the new folder's watch: the folder is told
                         // too, and its reader lists it.
                         test::write_bytes(r / "later" / "deep.txt", "w");
                         return r / "later" / "deep.txt";
                     }},
                });
    // Once its folder is watched, a later write in it is told by name.
    test::write_bytes(root / "later" / "second.txt", "v");
    // This asks for the file's own path. News of the folder alone, which was enough above, would
    // not do here.
    const auto news =
        gather(*watch, [&](const auto& all) { return holds(all, root / "later" / "second.txt"); });
    EXPECT_TRUE(holds(news, root / "later" / "second.txt"));
}

TEST_F(FolderWatchTest, NothingBeyondALinkIsTold) {
    const fs::path outside = fs::canonical(dir.path()) / "outside";
    fs::create_directories(outside);
    std::error_code error;
    fs::create_directory_symlink(outside, root / "link", error);
    if (error) {
        GTEST_SKIP() << "no folder links here: " << error.message();
    }
    // The result is not needed. This waits until the link itself has been told, so that the watch
    // has met it before anything changes behind it.
    gather(*watch, [&](const auto& all) { return holds(all, root / "link"); });
    test::write_bytes(outside / "far.txt", "far");
    // That nothing is told can only be shown by waiting, so the condition is never met and the
    // full 500 ms pass.
    const auto news = gather(
        *watch, [](const auto&) { return false; }, 500ms);
    // The far file could be told through the link or by its real place; neither may appear.
    EXPECT_FALSE(holds(news, root / "link" / "far.txt"));
    EXPECT_FALSE(holds(news, outside / "far.txt"));
}

TEST_F(FolderWatchTest, ARemovedRootIsLost) {
    TARVENIX_SKIP_UNDER_WINE("a watch whose folder is removed never completes");
    fs::remove_all(root);
    const auto news = gather(*watch, [](const auto& all) { return !all.lost_roots.empty(); });
    // Other lost roots, or the same one told twice, would not fail this.
    EXPECT_THAT(news.lost_roots, Contains(root));
}

TEST(FolderWatch, AMissingRootIsRefused) {
    test::TempDir dir;
    std::error_code error;
    EXPECT_FALSE(platform::make_folder_watch()->add_root(dir / "missing", error));
    EXPECT_TRUE(error);
}

}  // namespace
}  // namespace tarvenix
