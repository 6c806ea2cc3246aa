/*
 * Exercises the folder walk and the scan built on it, against real files in temporary folders. The
 * first tests fix which paths FileWalker yields, in what order and in what written form; the later
 * ones run scan_folder and compare its issues, log lines and progress calls with what the files
 * should produce. Recorder collects the callbacks, and inspect_file serves as a second opinion on
 * single files. Listing order belongs to the file system, so tests either sort, look paths up or
 * rely only on the order the walk promises.
 */
#include "engine/folder_scan.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/file_checks.h"
#include "support/skip_under_wine.h"
#include "support/temp_dir.h"
#include "support/zip_fixture.h"

namespace tarvenix {
namespace {

namespace fs = std::filesystem;
using test::build_zip;
using test::TempDir;
using test::write_bytes;

// Gives the walk's paths relative to root, in the order yielded. fs::relative resolves links whose
// target exists, so a link to a real file would appear under its target's path; a broken link has
// nothing to resolve to and keeps its own name.
std::vector<fs::path> walk(const fs::path& root) {
    std::vector<fs::path> paths;
    FileWalker walker = iter_files(root);
    fs::path path;
    while (walker.next(path)) {
        paths.push_back(fs::relative(path, root));
    }
    return paths;
}

TEST(IterFiles, SkipsDollarFoldersAndFolderLinksYieldsBrokenLinks) {
    TARVENIX_SKIP_UNDER_WINE("its CreateSymbolicLinkW is a stub that makes no link");
    TempDir dir;
    write_bytes(dir / "top.txt", "t");
    write_bytes(dir / "$data.txt", "d");
    write_bytes(dir / "$RECYCLE.BIN/deleted.txt", "x");
    write_bytes(dir / "sub/inner.txt", "i");
    write_bytes(dir / "sub/$Trash/deep.txt", "x");
    write_bytes(dir / "sub/deeper/leaf.txt", "l");
    write_bytes(dir / "outside/elsewhere.txt", "o");
    // The target lies outside "sub", so following this link would add elsewhere.txt to the first
    // walk. In the walk of the whole folder the same file would be met twice, giving 7 paths
    // instead of 6.
    fs::create_directory_symlink(dir / "outside", dir / "sub/link-to-folder");
    fs::create_symlink(dir / "nowhere", dir / "sub/broken-link");

    auto paths = walk(dir / "sub");
    std::sort(paths.begin(), paths.end());
    const std::vector<fs::path> expected = {"broken-link", "deeper/leaf.txt", "inner.txt"};
    EXPECT_EQ(paths, expected);

    const auto all = walk(dir.path());
    // The dollar rule concerns folders only: a file whose name starts with $ is still yielded.
    EXPECT_EQ(std::count(all.begin(), all.end(), fs::path("$data.txt")), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), fs::path("$RECYCLE.BIN/deleted.txt")), 0);
    // The count and the walk must apply the same skipping rules, since the scan reports progress
    // against a total.
    EXPECT_EQ(count_files(dir.path()), static_cast<std::int64_t>(all.size()));
    EXPECT_EQ(all.size(), 6u);  // top, $data, inner, broken-link, leaf, elsewhere
}

TEST(IterFiles, FilesOfAFolderComeBeforeItsSubfolders) {
    TempDir dir;
    write_bytes(dir / "a/deep/x.txt", "x");
    write_bytes(dir / "a/y.txt", "y");
    write_bytes(dir / "b/z.txt", "z");
    write_bytes(dir / "root.txt", "r");
    const auto paths = walk(dir.path());
    ASSERT_EQ(paths.size(), 4u);
    EXPECT_EQ(paths[0], "root.txt");
    const auto pos = [&](const char* p) {
        return std::find(paths.begin(), paths.end(), fs::path(p)) - paths.begin();
    };
    EXPECT_LT(pos("a/y.txt"), pos("a/deep/x.txt"));
    // Depth first: a subtree is finished before its sibling starts.
    if (pos("a/y.txt") < pos("b/z.txt")) {
        // Going breadth first would give a/y.txt, b/z.txt, a/deep/x.txt, which fails here. Whether
        // "a" or "b" is listed first is left open, hence the two branches.
        EXPECT_LT(pos("a/deep/x.txt"), pos("b/z.txt"));
    } else {
        EXPECT_GT(pos("a/y.txt"), pos("b/z.txt"));
    }
}

