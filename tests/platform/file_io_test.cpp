/*
 * Checks that writing or copying a file leaves either the old contents or the complete new ones
 * under the target name. AtomicFileWriter collects the contents apart from the target; commit()
 * replaces the target, commit_as_new() takes only a free name, and destruction without either
 * drops the contents. Counting the folder's entries afterwards shows that no temporary file
 * remains.
 */
#include "platform/file_io.h"

#include <gtest/gtest.h>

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
        // The write has happened but the commit has not, so readers still see the old file.
        EXPECT_EQ(read_bytes(target), "old");
        writer.commit();
    }
    EXPECT_EQ(read_bytes(target), "new contents");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(AtomicFileWriter, AbandonedWriteLeavesTargetAndNoTemporary) {
    TempDir dir;
    const auto target = dir / "settings.json";
    write_bytes(target, "keep me");
    {
        // Leaves scope without a commit, so the destructor has to clean up.
        AtomicFileWriter writer(target);
        writer.write("half");
    }
    EXPECT_EQ(read_bytes(target), "keep me");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(NewFile, NeverReplacesAnExistingFile) {
    TempDir dir;
    const auto target = dir / "taken.bak";
    write_bytes(target, "original");
    std::error_code error;
    NewFile file = NewFile::create(target, error);
    EXPECT_FALSE(file.is_open());
    // Compared with the portable condition, which matches whatever code the system itself gave.
    EXPECT_EQ(error, std::errc::file_exists);
    EXPECT_EQ(read_bytes(target), "original");
}

TEST(AtomicFileWriter, CommitAsNewNeverReplacesAndKeepsTheContentsForAnotherName) {
    TempDir dir;
    write_bytes(dir / "taken.bak", "older backup");
    AtomicFileWriter writer(dir / "taken.bak");
    writer.write("fresh copy");
    // A taken name is an ordinary false, not an exception, and the writer keeps its contents so
    // the caller can try another name.
    EXPECT_FALSE(writer.commit_as_new(dir / "taken.bak"));
    EXPECT_EQ(read_bytes(dir / "taken.bak"), "older backup");
    EXPECT_TRUE(writer.commit_as_new(dir / "free.bak"));
    EXPECT_EQ(read_bytes(dir / "free.bak"), "fresh copy");
    // The writer is still alive here, so the count of 2 shows that the successful commit itself
    // left no temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

TEST(CopyFileAtomically, CopiesBytesAndModificationTime) {
    TempDir dir;
    const auto source = dir / "a.bin";
    write_bytes(source, std::string("\0\1\2binary", 9));
    // Whole seconds: MinGW's library sets file times to the second, other platforms finer.
    const auto when = std::chrono::floor<std::chrono::seconds>(std::filesystem::file_time_type::clock::now() -
                                                               std::chrono::hours(48));
    // Two days back, so a copy that merely got the current time would fail the comparison.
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
