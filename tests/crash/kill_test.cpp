// Crash safety of the engine's writers: a child process runs them and is killed with SIGKILL at a random
// moment, over and over; after every kill the files a user relies on must be whole. A kill cannot be
// cleaned up after, so this is where a writer that updates a file in place, or names a half-written copy
// like a finished one, shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/file_checks.h"
#include "engine/quarantine_store.h"
#include "support/temp_dir.h"
#include "support/zip_fixture.h"

#ifndef _WIN32
#include <signal.h>
#include <unistd.h>

#include <zip.h>

#include "platform/data_protection.h"
#include "support/child_process.h"
#endif

namespace tarvenix {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using test::build_zip;
using test::FixtureEntry;
using test::read_bytes;
using test::write_bytes;

// Each test stays within this, however slow the machine; the round count only caps a fast one.
constexpr auto TIME_BUDGET = std::chrono::seconds(10);
constexpr int MAX_ROUNDS = 300;

#ifndef _WIN32

using Contents = std::map<std::string, std::string>;

// A round's folder, on a memory file system when there is one: a kill leaves the same files whether or
// not they had reached the disk (the page cache outlives the process), and without the disk's flushes a
// round is short enough for hundreds of them.
class RoundFolder {
public:
    RoundFolder() {
        std::error_code error;
        const fs::path base = fs::is_directory("/dev/shm", error) && ::access("/dev/shm", W_OK) == 0
                                  ? fs::path("/dev/shm")
                                  : fs::temp_directory_path();
        std::random_device random;
        do {
            path_ = base / ("tarvenix-kill-" + std::to_string(random()));
        } while (!fs::create_directory(path_));
    }
    ~RoundFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    RoundFolder(const RoundFolder&) = delete;
    RoundFolder& operator=(const RoundFolder&) = delete;
    fs::path operator/(std::string_view name) const { return path_ / name; }

private:
    fs::path path_;
};

// One archive the child repairs: its damaged bytes and what a rebuilt archive must hold (none when the
// repair cannot succeed, so the archive must stay as it was).
struct ArchiveCase {
    std::string file_name;
    std::string original;
    std::optional<Contents> rebuilt;
};

std::vector<ArchiveCase> make_cases() {
    const std::string big(256 * 1024, 'q');  // a larger archive widens the windows in which a kill lands
    std::string noise;
    std::mt19937 bytes(7);
    for (int i = 0; i < 64 * 1024; ++i) {
        noise += static_cast<char>(bytes() & 0xFF);
    }
    FixtureEntry damaged_crc{"bad.txt", "damaged", true, true};
    FixtureEntry bad_header{"header.txt", "moved", false};
    bad_header.bad_local_signature = true;
    return {
        {"one-bad.zip", build_zip({{"docs/a.txt", "alpha alpha"}, damaged_crc, {"c.bin", "gamma", false}}),
         Contents{{"docs/a.txt", "alpha alpha"}, {"c.bin", "gamma"}}},
        {"large.zip", build_zip({{"big.txt", big}, {"noise.bin", noise, false}, damaged_crc}),
         Contents{{"big.txt", big}, {"noise.bin", noise}}},
        {"header.zip", build_zip({bad_header, {"kept.txt", "kept"}}), Contents{{"kept.txt", "kept"}}},
        {"all-bad.zip", build_zip({damaged_crc, {"bad2.txt", "also", false, true}}), std::nullopt},
        {"not-a-zip.zip", "just text, no archive", std::nullopt},
    };
}

// Entry name -> contents, read with libzip so the engine's own reader is not the only judge.
std::optional<Contents> read_archive(const fs::path& path) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (archive == nullptr) {
        return std::nullopt;
    }
    Contents entries;
    bool ok = true;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count && ok; ++i) {
        zip_stat_t stat;
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        ok = file != nullptr && zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) == 0;
        if (ok) {
            std::string data(stat.size, '\0');
            ok = zip_fread(file, data.data(), data.size()) == static_cast<zip_int64_t>(data.size());
            entries[stat.name] = data;
        }
        if (file != nullptr) {
            zip_fclose(file);
        }
    }
    zip_discard(archive);
    return ok ? std::optional<Contents>(entries) : std::nullopt;
}

bool is_valid_rebuilt(const fs::path& path, const Contents& expected) {
    return !check_zip(path) && read_archive(path) == expected;
}

