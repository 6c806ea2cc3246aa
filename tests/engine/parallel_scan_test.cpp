// The folder scan with several workers against the same scan with one: what the callbacks see, the
// findings and the report must not differ by a byte; a stop ends every worker's read at once; files in
// flight stay within the scan's window.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/file_checks.h"
#include "engine/file_read.h"
#include "engine/folder_scan.h"
#include "engine/report.h"
#include "platform/process.h"
#include "support/fake_tools.h"
#include "support/temp_dir.h"
#include "support/zip_fixture.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tarvenix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::build_zip;
using test::TempDir;
using test::write_bytes;

// Everything a scan shows its caller, in the order it shows it, and the report it leads to.
struct Transcript {
    std::vector<std::string> events;  // "log <line>" and "progress <scanned>/<total> <path>"
    std::vector<FileIssue> issues;
    std::string report;
};

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Transcript scan_with(const fs::path& root, unsigned workers, const fs::path& report) {
    Transcript transcript;
    transcript.issues = scan_folder(
        root, [&](const std::string& line) { transcript.events.push_back("log " + line); },
        [&](long long scanned, long long total, const fs::path& current) {
            transcript.events.push_back("progress " + std::to_string(scanned) + "/" + std::to_string(total) +
                                        " " + current.string());
        },
        [] { return false; }, ScanOptions{workers});
    write_report(transcript.issues, report);
    transcript.report = read_all(report);
    return transcript;
}

void expect_same_for_any_worker_count(const fs::path& root, const fs::path& scratch) {
    const Transcript one = scan_with(root, 1, scratch / "one.txt");
    ASSERT_FALSE(one.events.empty());
    // 64: more workers than full-size blocks fit the bound on file data, so each reads in smaller blocks.
    for (const unsigned workers : {2u, 4u, 8u, 64u}) {
        const Transcript many =
            scan_with(root, workers, scratch / ("many" + std::to_string(workers) + ".txt"));
        EXPECT_EQ(many.events, one.events) << workers << " workers, " << root;
        EXPECT_EQ(many.issues, one.issues) << workers << " workers, " << root;
        EXPECT_EQ(many.report, one.report) << workers << " workers, " << root;
    }
}

// An archive whose one entry has its compressed data overwritten in the middle.
std::string with_damaged_stream(std::string zip, const std::string& name) {
    const std::size_t data = 30 + name.size();
    for (std::size_t i = 0; i < 64; ++i) {
        zip[data + 200 + i] = static_cast<char>(zip[data + 200 + i] ^ 0x5A);
    }
    return zip;
}

// Text that compresses about as well as a log does, so large entries stay cheap to build.
std::string text_of(std::size_t size, unsigned seed) {
    std::string text;
    text.reserve(size + 64);
    unsigned state = seed * 2654435761u + 1;
    while (text.size() < size) {
        state = state * 1103515245u + 12345u;
        text +=
            "line " + std::to_string(state % 100000) + " value " + std::to_string((state >> 8) % 977) + "\n";
    }
    text.resize(size);
    return text;
}