// The scan reports paths as the walk builds them; they must be the paths the standard listing gives,
// whatever form the root was written in.
TEST(IterFiles, PathsAreFolderSlashName) {
    TempDir dir;
    write_bytes(dir / "a.txt", "a");
    write_bytes(dir / "sub/b.log", "b");
    write_bytes(dir / "sub/deeper/c.ini", "c");
    // The three spellings are a plain root, one ending in a separator and one with ".." in it.
    // Each must be kept as the prefix of the yielded paths, not normalised.
    for (const fs::path& root : {dir.path(), fs::path(dir.path().native() + fs::path::preferred_separator),
                                 dir.path() / "sub" / ".." / "sub"}) {
        std::vector<fs::path> expected;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            // The standard iterator also returns the folders themselves, which the walk does not
            // yield as files.
            if (!entry.is_directory()) {
                expected.push_back(entry.path());
            }
        }
        std::vector<fs::path> walked;
        FileWalker walker(root);
        fs::path path;
        while (walker.next(path)) {
            walked.push_back(path);
        }
        std::sort(expected.begin(), expected.end());
        std::sort(walked.begin(), walked.end());
        EXPECT_EQ(walked, expected) << root;
        for (const auto& p : walked) {
            // Comparing paths with == goes element by element and overlooks a doubled separator,
            // so the check above would accept "dir//a.txt" for "dir/a.txt". Comparing the native
            // strings catches it.
            EXPECT_EQ(p.native(), (p.parent_path() / p.filename()).native());
        }
    }
}

// Skipping applies to folders met below the root; a folder the caller names explicitly is walked
// whatever its name.
TEST(IterFiles, RootItselfMayStartWithDollar) {
    TempDir dir;
    write_bytes(dir / "$root/file.txt", "f");
    EXPECT_EQ(count_files(dir / "$root"), 1);
}

// Keeps what a scan reports, for checking afterwards. The callbacks hold a pointer to this object,
// so it must stay in place and outlive the scan that uses them.
struct Recorder {
    std::vector<std::string> lines;
    std::vector<std::pair<long long, long long>> progress;
    LogCallback log() {
        return [this](const std::string& line) { lines.push_back(line); };
    }
    ProgressCallback on_progress() {
        return [this](long long scanned, long long total, const fs::path&) {
            progress.emplace_back(scanned, total);
        };
    }
};

TEST(ScanFolder, EmptyFolder) {
    TempDir dir;
    Recorder recorder;
    const auto issues = scan_folder(dir.path(), recorder.log(), recorder.on_progress());
    EXPECT_TRUE(issues.empty());
    // With no files there is no progress call at all, not even one for 0 of 0, while the three log
    // lines still appear.
    EXPECT_TRUE(recorder.progress.empty());
    const std::vector<std::string> expected = {"[>] Starting scan for: " + dir.path().string(),
                                               "[i] Estimated total files: 0",
                                               "[+] Scan completed. Issues found: 0"};
    EXPECT_EQ(recorder.lines, expected);
}

