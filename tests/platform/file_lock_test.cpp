/*
 * Checks a lock on a file that at most one holder can have, whether the rivals are in one process
 * or two. A test acquires the lock, reads the outcome, and then tries a second acquire to see
 * whether the first still counts. An acquire may be given a time to wait before it gives up. The
 * last test starts the helper program, waits for it to say that it holds the lock, and kills it to
 * see the lock come free.
 */
#include "platform/file_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/process.h"
#include "support/fake_tools.h"
#include "support/temp_dir.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace tarvenix::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::TempDir;
using test::write_bytes;
using Outcome = FileLock::Outcome;

TEST(FileLock, WhatAFileHoldsDoesNotMatterOnlyWhetherItIsHeld) {
    // A lock left by a process that died, whatever it wrote (or nothing), is free to take.
    struct Case {
        const char* name;
        const char* contents;  // nullptr: no file yet
    };
    const std::vector<Case> cases = {
        {"missing", nullptr},
        {"empty", ""},
        {"garbage", "\x01\xff not a pid\n\n"},
        {"another program's pid file", "4194301\ntarvenix_qt\nsomehost\n"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / (std::string(c.name) + ".lock");
        if (c.contents != nullptr) {
            write_bytes(path, c.contents);
        }
        // The missing case shows that acquire creates the file; the others show that existing
        // contents, even a foreign process number, do not count as a holder.
        FileLock first = FileLock::acquire(path);
        ASSERT_EQ(first.outcome(), Outcome::locked) << first.error();
        EXPECT_TRUE(fs::is_regular_file(path));

        // A second lock on the same file, even in this process, waits for the first and then gives up.
        const auto started = std::chrono::steady_clock::now();
        FileLock second = FileLock::acquire(path, 200ms);
        EXPECT_EQ(second.outcome(), Outcome::held_elsewhere);
        // Only the lower bound is checked: giving up early would be wrong, while a busy machine
        // may well take longer than 200 ms.
        EXPECT_GE(std::chrono::steady_clock::now() - started, 200ms);

        first.release();
        EXPECT_FALSE(first.held());
        EXPECT_EQ(FileLock::acquire(path).outcome(), Outcome::locked);
    }
}

TEST(FileLock, AMovedLockKeepsHoldingIt) {
    TempDir dir;
    FileLock moved;
    {
        FileLock first = FileLock::acquire(dir / "a.lock");
        // The moved-from object is destroyed at the end of this block. Its destructor must not
        // release the lock, which now belongs to the other object.
        moved = std::move(first);
    }
    ASSERT_TRUE(moved.held());
    EXPECT_EQ(FileLock::acquire(dir / "a.lock").outcome(), Outcome::held_elsewhere);
}

TEST(FileLock, ANameThatIsNotARegularFileIsRefusedWithoutBlocking) {
    TempDir dir;
    fs::create_directory(dir / "folder.lock");
    struct Case {
        const char* name;
        fs::path path;
    };
    std::vector<Case> cases = {{"folder", dir / "folder.lock"}};
    std::error_code error;
    fs::create_symlink(dir / "nowhere", dir / "dangling.lock", error);
    // Making links can be refused, for instance on Windows without the privilege for it; the case
    // is then left out and the test goes on.
    if (!error) {
        cases.push_back({"dangling link", dir / "dangling.lock"});
    }
    write_bytes(dir / "target", "x");
    fs::create_symlink(dir / "target", dir / "link.lock", error);
    if (!error) {
        cases.push_back({"link to a file", dir / "link.lock"});
    }
#ifndef _WIN32
    // Opened without O_NONBLOCK, a FIFO would hold the caller until some writer came.
    ASSERT_EQ(::mkfifo((dir / "fifo.lock").c_str(), 0600), 0);
    cases.push_back({"FIFO", dir / "fifo.lock"});
#endif
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FileLock lock = FileLock::acquire(c.path, 100ms);
        // The outcome must name the kind of file, not claim that somebody holds the lock, which
        // would send a caller waiting for nothing.
        EXPECT_EQ(lock.outcome(), Outcome::not_a_regular_file) << lock.error();
        EXPECT_FALSE(lock.error().empty());
    }
    // Opening with creation through the dangling link would have made this file.
    EXPECT_FALSE(fs::exists(dir / "nowhere")) << "the dangling link was followed";
    EXPECT_EQ(test::read_bytes(dir / "target"), "x");
}

TEST(FileLock, AFolderThatCannotHoldItFails) {
    TempDir dir;
    const FileLock lock = FileLock::acquire(dir / "missing folder" / "a.lock");
    EXPECT_EQ(lock.outcome(), Outcome::failed);
    EXPECT_FALSE(lock.error().empty());
}

TEST(FileLock, AnotherProcessHoldsItUntilItIsKilled) {
    TempDir dir;
    const auto path = dir / "shared.lock";
    const auto helper = fs::path(TARVENIX_BINARY_DIR) / "tests/platform" /
                        (std::string("hold_file_lock") + test::FAKE_TOOL_SUFFIX);
    ProcessOptions options;
    // The helper holds the lock until its input ends. The pipe keeps that input open; with an
    // input already at its end it would exit at once and free the lock.
    options.input_pipe = true;
    Process holder = Process::start({helper.string(), path.string()}, options);
    std::string said;
    char buffer[64];
    // Output may arrive in pieces, so it is collected up to the line's end. A read that brings no
    // data within 20 seconds, or finds the output closed, ends the test.
    while (said.find('\n') == std::string::npos) {
        const ReadResult read = holder.read_output(buffer, sizeof buffer, 20000ms);
        ASSERT_EQ(read.status, ReadStatus::data) << "the helper said: " << said;
        said.append(buffer, read.size);
    }
    // The cut falls at either character because Windows ends the line with "\r\n".
    ASSERT_EQ(said.substr(0, said.find_first_of("\r\n")), "locked");

    EXPECT_EQ(FileLock::acquire(path).outcome(), Outcome::held_elsewhere);
    // A kill gives the helper no chance to release the lock itself, which is the case under test.
    holder.kill();
    holder.wait();
    // The system lets go of a killed holder's lock; nobody has to clean up after it.
    const FileLock after = FileLock::acquire(path, 5000ms);
    EXPECT_EQ(after.outcome(), Outcome::locked) << after.error();
}

}  // namespace
}  // namespace tarvenix::platform
