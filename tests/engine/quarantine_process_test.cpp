// The quarantine under pressure: several threads at once, a process killed at random moments, and writes
// that fail for real in a child process whose file sizes are capped.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "engine/quarantine_store.h"
#include "platform/utf8_path.h"
#include "support/temp_dir.h"

#ifndef _WIN32
#include <signal.h>

#include "support/child_process.h"
#endif

namespace tarvenix {
namespace {

namespace fs = std::filesystem;
using platform::DataProtection;
using test::read_bytes;
using test::TempDir;
using test::write_bytes;
using ::testing::HasSubstr;

#ifndef _WIN32
// For the child-process tests, which need fork and signals.
std::string random_bytes(std::mt19937& random, std::size_t size) {
    std::string bytes(size, '\0');
    for (auto& byte : bytes) {
        byte = static_cast<char>(random() & 0xFF);
    }
    return bytes;
}
#endif

// A folder for the thread test. What it checks is the lock, not durability, and on a busy disk the
// flushes of several hundred operations would take most of a minute, so it prefers memory (/dev/shm).
class ScratchDir {
public:
    ScratchDir() {
        std::error_code error;
#ifdef _WIN32
        // "/dev/shm" is Linux's memory folder. Under Wine the name would reach the host's folder through
        // the current drive, a path with no drive letter that the store records made absolute.
        const fs::path root = fs::temp_directory_path();
#else
        const fs::path memory = "/dev/shm";
        const fs::path root = fs::is_directory(memory, error) ? memory : fs::temp_directory_path();
#endif
        std::random_device random;
        do {
            path_ = root / ("tarvenix-test-" + std::to_string(random()));
        } while (!fs::create_directory(path_, error) && !error);
        if (error) {
            path_ = fs::temp_directory_path() / ("tarvenix-test-" + std::to_string(random()));
            fs::create_directory(path_);
        }
    }
    ~ScratchDir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    fs::path operator/(std::string_view name) const {
        return path_ / fs::path(name);
    }

private:
    fs::path path_;
};

TEST(QuarantineThreads, ThreeThreadsLoseNoEntryAndNoFile) {
    ScratchDir dir;
    const fs::path quarantine = dir / "quarantine";
#ifdef _WIN32
    DataProtection& protection = platform::default_data_protection();
#else
    const auto own = platform::make_key_file_protection(dir / "key" / "protection.key");
    DataProtection& protection = *own;
#endif
    constexpr int THREADS = 3;
    constexpr int FILES_PER_THREAD = 80;
    std::map<fs::path, std::string> contents;
    std::vector<std::vector<fs::path>> files(THREADS);
    for (int t = 0; t < THREADS; ++t) {
        for (int i = 0; i < FILES_PER_THREAD; ++i) {
            // Every thread uses the same names, so stored names differ only by their ids.
            const fs::path path =
                dir / ("thread" + std::to_string(t)) / ("file" + std::to_string(i) + ".bin");
            contents[path] = "thread " + std::to_string(t) + " file " + std::to_string(i);
            write_bytes(path, contents[path]);
            files[t].push_back(path);
        }
    }

    // Each thread quarantines its files and restores every second one right after the next went in, while
    // a reader keeps listing the store the way the window does.
    std::atomic<int> failures{0};
    std::atomic<bool> done{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < THREADS; ++t) {
        workers.emplace_back([&, t] {
            try {
                std::string previous;
                for (int i = 0; i < FILES_PER_THREAD; ++i) {
                    const QuarantineEntry entry = quarantine_file(files[t][i], quarantine, protection);
                    if (i % 2 == 1) {
                        restore_quarantine_entry(previous, quarantine, protection);
                    }
                    previous = entry.entry_id;
                }
            } catch (const std::exception& error) {
                ADD_FAILURE() << "thread " << t << ": " << error.what();
                ++failures;
            }
        });
    }
    std::thread reader([&] {
        try {
            while (!done) {
                load_quarantine_entries(quarantine);
            }
        } catch (const std::exception& error) {
            ADD_FAILURE() << "reader: " << error.what();
            ++failures;
        }
    });
    for (auto& worker : workers) {
        worker.join();
    }
    done = true;
    reader.join();
    ASSERT_EQ(failures, 0);

    const auto entries = load_quarantine_entries(quarantine);
    std::set<std::string> ids;
    std::set<fs::path> listed;
    for (const auto& entry : entries) {
        ids.insert(entry.entry_id);
        listed.insert(entry.original_path);
        EXPECT_EQ(crypt_unprotect_bytes(read_bytes(entry.quarantined_path), protection),
                  contents.at(entry.original_path));
    }
    EXPECT_EQ(ids.size(), entries.size()) << "ids are unique";
    for (int t = 0; t < THREADS; ++t) {
        for (int i = 0; i < FILES_PER_THREAD; ++i) {
            const fs::path& path = files[t][i];
            const bool restored = i % 2 == 0;
            EXPECT_EQ(listed.count(path), restored ? 0u : 1u) << path;
            EXPECT_EQ(fs::exists(path), restored) << path;
            if (restored) {
                EXPECT_EQ(read_bytes(path), contents[path]);
            }
        }
    }
    EXPECT_EQ(entries.size(), static_cast<std::size_t>(THREADS * FILES_PER_THREAD / 2));
    EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(quarantine), {})),
              entries.size() + 2)
        << "exactly one stored file per entry, plus the index and its lock";
}