bool starts_with(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool ends_with(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The state a kill may leave: every archive in its place, unchanged or rebuilt whole; every backup equal
// to the archive it was taken of; a kept rebuilt archive whole. Temporary files may stay behind (nothing
// can remove them after a kill), but nothing may pose as a finished file.
void expect_whole(const fs::path& user_dir, const fs::path& backup_dir,
                  const std::vector<ArchiveCase>& cases) {
    for (const auto& item : cases) {
        const fs::path archive = user_dir / item.file_name;
        ASSERT_TRUE(fs::is_regular_file(archive)) << item.file_name << " is gone";
        const std::string now = read_bytes(archive);
        if (now == item.original) {
            continue;
        }
        ASSERT_TRUE(item.rebuilt) << item.file_name << " was changed although it cannot be repaired";
        EXPECT_TRUE(is_valid_rebuilt(archive, *item.rebuilt))
            << item.file_name << " is neither the original nor a whole rebuilt archive (" << now.size()
            << " bytes)";
    }
    for (const auto& entry : fs::directory_iterator(user_dir)) {
        const std::string name = entry.path().filename().string();
        bool known = false;
        for (const auto& item : cases) {
            known = known || name == item.file_name || starts_with(name, item.file_name + ".tmp-");
        }
        EXPECT_TRUE(known) << "unexpected file beside the archives: " << name;
    }
    if (!fs::exists(backup_dir)) {
        return;
    }
    for (const auto& entry : fs::directory_iterator(backup_dir)) {
        const std::string name = entry.path().filename().string();
        for (const auto& item : cases) {
            const std::string stem = fs::path(item.file_name).stem().string();
            if (starts_with(name, item.file_name + ".") && ends_with(name, ".bak")) {
                EXPECT_EQ(read_bytes(entry.path()), item.original)
                    << "backup " << name << " differs from the archive it was taken of";
            } else if (name == stem + "_rebuilt.zip") {
                ASSERT_TRUE(item.rebuilt) << name << " exists for an archive that cannot be repaired";
                EXPECT_TRUE(is_valid_rebuilt(entry.path(), *item.rebuilt)) << name << " is not whole";
            }
        }
    }
}

// Kills the child once `delay` has passed, unless it ended before; true when the kill cut it short.
bool run_and_kill(const std::vector<std::string>& arguments, std::chrono::microseconds delay) {
    test::Child child(arguments);
    if (!child.started()) {
        ADD_FAILURE() << "cannot start " << child.start_error();
        return false;
    }
    std::optional<test::ChildEnd> end = child.wait_for(delay);
    if (!end) {
        end = child.kill();
    }
    if (end->signal == SIGKILL) {
        return true;
    }
    EXPECT_EQ(end->exit_code, 0) << "the child failed on its own (signal " << end->signal << ")";
    return false;
}

std::uint32_t choose_seed() {
    if (const char* fixed = std::getenv("TARVENIX_CRASH_SEED"); fixed != nullptr) {
        return static_cast<std::uint32_t>(std::strtoul(fixed, nullptr, 10));
    }
    return std::random_device{}();
}

using Prepare = std::function<std::vector<std::string>(const RoundFolder&)>;
using Check = std::function<void(const RoundFolder&)>;

// A few uninterrupted runs first (they show the end state is right and how long a whole run takes), then
// rounds that kill the child anywhere from its start to a little past the end of a quick run, each in a fresh
// folder, until the time budget or the round cap is reached.
void kill_at_random_moments(const char* what, const Prepare& prepare, const Check& after_whole_run,
                            const Check& after_kill) {
    const std::uint32_t seed = choose_seed();
    SCOPED_TRACE("TARVENIX_CRASH_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    const auto started = Clock::now();

    // The shortest whole run sets the window: on a busy machine the longest would mostly place kills
    // after the child has already finished.
    std::chrono::microseconds shortest = std::chrono::hours(1);
    for (int i = 0; i < 3; ++i) {
        RoundFolder dir;
        const auto arguments = prepare(dir);
        const auto begin = Clock::now();
        EXPECT_FALSE(run_and_kill(arguments, std::chrono::seconds(10)));
        shortest =
            std::min(shortest, std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - begin));
        after_kill(dir);
        after_whole_run(dir);
    }
    ASSERT_FALSE(testing::Test::HasFailure());

    std::uniform_int_distribution<long long> moment(0, shortest.count() * 12 / 10);
    int rounds = 0;
    int cut_short = 0;
    while (rounds < MAX_ROUNDS && Clock::now() - started < TIME_BUDGET && !testing::Test::HasFailure()) {
        RoundFolder dir;
        const auto arguments = prepare(dir);
        const std::chrono::microseconds delay(moment(random));
        if (run_and_kill(arguments, delay)) {
            ++cut_short;
        }
        ++rounds;
        SCOPED_TRACE("round " + std::to_string(rounds) + ", killed after " + std::to_string(delay.count()) +
                     " us");
        after_kill(dir);
    }
    std::cout << "[ kill test ] " << what << ": " << rounds << " rounds, " << cut_short
              << " cut short by SIGKILL; the shortest whole run took " << shortest.count() << " us\n";
}

TEST(KillTest, RepairKilledAtRandomMomentsLeavesArchivesAndBackupsWhole) {
    const auto cases = make_cases();
    kill_at_random_moments(
        "repair",
        [&](const RoundFolder& dir) {
            std::vector<std::string> arguments = {CRASH_CHILD, "repair", (dir / "backups").string()};
            for (const auto& item : cases) {
                write_bytes(dir / "user" / item.file_name, item.original);
                arguments.push_back((dir / "user" / item.file_name).string());
            }
            return arguments;
        },
        [&](const RoundFolder& dir) {
            for (const auto& item : cases) {
                if (item.rebuilt) {
                    EXPECT_TRUE(is_valid_rebuilt(dir / "user" / item.file_name, *item.rebuilt))
                        << item.file_name;
                } else {
                    EXPECT_EQ(read_bytes(dir / "user" / item.file_name), item.original) << item.file_name;
                }
            }
        },
        [&](const RoundFolder& dir) { expect_whole(dir / "user", dir / "backups", cases); });
}

// The files the quarantine child moves out and back: an empty one, a small one and one of 200 KiB.
std::vector<std::pair<std::string, std::string>> quarantine_files() {
    std::string large;
    std::mt19937 bytes(11);
    for (int i = 0; i < 200 * 1024; ++i) {
        large += static_cast<char>(bytes() & 0xFF);
    }
    return {{"empty.txt", ""}, {"invoice.pdf", "%PDF-1.4 small"}, {"setup.exe", large}};
}

// After a kill: the index parses, and every file is in its place with its own bytes or listed in the
// index, in which case restoring that entry through the store brings the same bytes back.
void expect_in_place_or_listed(const RoundFolder& dir,
                               const std::vector<std::pair<std::string, std::string>>& files) {
    const fs::path folder = dir / "quarantine";
    std::vector<QuarantineEntry> entries;
    try {
        entries = load_quarantine_entries(folder);
    } catch (const std::exception& error) {
        FAIL() << "the quarantine index does not parse: " << error.what();
    }
    const auto protection = platform::make_key_file_protection(dir / "key");
    for (const auto& [name, original] : files) {
        const fs::path path = dir / "user" / name;
        if (fs::exists(path)) {
            EXPECT_EQ(read_bytes(path), original) << name << " is in place but not whole";
            continue;
        }
        const auto listed = std::find_if(entries.rbegin(), entries.rend(), [&](const QuarantineEntry& entry) {
            return entry.original_path == path;
        });
        ASSERT_NE(listed, entries.rend()) << name << " is neither in place nor listed in the quarantine";
        try {
            restore_quarantine_entry(listed->entry_id, folder, *protection);
        } catch (const std::exception& error) {
            ADD_FAILURE() << name << " is listed but cannot be restored: " << error.what();
            continue;
        }
        EXPECT_EQ(read_bytes(path), original) << name << " came back from the quarantine changed";
    }
}

TEST(KillTest, QuarantineAndRestoreKilledAtRandomMomentsLoseNoFile) {
    const auto files = quarantine_files();
    kill_at_random_moments(
        "quarantine and restore",
        [&](const RoundFolder& dir) {
            std::vector<std::string> arguments = {CRASH_CHILD, "quarantine", (dir / "quarantine").string(),
                                                  (dir / "key").string(), "2"};
            for (const auto& [name, bytes] : files) {
                write_bytes(dir / "user" / name, bytes);
                arguments.push_back((dir / "user" / name).string());
            }
            return arguments;
        },
        [&](const RoundFolder& dir) {
            EXPECT_TRUE(load_quarantine_entries(dir / "quarantine").empty());
            for (const auto& [name, bytes] : files) {
                EXPECT_EQ(read_bytes(dir / "user" / name), bytes) << name;
            }
        },
        [&](const RoundFolder& dir) { expect_in_place_or_listed(dir, files); });
}

#else

TEST(KillTest, RepairKilledAtRandomMomentsLeavesArchivesAndBackupsWhole) {
    GTEST_SKIP() << "the kill test uses POSIX process control (posix_spawn, SIGKILL)";
}

TEST(KillTest, QuarantineAndRestoreKilledAtRandomMomentsLoseNoFile) {
    GTEST_SKIP() << "the kill test uses POSIX process control (posix_spawn, SIGKILL)";
}

#endif

}  // namespace
}  // namespace tarvenix