// A tree with every kind of finding, and more files than any window, in nested folders.
void write_tree_with_every_finding(const fs::path& root) {
    write_bytes(root / "ok.txt", "fine");
    write_bytes(root / "bad.log", "\xFF\xFEu\0t\0f\0");
    write_bytes(root / "cut.csv", "a,b\n\xC8");
    write_bytes(root / "PHOTO.JPG", "not an image");
    write_bytes(root / "empty.png", "");
    write_bytes(root / "fine.png", "\x89PNG\r\n\x1A\n");
    write_bytes(root / "archives/crc.zip", build_zip({{"a.txt", "alpha"}, {"b.txt", "beta", true, true}}));
    write_bytes(root / "archives/stream.zip",
                with_damaged_stream(build_zip({{"big.txt", text_of(300000, 1)}}), "big.txt"));
    test::FixtureEntry truncated{"cut.bin", text_of(100000, 2)};
    truncated.truncate_stream = 40;
    write_bytes(root / "archives/truncated.zip", build_zip({truncated}));
    write_bytes(root / "archives/notzip.zip", "plain text");
    write_bytes(root / "archives/empty.zip", "");
    write_bytes(root / "archives/fine.zip", build_zip({{"x.txt", text_of(50000, 3)}}));
    // Past the size read into memory, and an entry past the size decoded whole.
    write_bytes(root / "archives/large/over.zip",
                build_zip({{"pad.bin", std::string(17 << 20, 'p'), false}, {"b.txt", "beta", true, true}}));
    write_bytes(root / "archives/large/entry.zip",
                build_zip({{"five.txt", text_of(5 << 20, 4), true, true}}));
    write_bytes(root / "program.exe", std::string("\xFF\xFE\x00", 3));
    write_bytes(root / "sub/$RECYCLE.BIN/skipped.log", "\xFF");
    fs::create_directories(root / "folder.txt/inside");
    write_bytes(root / "folder.txt/inside/bad.ini", "\xC0\x80");
#ifndef _WIN32
    fs::create_symlink(root / "vanished.zip", root / "dangling.zip");
    ASSERT_EQ(::mkfifo((root / "pipe.txt").c_str(), 0600), 0);
#endif
    for (int folder = 0; folder < 12; ++folder) {
        for (int file = 0; file < 25; ++file) {
            const fs::path at = root / ("many/d" + std::to_string(folder)) / ("f" + std::to_string(file));
            switch (file % 5) {
                case 0:
                    write_bytes(at.string() + ".txt", text_of(static_cast<std::size_t>(file) * 997, file));
                    break;
                case 1:
                    write_bytes(at.string() + ".json", "{\"k\": \"\xE9\"}");
                    break;
                case 2:
                    write_bytes(at.string() + ".gif", file % 2 ? "GIF89a" : "GIF88a");
                    break;
                case 3:
                    write_bytes(at.string() + ".zip", build_zip({{"e.txt", text_of(4000, file)}}));
                    break;
                default:
                    write_bytes(at.string() + ".bin", std::string(static_cast<std::size_t>(file) * 101, 'b'));
            }
        }
    }
}

TEST(ParallelScan, EveryKindOfFindingComesOutAsWithOneWorker) {
    TempDir dir;
    write_tree_with_every_finding(dir / "tree");
    const Transcript one = scan_with(dir / "tree", 1, dir / "r.txt");
    // The tree holds what it says: each kind, and the archives behind both decoders.
    const auto has = [&](const std::string& path, const std::string& message) {
        for (const auto& issue : one.issues) {
            if (issue.path == dir / "tree" / path) {
                return issue.message == message;
            }
        }
        return false;
    };
    EXPECT_TRUE(has("archives/crc.zip", "The ZIP archive is corrupted at entry: b.txt"));
    EXPECT_TRUE(has("archives/large/over.zip", "The ZIP archive is corrupted at entry: b.txt"));
    EXPECT_TRUE(has("archives/large/entry.zip", "The ZIP archive is corrupted at entry: five.txt"));
    EXPECT_TRUE(has("archives/empty.zip", std::string(ZIP_INVALID_STRUCTURE)));
    EXPECT_TRUE(has("bad.log", std::string(TEXT_NOT_UTF8)));
    EXPECT_TRUE(has("folder.txt/inside/bad.ini", std::string(TEXT_NOT_UTF8)));
    expect_same_for_any_worker_count(dir / "tree", dir.path());
}

TEST(ParallelScan, BenchmarkCorporaComeOutAsWithOneWorker) {
    TempDir dir;
    const auto made = platform::run_with_time_limit(
        {"python3", BENCH_MAKE_CORPUS, (dir / "corpus").string(), "--scale", "0.01"}, 120s, std::nullopt,
        "utf-8");
    if (made.outcome == platform::TimedRun::Outcome::could_not_start) {
        GTEST_SKIP() << "python3 is not installed";
    }
    ASSERT_EQ(made.exit_code, 0) << made.output;
    for (const char* corpus : {"text", "zip", "small", "mixed"}) {
        expect_same_for_any_worker_count(dir / "corpus" / corpus, dir.path());
    }
    // The mixed tree's seven damaged files are found by every worker count alike.
    EXPECT_EQ(scan_with(dir / "corpus/mixed", 4, dir / "r.txt").issues.size(), 7u);
}