TEST(ScanFolder, FindsEachKindOnceWithItsLogLine) {
    TARVENIX_SKIP_UNDER_WINE("its CreateSymbolicLinkW is a stub that makes no link");
    TempDir dir;
    write_bytes(dir / "ok.txt", "fine");
    write_bytes(dir / "bad.log", "\xFF\xFEu\0t\0f\0");
    write_bytes(dir / "PHOTO.JPG", "not an image");
    write_bytes(dir / "empty.png", "");
    write_bytes(dir / "fine.png", "\x89PNG\r\n\x1A\n");
    write_bytes(dir / "broken.zip", build_zip({{"a.txt", "alpha"}, {"b.txt", "beta", true, true}}));
    write_bytes(dir / "notzip.zip", "plain text");
    // These bytes are not valid UTF-8, yet no issue is expected: the extension decides which check
    // a file gets, and .exe gets none of the content checks.
    write_bytes(dir / "program.exe", std::string("\xFF\xFE\x00", 3));
    fs::create_symlink(dir / "vanished.zip", dir / "dangling.zip");
    write_bytes(dir / "sub/$RECYCLE.BIN/skipped.log", "\xFF");

    Recorder recorder;
    const auto issues = scan_folder(dir.path(), recorder.log(), recorder.on_progress());

    auto find = [&](const char* name) {
        return std::find_if(issues.begin(), issues.end(),
                            [&](const FileIssue& i) { return i.path == dir / name; });
    };
    // The count must hold before going on, because the lines below dereference what find returns.
    // The six are bad.log, PHOTO.JPG, empty.png, broken.zip, notzip.zip and dangling.zip.
    ASSERT_EQ(issues.size(), 6u);
    EXPECT_EQ(find("bad.log")->kind, IssueKind::TextEncodingIssue);
    EXPECT_EQ(find("bad.log")->message, TEXT_NOT_UTF8);
    EXPECT_EQ(find("PHOTO.JPG")->kind, IssueKind::ImageCorruption);
    EXPECT_EQ(find("empty.png")->message, IMAGE_HEADER_INVALID);
    EXPECT_EQ(find("broken.zip")->message, "The ZIP archive is corrupted at entry: b.txt");
    EXPECT_TRUE(find("broken.zip")->repairable);
    EXPECT_EQ(find("notzip.zip")->message, ZIP_INVALID_STRUCTURE);
    EXPECT_EQ(find("dangling.zip")->kind, IssueKind::ReadError);  // reported once, not also as zip-corruption
    EXPECT_FALSE(find("dangling.zip")->repairable);

    // Progress covers every file walked, not only the faulty ones: the nine include ok.txt,
    // program.exe and the dangling link, but not skipped.log in its $ folder.
    EXPECT_EQ(recorder.progress.size(), 9u);
    EXPECT_EQ(recorder.progress.back(), std::make_pair(9LL, 9LL));
    const auto has = [&](const std::string& line) {
        return std::find(recorder.lines.begin(), recorder.lines.end(), line) != recorder.lines.end();
    };
    EXPECT_TRUE(has("[!] Problematic text file: " + (dir / "bad.log").string()));
    EXPECT_TRUE(has("[!] Suspicious image: " + (dir / "PHOTO.JPG").string()));
    EXPECT_TRUE(has("[!] Corrupted ZIP: " + (dir / "broken.zip").string()));
    EXPECT_TRUE(has("[!] File cannot be read: " + (dir / "dangling.zip").string()));
    EXPECT_EQ(recorder.lines.back(), "[+] Scan completed. Issues found: 6");
}