#ifndef _WIN32

// Starts the quarantine child with `args` after its folder and key, its stderr going to `error_file`.
test::Child spawn_child(const fs::path& quarantine, const fs::path& key_file,
                        const std::vector<std::string>& args, const fs::path& error_file) {
    std::vector<std::string> words = {QUARANTINE_TEST_CHILD, quarantine.string(), key_file.string()};
    words.insert(words.end(), args.begin(), args.end());
    return test::Child(words, {{}, error_file});
}

// Waits at most 20 seconds for the child; a child that hangs is killed and reported.
int wait_for(test::Child& child) {
    const auto end = child.wait_for(std::chrono::seconds(20));
    if (!end) {
        child.kill();
        ADD_FAILURE() << "the quarantine child hung";
        return -1;
    }
    return end->exit_code.value_or(-1);
}

TEST(QuarantineCrash, KillingTheProcessAtAnyPointLeavesEveryFileInPlaceOrListed) {
    TempDir dir;
    const fs::path quarantine = dir / "quarantine";
    const fs::path key_file = dir / "key" / "protection.key";
    const auto protection = platform::make_key_file_protection(key_file);
    protection->protect("", "", "");  // the key exists before the first child starts

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::map<fs::path, std::string> contents;
    auto make_round = [&](int round) {
        std::vector<std::string> args;
        for (int i = 0; i < 8; ++i) {
            const fs::path path =
                dir / ("round" + std::to_string(round)) / ("sample" + std::to_string(i) + ".exe");
            contents[path] = random_bytes(random, random() % 120000);
            write_bytes(path, contents[path]);
            args.push_back(path.string());
        }
        return args;
    };

    // One run to the end shows the child works and how long a round takes.
    const auto started = std::chrono::steady_clock::now();
    test::Child first = spawn_child(quarantine, key_file, make_round(0), dir / "child.err");
    ASSERT_TRUE(first.started()) << first.start_error();
    ASSERT_EQ(wait_for(first), 0) << read_bytes(dir / "child.err");
    const auto full_run =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    ASSERT_EQ(load_quarantine_entries(quarantine).size(), 8u);

    int rounds = 0;
    int interrupted = 0;
    int both = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < deadline && rounds < 150) {
        ++rounds;
        const auto args = make_round(rounds);
        test::Child child = spawn_child(quarantine, key_file, args, dir / "child.err");
        ASSERT_TRUE(child.started()) << child.start_error();
        std::this_thread::sleep_for(std::chrono::microseconds(random() % (full_run.count() + 1)));
        child.kill();

        std::vector<QuarantineEntry> entries;
        ASSERT_NO_THROW(entries = load_quarantine_entries(quarantine)) << "round " << rounds;
        std::map<fs::path, const QuarantineEntry*> listed;
        for (const auto& entry : entries) {
            listed[entry.original_path] = &entry;
        }
        int in_place = 0;
        for (const auto& arg : args) {
            const fs::path path = arg;
            const bool there = fs::exists(path);
            if (there) {
                ++in_place;
                EXPECT_EQ(read_bytes(path), contents[path]) << "round " << rounds << ": " << path;
            }
            const auto found = listed.find(path);
            if (found != listed.end()) {
                // Whatever is listed can be read back: the stored file was on disk before its entry.
                EXPECT_EQ(crypt_unprotect_bytes(read_bytes(found->second->quarantined_path), *protection),
                          contents[path])
                    << "round " << rounds << ": " << path;
            }
            EXPECT_TRUE(there || found != listed.end()) << "round " << rounds << ": lost " << path;
            both += there && found != listed.end() ? 1 : 0;
        }
        interrupted += in_place > 0 ? 1 : 0;
    }
    EXPECT_GE(rounds, 5);
    RecordProperty("rounds", rounds);
    RecordProperty("interrupted_rounds", interrupted);

    RecordProperty("killed_between_record_and_removal", both);

    // The store is still usable after all of it: the latest entries restore.
    auto entries = load_quarantine_entries(quarantine);
    const std::size_t keep = entries.size() > 5 ? entries.size() - 5 : 0;
    for (std::size_t i = keep; i < entries.size(); ++i) {
        restore_quarantine_entry(entries[i].entry_id, quarantine, *protection);
        EXPECT_EQ(read_bytes(entries[i].original_path), contents[entries[i].original_path]);
    }
    EXPECT_EQ(load_quarantine_entries(quarantine).size(), keep);
}