TEST(ParallelScan, WorkerCountFromOptionEnvironmentOrCores) {
    struct Case {
        unsigned requested;
        const char* environment;  // null: unset
        unsigned expected;        // 0: the default, one per core up to the cap
    };
    const Case cases[] = {
        {3, nullptr, 3},
        {3, "5", 3},
        {0, "5", 5},
        {0, "1", 1},
        {0, "0", 0},
        {0, "abc", 0},
        {0, "4 workers", 0},
        {0, "-2", 0},
        {0, "", 0},
        {0, nullptr, 0},
        {1000, nullptr, MAX_SCAN_WORKERS},
        {0, "1000", MAX_SCAN_WORKERS},
    };
    test::ScopedEnvironment environment;
    for (const auto& c : cases) {
        if (c.environment != nullptr) {
            environment.set(SCAN_WORKERS_VARIABLE, c.environment);
        } else {
            environment.unset(SCAN_WORKERS_VARIABLE);
        }
        const unsigned got = scan_workers(c.requested);
        if (c.expected == 0) {
            EXPECT_GE(got, 1u) << c.requested << " " << (c.environment ? c.environment : "(unset)");
            EXPECT_LE(got, DEFAULT_SCAN_WORKERS_CAP) << (c.environment ? c.environment : "(unset)");
            EXPECT_EQ(got,
                      std::min(std::max(std::thread::hardware_concurrency(), 1u), DEFAULT_SCAN_WORKERS_CAP));
        } else {
            EXPECT_EQ(got, c.expected) << c.requested << " " << (c.environment ? c.environment : "(unset)");
        }
    }
}

// Every worker's read block and the archives read whole fit FILE_DATA_IN_FLIGHT together, for every
// worker count a scan may run with; a count whose full-size blocks fit keeps them, and the rest of the
// bound goes to the archives.
TEST(ParallelScan, FileDataOfEveryWorkerCountStaysWithinItsBound) {
    struct Case {
        unsigned workers;
        std::size_t read_block;
        std::size_t whole_reads;
    };
    constexpr std::size_t MiB = 1u << 20;
    const Case cases[] = {
        {1, MiB, 31 * MiB},        {2, MiB, 30 * MiB}, {8, MiB, 24 * MiB},
        {31, MiB, 1 * MiB},        {32, MiB, 0},       {33, 960 * 1024, 32 * MiB - 33 * 960 * 1024},
        {48, 640 * 1024, 2 * MiB}, {64, MiB / 2, 0},
    };
    for (const auto& c : cases) {
        const ScanDataShares shares = scan_data_shares(c.workers);
        EXPECT_EQ(shares.read_block, c.read_block) << c.workers << " workers";
        EXPECT_EQ(shares.whole_reads, c.whole_reads) << c.workers << " workers";
    }
    for (unsigned workers = 1; workers <= MAX_SCAN_WORKERS; ++workers) {
        const ScanDataShares shares = scan_data_shares(workers);
        EXPECT_GE(shares.read_block, MIN_READ_BLOCK_SIZE) << workers << " workers";
        EXPECT_LE(shares.read_block, READ_BLOCK_SIZE) << workers << " workers";
        EXPECT_LE(shares.whole_reads, FILE_DATA_IN_FLIGHT) << workers << " workers";
        EXPECT_LE(workers * shares.read_block + shares.whole_reads, FILE_DATA_IN_FLIGHT)
            << workers << " workers";
    }
}