// The scan judges files by their native names; it must agree with inspect_file, which the window uses to
// re-check one result, on every extension rule (case, several dots, a leading dot, no dot).
TEST(ScanFolder, AgreesWithInspectFileOnEveryName) {
    TempDir dir;
    const char* names[] = {"bad.TXT", "bad.Log", "photo.backup.JPG", "bad.tif", ".txt",
                           "bad.",    "noext",   "bad.txt.bak",      "a.ZIP",   "b.Zip",
                           "c.jpeg",  "d.YAML",  "e.Json",           "$bad.csv"};
    for (const char* name : names) {
        // The same bytes fail as text, image and archive, so whether an issue appears depends on
        // the name alone. Five of the 14 names produce none: bad.tif, .txt, "bad.", noext and
        // bad.txt.bak.
        write_bytes(dir / name, "\xFF\xFE bad for text, images and archives");
    }
    const auto issues = scan_folder(dir.path(), [](const std::string&) {});
    std::vector<FileIssue> expected;
    FileWalker walker(dir.path());
    fs::path path;
    while (walker.next(path)) {
        if (auto issue = inspect_file(path)) {
            expected.push_back(*issue);
        }
    }
    // Compared without sorting, so the scan must also report issues in walk order; both passes
    // list the same unchanged folder.
    EXPECT_EQ(issues, expected);
    // bad.TXT, bad.Log, photo.backup.JPG, a.ZIP, b.Zip, c.jpeg, d.YAML, e.Json, $bad.csv
    EXPECT_EQ(issues.size(), 9u);
}

// A folder where a file was listed: every check reports it as unreadable, naming it.
TEST(ScanFolder, FolderInPlaceOfAFileIsAReadError) {
    TempDir dir;
    fs::create_directories(dir / "looks-like.txt");
    // Called directly because a walk would enter this folder instead of yielding it as a file.
    const auto issue = inspect_file(dir / "looks-like.txt");
    ASSERT_TRUE(issue);
    EXPECT_EQ(issue->kind, IssueKind::ReadError);
    EXPECT_NE(issue->message.find((dir / "looks-like.txt").string()), std::string::npos);
    EXPECT_EQ(can_read_file(dir / "looks-like.txt"), issue->message);
}

TEST(ScanFolder, RootErrorsBeforeAnyLogLine) {
    TempDir dir;
    write_bytes(dir / "file.txt", "x");
    Recorder recorder;
    try {
        scan_folder(dir / "missing", recorder.log());
        FAIL() << "expected FolderNotFoundError";
    } catch (const FolderNotFoundError& error) {
        EXPECT_EQ(std::string(error.what()), "The folder does not exist: " + (dir / "missing").string());
    }
    try {
        scan_folder(dir / "file.txt", recorder.log());
        FAIL() << "expected NotAFolderError";
    } catch (const NotAFolderError& error) {
        EXPECT_EQ(std::string(error.what()), "Path-ul nu este folder: " + (dir / "file.txt").string());
    }
    // One recorder serves both attempts, so this shows that neither bad root got as far as the
    // "Starting scan" line.
    EXPECT_TRUE(recorder.lines.empty());
}

TEST(ScanFolder, CancelBeforeTheFirstFileChecksNothing) {
    TempDir dir;
    write_bytes(dir / "a.txt", "a");
    write_bytes(dir / "b.txt", "b");
    Recorder recorder;
    int polls = 0;
    try {
        scan_folder(dir.path(), recorder.log(), recorder.on_progress(), [&] {
            ++polls;
            return true;
        });
        FAIL() << "expected ScanCancelledError";
    } catch (const ScanCancelledError& error) {
        EXPECT_EQ(std::string(error.what()), "The scan was stopped by the user.");
    }
    // One poll means the scan asks before checking a file and stops at the first yes. The stop is
    // told twice, as an exception and as a single log line.
    EXPECT_EQ(polls, 1);
    EXPECT_TRUE(recorder.progress.empty());
    EXPECT_EQ(
        std::count(recorder.lines.begin(), recorder.lines.end(), "[-] The scan was stopped by the user."), 1);
}

TEST(ScanFolder, CancelMidwayStopsAtTheNextFile) {
    TempDir dir;
    for (int i = 0; i < 5; ++i) {
        write_bytes(dir / ("f" + std::to_string(i) + ".txt"), "x");
    }
    Recorder recorder;
    EXPECT_THROW(scan_folder(dir.path(), recorder.log(), recorder.on_progress(),
                             [&] { return recorder.progress.size() == 2; }),
                 ScanCancelledError);
    EXPECT_EQ(recorder.progress.size(), 2u);
}

}  // namespace
}  // namespace tarvenix