TEST(QuarantineProcesses, TwoProcessesSharingTheFolderLoseNoEntryAndNoFile) {
    // Two windows, or a window and the command line, on one quarantine folder: each keeps its own
    // process-wide lock, so only the folder's file lock keeps them from saving over each other's index.
    TempDir dir;
    const fs::path quarantine = dir / "quarantine";
    const fs::path key_file = dir / "key" / "protection.key";
    const auto protection = platform::make_key_file_protection(key_file);
    protection->protect("", "", "");
    constexpr int FILES = 100;
    std::map<fs::path, std::string> contents;
    std::vector<std::vector<std::string>> batches(2);
    for (int child = 0; child < 2; ++child) {
        for (int i = 0; i < FILES; ++i) {
            const fs::path path =
                dir / ("from" + std::to_string(child)) / ("file" + std::to_string(i) + ".bin");
            contents[path] = "child " + std::to_string(child) + " file " + std::to_string(i);
            write_bytes(path, contents[path]);
            batches[child].push_back(path.string());
        }
    }
    test::Child first = spawn_child(quarantine, key_file, batches[0], dir / "first.err");
    test::Child second = spawn_child(quarantine, key_file, batches[1], dir / "second.err");
    ASSERT_TRUE(first.started()) << first.start_error();
    ASSERT_TRUE(second.started()) << second.start_error();
    EXPECT_EQ(wait_for(first), 0) << read_bytes(dir / "first.err");
    EXPECT_EQ(wait_for(second), 0) << read_bytes(dir / "second.err");

    const auto entries = load_quarantine_entries(quarantine);
    EXPECT_EQ(entries.size(), 2u * FILES);
    std::set<fs::path> listed;
    for (const auto& entry : entries) {
        listed.insert(entry.original_path);
        EXPECT_EQ(crypt_unprotect_bytes(read_bytes(entry.quarantined_path), *protection),
                  contents.at(entry.original_path));
    }
    for (const auto& [path, bytes] : contents) {
        EXPECT_TRUE(listed.count(path) == 1 || fs::exists(path)) << "lost " << path;
    }
}

TEST(QuarantineWriteFailures, AFailedWriteLeavesTheOriginalInPlace) {
    // The child may write files of at most the cap: the stored copy of a 10-byte file (43 bytes) fits under
    // 100 bytes but the index does not; under 20 bytes even the stored copy fails.
    struct Case {
        const char* name;
        const char* cap;
    };
    for (const Case& c : {Case{"index save fails", "100"}, Case{"stored file write fails", "20"}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path quarantine = dir / "quarantine";
        const fs::path key_file = dir / "key" / "protection.key";
        platform::make_key_file_protection(key_file)->protect("", "", "");
        const fs::path original = dir / "suspect.exe";
        write_bytes(original, "ten bytes!");

        test::Child child = spawn_child(quarantine, key_file, {"--max-file-size", c.cap, original.string()},
                                        dir / "child.err");
        ASSERT_TRUE(child.started()) << child.start_error();
        EXPECT_EQ(wait_for(child), 3);
        EXPECT_THAT(read_bytes(dir / "child.err"), HasSubstr("Cannot"));
        EXPECT_EQ(read_bytes(original), "ten bytes!");
        EXPECT_TRUE(load_quarantine_entries(quarantine).empty());
        EXPECT_FALSE(fs::exists(quarantine / "quarantine_index.json"));
        for (const auto& entry : fs::directory_iterator(quarantine)) {
            EXPECT_EQ(entry.path().filename(), fs::path(std::string(QUARANTINE_LOCK_NAME)))
                << "nothing is left half-written";
        }
    }
}

#endif

}  // namespace
}  // namespace tarvenix