// Both decoders, and both ways of reading an archive, give one verdict: check_zip reads the archive from
// the file as it goes and streams every entry through zlib, the scan reads a small archive once and
// decodes its small entries whole. Each case damages the second entry of a small archive.
TEST(ParallelScan, DecodersAgreeOnEveryDamage) {
    struct Case {
        const char* name;
        std::size_t size;
        void (*damage)(test::FixtureEntry&);
        const char* expected;      // a prefix of the message; null: the archive passes
        std::size_t patch_at = 0;  // when set: this local-header byte of the entry is changed
    };
    const Case cases[] = {
        {"intact", 200000, [](test::FixtureEntry&) {}, nullptr},
        {"intact_large", 5 << 20, [](test::FixtureEntry&) {}, nullptr},
        {"wrong_crc", 200000, [](test::FixtureEntry& e) { e.wrong_crc = true; },
         "The ZIP archive is corrupted at entry: e.txt"},
        {"wrong_crc_large", 5 << 20, [](test::FixtureEntry& e) { e.wrong_crc = true; },
         "The ZIP archive is corrupted at entry: e.txt"},
        {"truncated", 200000, [](test::FixtureEntry& e) { e.truncate_stream = 100; },
         "Error while decompressing entry e.txt"},
        {"declared_smaller", 200000, [](test::FixtureEntry& e) { e.declared_size = 199999; },
         "The ZIP archive is corrupted at entry: e.txt"},
        {"declared_larger", 200000, [](test::FixtureEntry& e) { e.declared_size = 200001; },
         "The ZIP archive is corrupted at entry: e.txt"},
        {"declared_zero", 200000, [](test::FixtureEntry& e) { e.declared_size = 0; },
         "The ZIP archive is corrupted at entry: e.txt"},
        {"data_descriptor_flag", 200000, [](test::FixtureEntry& e) { e.extra_flags = 0x8; }, nullptr},
        // The local header's compressed size, one more than the directory's: streamed, and sound.
        {"local_size_differs", 200000, [](test::FixtureEntry&) {}, nullptr, 18},
        {"damaged_stream", 200000, [](test::FixtureEntry&) {}, "Error while decompressing entry e.txt"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        test::FixtureEntry entry{"e.txt", text_of(c.size, 9)};
        c.damage(entry);
        std::string zip = build_zip({{"first.txt", "first"}, entry});
        const std::size_t local = zip.find(std::string("PK\x03\x04", 4), 1);  // the second entry's header
        ASSERT_NE(local, std::string::npos) << c.name;
        if (c.patch_at != 0) {
            zip[local + c.patch_at] = static_cast<char>(zip[local + c.patch_at] + 1);
        }
        if (std::string(c.name) == "damaged_stream") {
            for (std::size_t i = 0; i < 64; ++i) {
                zip[local + 30 + 5 + 300 + i] = static_cast<char>(zip[local + 30 + 5 + 300 + i] ^ 0x5A);
            }
        }
        const fs::path path = dir / (std::string(c.name) + ".zip");
        write_bytes(path, zip);
        const auto streamed = check_zip(path);
        const auto scanned = inspect_file(path);
        if (c.expected == nullptr) {
            EXPECT_FALSE(streamed) << c.name << ": " << streamed.value_or("");
            EXPECT_FALSE(scanned) << c.name << ": " << (scanned ? scanned->message : "");
            continue;
        }
        ASSERT_TRUE(streamed) << c.name;
        ASSERT_TRUE(scanned) << c.name;
        EXPECT_EQ(streamed->rfind(c.expected, 0), 0u) << c.name << ": " << *streamed;
        EXPECT_EQ(scanned->message, *streamed) << c.name;
        EXPECT_EQ(scanned->kind, IssueKind::ZipCorruption) << c.name;
    }
}

#ifdef __linux__

// Bytes this process has read so far (all threads).
long long bytes_read_by_process() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") {
            return value;
        }
    }
    return -1;
}

// Four workers each inside a 256 MiB file: once the stop is asked for, each reads at most the block it is
// in and one more before it ends, and the scan ends with the stop line, no later progress and no finding.
TEST(ParallelScan, StopWithFourWorkersEndsEveryReadWithinABlock) {
    TempDir dir;
    for (int i = 0; i < 8; ++i) {
        std::ofstream big(dir / ("big" + std::to_string(i) + ".bin"), std::ios::binary);
        big.seekp((256LL << 20) - 1);
        big.put('\0');
    }
    std::vector<std::string> lines;
    int progress_calls = 0;
    int progress_after_stop = 0;
    std::atomic<bool> stopped{false};
    const long long read_at_start = bytes_read_by_process();
    long long read_at_stop = 0;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(scan_folder(
                     dir.path(), [&](const std::string& line) { lines.push_back(line); },
                     [&](long long, long long, const fs::path&) {
                         ++progress_calls;
                         progress_after_stop += stopped ? 1 : 0;
                     },
                     [&] {
                         // Once 64 MiB are read, the four workers are well inside their files.
                         if (!stopped && bytes_read_by_process() - read_at_start > (64LL << 20)) {
                             read_at_stop = bytes_read_by_process();
                             stopped = true;
                         }
                         return stopped.load();
                     },
                     ScanOptions{4}),
                 ScanCancelledError);
    const long long read_after_stop = bytes_read_by_process() - read_at_stop;
    EXPECT_TRUE(stopped);
    EXPECT_EQ(progress_after_stop, 0);
    EXPECT_LE(progress_calls, 1);  // the first file was announced; none of them finished
    EXPECT_LE(read_after_stop, 4LL * 2 * (1 << 20)) << "bytes read after the stop";
    EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "[-] The scan was stopped by the user."), 1);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.rfind("[+] Scan completed", 0) == 0; }),
              0);
}

