// The folder walk below many levels: it holds a few open folders whatever the depth, opens the others
// again by name when it comes back to them, and never enters a link or another folder put in the place of
// one it let go.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/folder_scan.h"
#include "platform/dir_lister.h"
#include "support/temp_dir.h"

namespace tarvenix {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::write_bytes;

#ifndef _WIN32

std::size_t open_descriptors() {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), {}));
}

// `depth` nested folders "d", each also holding the folders "a" and "b" with a file in each, so that at
// every level subfolders are still to be entered after the deep one, whatever the listing order.
std::set<fs::path> write_deep_tree(const fs::path& root, int depth) {
    std::set<fs::path> files;
    fs::path at = root;
    for (int level = 0; level < depth; ++level) {
        for (const char* side : {"a", "b"}) {
            write_bytes(at / side / "f.txt", "side");
            files.insert(at / side / "f.txt");
        }
        at /= "d";
    }
    write_bytes(at / "bottom.txt", "bottom");
    files.insert(at / "bottom.txt");
    return files;
}

TEST(DeepWalk, EveryFileOfADeepTreeWithFewFoldersHeldOpen) {
    TempDir dir;
    const std::set<fs::path> expected = write_deep_tree(dir / "tree", 200);
    const std::size_t before = open_descriptors();
    std::size_t most = before;
    std::vector<fs::path> walked;
    FileWalker walker(dir / "tree");
    for (WalkedFile file; walker.next(file);) {
        EXPECT_FALSE(file.folder_error) << fs::path(file.path) << ": " << file.folder_error.message();
        walked.emplace_back(file.path);
        most = std::max(most, open_descriptors());
    }
    EXPECT_EQ(walked.size(), expected.size());
    EXPECT_EQ(std::set<fs::path>(walked.begin(), walked.end()), expected);
    // The root, the folders held on top and the folder whose files are yielded, with room to spare.
    EXPECT_LE(most - before, WALK_FOLDERS_HELD + 4);
    EXPECT_EQ(count_files(dir / "tree"), static_cast<std::int64_t>(expected.size()));
}

// A folder let go by the walk is swapped, while the walk is below it, for a link or for another folder of
// its name holding subfolders of the same names. Its subfolders still to be entered are then yielded as
// folders that cannot be read, and nothing of what was put in its place is walked.
TEST(DeepWalk, AFolderSwappedWhileLetGoIsNeverEntered) {
    enum class Swap { link, folder };
    for (const Swap swap : {Swap::link, Swap::folder}) {
        TempDir dir;
        const fs::path tree = dir / "tree";
        // "top" holds the deep chain and several side folders; the chain is given a name that the listing
        // does not put last, so that side folders are still to be entered when the walk comes back.
        std::vector<std::string> sides;
        for (int i = 0; i < 6; ++i) {
            sides.push_back("side" + std::to_string(i));
            write_bytes(tree / "top" / sides.back() / "f.txt", "side");
        }
        std::string chain;
        for (int attempt = 0; chain.empty(); ++attempt) {
            ASSERT_LT(attempt, 50) << "the listing always put the chain last";
            const std::string name = "chain" + std::to_string(attempt);
            fs::create_directory(tree / "top" / name);
            platform::DirectoryLister lister;
            std::error_code error;
            ASSERT_TRUE(lister.open(tree / "top", error));
            std::basic_string_view<fs::path::value_type> entry;
            platform::EntryKind kind{};
            std::string last;
            while (lister.next(entry, kind, error)) {
                last = std::string(entry);
            }
            if (last != name) {
                chain = name;
            } else {
                fs::remove(tree / "top" / name);
            }
        }
        fs::path bottom = tree / "top" / chain;
        for (std::size_t level = 0; level < WALK_FOLDERS_HELD + 8; ++level) {
            bottom /= "d";
        }
        write_bytes(bottom / "bottom.txt", "bottom");
        // What is put in the place of "top": the same side folders, holding other files.
        const fs::path other = dir / "other";
        for (const auto& side : sides) {
            write_bytes(other / side / "planted.txt", "planted");
        }

        std::vector<fs::path> walked;
        std::vector<fs::path> unreadable;
        bool swapped = false;
        FileWalker walker(tree);
        for (WalkedFile file; walker.next(file);) {
            const fs::path path(file.path);
            (file.folder_error ? unreadable : walked).push_back(path);
            if (path == bottom / "bottom.txt") {
                fs::rename(tree / "top", dir / "moved");
                if (swap == Swap::link) {
                    fs::create_directory_symlink(other, tree / "top");
                } else {
                    fs::rename(other, tree / "top");
                }
                swapped = true;
            }
        }
        const char* label = swap == Swap::link ? "link" : "folder";
        ASSERT_TRUE(swapped) << label;
        for (const auto& path : walked) {
            EXPECT_NE(path.filename(), "planted.txt") << label << ": " << path;
        }
        // Every side folder is either walked before the chain or told as unreadable after it.
        std::size_t sides_walked = 0;
        for (const auto& path : walked) {
            sides_walked += path.filename() == "f.txt" ? 1 : 0;
        }
        EXPECT_GE(unreadable.size(), 1u) << label;
        EXPECT_EQ(sides_walked + unreadable.size(), sides.size()) << label;
        for (const auto& path : unreadable) {
            EXPECT_EQ(path.parent_path(), tree / "top") << label;
        }
    }
}

#endif

}  // namespace
}  // namespace tarvenix
