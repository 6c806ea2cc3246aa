/*
 * Checks writes that go to a temporary beside the target and take its name at commit, sweeping of
 * temporaries left by earlier runs, creation that refuses a taken name, and copying. The tests
 * work in a temporary folder of their own and judge by what is on disk: they read the target back
 * and in several cases count the folder's entries, so a forgotten temporary fails the test. The
 * sweep tests plant leftovers by hand and set their modification times, because age and name
 * together decide what goes.
 */
#include "platform/file_io.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/utf8_path.h"
#include "support/temp_dir.h"

namespace tarvenix::platform {
namespace {

using test::read_bytes;
using test::TempDir;
using test::write_bytes;

TEST(AtomicFileWriter, ReplacesTargetOnlyOnCommit) {
    TempDir dir;
    const auto target = dir / "index.json";
    write_bytes(target, "old");
    {
        AtomicFileWriter writer(target);
        writer.write("new contents");
        EXPECT_EQ(read_bytes(target), "old");
        writer.commit();
    }
    EXPECT_EQ(read_bytes(target), "new contents");
    // One entry means the temporary is gone as well as the target being right: reading the target
    // alone would not notice a leftover beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(AtomicFileWriter, AbandonedWriteLeavesTargetAndNoTemporary) {
    TempDir dir;
    const auto target = dir / "settings.json";
    write_bytes(target, "keep me");
    {
        AtomicFileWriter writer(target);
        writer.write("half");
    }
    // The writer left its block without a commit, so its destructor had to discard the temporary;
    // the count of one below proves that it did.
    EXPECT_EQ(read_bytes(target), "keep me");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(RemoveStaleTemporaries, RemovesOnlyAWritersOwnLeftoversFromBeforeTheGivenTime) {
    TempDir dir;
    const auto target = dir / "archive.zip";
    write_bytes(target, "the user's archive");
    const auto cut = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    // Old files are 25 hours old and the others 30 minutes, with the cut at one hour. Both times
    // lie in the past, so only the side of the cut differs.
    const auto old = cut - std::chrono::hours(24);
    struct Case {
        const char* name;
        bool old;
        bool removed;
    };
    const std::vector<Case> cases = {
        {"archive.zip.tmp-a1b2c3", true, true},    // a writer's leftover from an earlier run
        {"archive.zip.tmp-a1b2c4", false, false},  // one being written now
        {"archive.zip.tmp-A1B2C9", true, false},   // not the writer's alphabet
        {"archive.zip.tmp-a1b2c", true, false},    // too short
        {"archive.zip.tmp-a1b2c3d", true, false},  // too long
        {"archive.zip.tmp-a1b2c3.keep", true, false},
        {"other.zip.tmp-a1b2c3", true, false},  // another file's
        {".tmp-abcdefghij", true, false},       // the long-name form, not used for this name
        {"archive.zip", true, false},
    };
    for (const auto& c : cases) {
        // The target already holds the contents that are compared at the end, so it is not written
        // again. It still gets the old time below, so its name has to save it, not its age.
        if (std::string(c.name) != "archive.zip") {
            write_bytes(dir / c.name, "x");
        }
        std::filesystem::last_write_time(dir / c.name, c.old ? old : cut + std::chrono::minutes(30));
    }
    // A folder of a matching name is not a temporary file. (Windows sets no folder's time through a
    // file handle: there it keeps its new time, and is kept for that reason too.)
    std::filesystem::create_directory(dir / "archive.zip.tmp-zzzzzz");
#ifndef _WIN32
    std::filesystem::last_write_time(dir / "archive.zip.tmp-zzzzzz", old);
#endif

    const auto removed = remove_stale_temporaries(target, cut);
    // The return value lists exactly what was deleted. With one match expected, the comparison
    // does not depend on the order in which the folder is listed.
    EXPECT_EQ(removed, std::vector<std::filesystem::path>{dir / "archive.zip.tmp-a1b2c3"});
    for (const auto& c : cases) {
        EXPECT_EQ(std::filesystem::exists(dir / c.name), !c.removed) << c.name;
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir / "archive.zip.tmp-zzzzzz"));
    EXPECT_EQ(read_bytes(target), "the user's archive");
    // A folder that does not exist gives an empty result, not an exception.
    EXPECT_TRUE(remove_stale_temporaries(dir / "missing folder" / "a.json", cut).empty());
}

TEST(RemoveStaleTemporaries, ALongNamesLeftoverHasTheFolderWideForm) {
    TempDir dir;
    // The name has 254 characters. The ordinary suffix, such as ".tmp-a1b2c3", would add 11 and
    // make 265, beyond the usual limit of 255 for one name.
    const auto target = dir / (std::string(250, 'n') + ".zip");
    const auto cut = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    {
        // A writer of this name makes its temporary in that form.
        AtomicFileWriter writer(target);
        const std::string name = path_to_utf8(writer.temporary_path().filename());
        EXPECT_EQ(name.rfind(".tmp-", 0), 0u) << name;
        // Five characters of ".tmp-" and ten more make 15, the same shape as the leftover planted
        // below.
        EXPECT_EQ(name.size(), 15u) << name;
    }
    write_bytes(dir / ".tmp-0123456789", "half");
    std::filesystem::last_write_time(dir / ".tmp-0123456789", cut - std::chrono::hours(2));
    EXPECT_EQ(remove_stale_temporaries(target, cut),
              std::vector<std::filesystem::path>{dir / ".tmp-0123456789"});
}

TEST(NewFile, NeverReplacesAnExistingFile) {
    TempDir dir;
    const auto target = dir / "taken.bak";
    write_bytes(target, "original");
    std::error_code error;
    // A taken name is reported through the error code and a file that is not open; nothing is
    // thrown.
    NewFile file = NewFile::create(target, error);
    EXPECT_FALSE(file.is_open());
    EXPECT_EQ(error, std::errc::file_exists);
    EXPECT_EQ(read_bytes(target), "original");
}

TEST(AtomicFileWriter, CommitAsNewNeverReplacesAndKeepsTheContentsForAnotherName) {
    TempDir dir;
    write_bytes(dir / "taken.bak", "older backup");
    AtomicFileWriter writer(dir / "taken.bak");
    writer.write("fresh copy");
    // A refusal returns false and keeps the written contents, so the same writer can try another
    // name.
    EXPECT_FALSE(writer.commit_as_new(dir / "taken.bak"));
    EXPECT_EQ(read_bytes(dir / "taken.bak"), "older backup");
    EXPECT_TRUE(writer.commit_as_new(dir / "free.bak"));
    EXPECT_EQ(read_bytes(dir / "free.bak"), "fresh copy");
    // The writer is still alive here, so the successful commit itself must have used up the
    // temporary; no destructor has helped yet.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

TEST(CopyFileAtomically, CopiesBytesAndModificationTime) {
    TempDir dir;
    const auto source = dir / "a.bin";
    // The length is needed: without it the string would end at the leading zero byte and be empty.
    // Three control bytes and six letters make 9.
    write_bytes(source, std::string("\0\1\2binary", 9));
    // Whole seconds: MinGW's library sets file times to the second, other platforms finer.
    const auto when = std::chrono::floor<std::chrono::seconds>(std::filesystem::file_time_type::clock::now() -
                                                               std::chrono::hours(48));
    std::filesystem::last_write_time(source, when);
    copy_file_atomically(source, dir / "b.bin");
    EXPECT_EQ(read_bytes(dir / "b.bin"), read_bytes(source));
    EXPECT_EQ(std::filesystem::last_write_time(dir / "b.bin"), when);
}

TEST(CopyFileAtomically, MissingSourceLeavesTargetAlone) {
    TempDir dir;
    write_bytes(dir / "target", "intact");
    EXPECT_THROW(copy_file_atomically(dir / "missing", dir / "target"), std::system_error);
    EXPECT_EQ(read_bytes(dir / "target"), "intact");
}

}  // namespace
}  // namespace tarvenix::platform