// Regular files (or, with `folders`, folders) at or under `root` this process has open now.
std::size_t files_open_under(const fs::path& root, bool folders = false) {
    std::size_t count = 0;
    std::error_code error;
    for (const auto& fd : fs::directory_iterator("/proc/self/fd", error)) {
        std::error_code link_error;
        const fs::path target = fs::read_symlink(fd.path(), link_error);
        if (link_error || (target != root && target.native().rfind(root.native() + "/", 0) != 0)) {
            continue;
        }
        struct stat info {};
        if (::stat(fd.path().c_str(), &info) == 0 &&
            (folders ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode))) {
            ++count;
        }
    }
    return count;
}

TEST(ParallelScan, NeverMoreFilesOpenThanItsWindow) {
    TempDir dir;
    const fs::path root = dir / "tree";
    for (int folder = 0; folder < 40; ++folder) {
        for (int file = 0; file < 50; ++file) {
            const fs::path at = root / ("d" + std::to_string(folder)) / ("f" + std::to_string(file));
            if (file % 10 == 0) {
                write_bytes(at.string() + ".zip", build_zip({{"e.txt", text_of(300000, file)}}));
            } else {
                write_bytes(at.string() + ".txt", text_of(static_cast<std::size_t>(file) * 3000, file));
            }
        }
    }
    for (const unsigned workers : {2u, 4u}) {
        std::atomic<bool> done{false};
        std::atomic<std::size_t> most{0};
        std::atomic<int> samples{0};
        std::thread sampler([&] {
            while (!done) {
                const std::size_t now = files_open_under(root);
                if (now > most) {
                    most = now;
                }
                ++samples;
            }
        });
        const auto issues = scan_folder(
            root, [](const std::string&) {}, {}, {}, ScanOptions{workers});
        done = true;
        sampler.join();
        EXPECT_TRUE(issues.empty());
        EXPECT_GT(samples.load(), 0);
        EXPECT_GT(most.load(), 0u) << "the sampler never saw a file open";
        EXPECT_LE(most.load(), scan_window(workers)) << workers << " workers";
        EXPECT_LE(most.load(), static_cast<std::size_t>(workers)) << "only workers open files";
    }
}

// A tree of many folders with one large file each, so the walk runs ahead of busy workers: the folders
// held open by the files in flight reach their bound and stay within it, though the window is far larger
// (the walk itself holds the root and the folder it lists).
TEST(ParallelScan, FoldersHeldOpenStayBounded) {
    TempDir dir;
    const fs::path root = dir / "tree";
    for (int folder = 0; folder < 400; ++folder) {
        fs::create_directories(root / ("d" + std::to_string(folder)));
        std::ofstream large(root / ("d" + std::to_string(folder)) / "f.bin", std::ios::binary);
        large.seekp((16LL << 20) - 1);
        large.put('\0');
    }
    std::atomic<bool> done{false};
    std::atomic<std::size_t> most{0};
    std::thread sampler([&] {
        while (!done) {
            const std::size_t now = files_open_under(root, true);
            if (now > most) {
                most = now;
            }
        }
    });
    const auto issues = scan_folder(
        root, [](const std::string&) {}, {}, {}, ScanOptions{4});
    done = true;
    sampler.join();
    EXPECT_TRUE(issues.empty());
    EXPECT_GE(most.load(), SCAN_FOLDERS_IN_FLIGHT - 4) << "the files in flight never reached the bound";
    // Besides the folders of the files in flight: the walk's own, the root, the folder it lists and at
    // most WALK_FOLDERS_HELD it keeps to come back to (a sample can catch a handle being closed too).
    EXPECT_LE(most.load(), SCAN_FOLDERS_IN_FLIGHT + WALK_FOLDERS_HELD + 2);
}

#endif

}  // namespace
}  // namespace tarvenix
