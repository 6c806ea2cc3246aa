// The built program on hostile trees, run as a process with a time limit: special files never block a
// scan or a repair, a report path that names a device is refused before any scan work, and a directory
// size that lies costs no memory (the process's own peak, read by its parent).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "support/temp_dir.h"
#include "support/zip_fixture.h"

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "support/child_process.h"
#endif

namespace tarvenix {
namespace {

#ifndef _WIN32

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

platform::TimedRun run_tool(const std::vector<std::string>& arguments, std::chrono::milliseconds limit) {
    std::vector<std::string> command = {TARVENIX_CLI_EXE};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return platform::run_with_time_limit(command, limit, std::nullopt, "utf-8");
}

// A tree with a named pipe, a link to /dev/zero, a socket and a damaged archive.
void make_hostile_tree(const fs::path& tree, int& socket_fd) {
    fs::create_directories(tree);
    ASSERT_EQ(::mkfifo((tree / "p.log").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", tree / "z.log");
    fs::create_symlink("/dev/zero", tree / "z.zip");
    socket_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (tree / "s.txt").string();
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(::bind(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    test::write_bytes(tree / "d.zip", test::build_zip({{"a.txt", "alpha"}, {"b.txt", "beta", true, true}}));
}

TEST(HostileTree, FolderScanAndRepairNeverBlockOnSpecialFiles) {
    test::TempDir dir;
    int socket_fd = -1;
    make_hostile_tree(dir / "t", socket_fd);
    for (const std::string command : {"folder-scan", "folder-repair"}) {
        std::vector<std::string> arguments = {command, (dir / "t").string(), "--report",
                                              (dir / "report.txt").string()};
        if (command == "folder-repair") {
            arguments.insert(arguments.end(), {"--backup-dir", (dir / "bk").string()});
        }
        const auto run = run_tool(arguments, 60s);
        ASSERT_EQ(run.outcome, platform::TimedRun::Outcome::finished) << command << ": " << run.error;
        EXPECT_EQ(run.exit_code, 0) << run.output;
        EXPECT_THAT(run.output, HasSubstr("[i] Skipped: Not a regular file (a named pipe), not read: " +
                                          (dir / "t/p.log").string()));
        EXPECT_THAT(run.output, HasSubstr("[i] Skipped: Not a regular file (a device), not read: " +
                                          (dir / "t/z.zip").string()));
        EXPECT_THAT(run.output, HasSubstr("[i] Skipped: Not a regular file (a socket), not read: "));
        EXPECT_THAT(run.output, HasSubstr("[!] Issues found: 1"));
    }
    ::close(socket_fd);
    EXPECT_TRUE(fs::is_fifo(dir / "t/p.log"));
    EXPECT_TRUE(fs::is_symlink(dir / "t/z.zip"));
}

// A tree 1,500 folders deep, run under a limit of 256 open files: every level is walked and the finding
// at the bottom is reported, since the walk's open folders do not grow with the depth. Each level also
// holds a side folder, so that the walk comes back to levels it has let go.
TEST(HostileTree, DepthDoesNotDependOnTheLimitOnOpenFiles) {
    test::TempDir dir;
    constexpr int DEPTH = 1500;
    fs::path at = dir / "t";
    for (int level = 0; level < DEPTH; ++level) {
        test::write_bytes(at / "side" / "ok.txt", "fine");
        at /= "d";
    }
    test::write_bytes(at / "bad.log", "\xff\xfe not UTF-8");
    const fs::path report = dir / "report.txt";
    const auto run =
        platform::run_with_time_limit({"prlimit", "--nofile=256", TARVENIX_CLI_EXE, "folder-scan",
                                       (dir / "t").string(), "--report", report.string()},
                                      120s, std::nullopt, "utf-8");
    if (run.outcome == platform::TimedRun::Outcome::could_not_start) {
        GTEST_SKIP() << "prlimit is not installed";
    }
    ASSERT_EQ(run.outcome, platform::TimedRun::Outcome::finished) << run.error;
    EXPECT_EQ(run.exit_code, 0) << run.output.substr(0, 2000);
    EXPECT_THAT(run.output, Not(HasSubstr("Folder cannot be read")));
    EXPECT_THAT(run.output, HasSubstr("[i] Estimated total files: " + std::to_string(DEPTH + 1) + "\n"));
    EXPECT_THAT(run.output, HasSubstr("[!] Problematic text file: " + (at / "bad.log").string() + "\n"));
    EXPECT_THAT(run.output, HasSubstr("[!] Issues found: 1\n"));
    EXPECT_THAT(test::read_bytes(report), HasSubstr("File: " + (at / "bad.log").string() + "\n"));
}

TEST(HostileTree, AReportPathThatIsNotARegularFileIsRefusedBeforeTheScan) {
    test::TempDir dir;
    fs::create_directories(dir / "t");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_directories(dir / "folder");
    const std::string targets[] = {"/dev/null", (dir / "pipe").string(), (dir / "folder").string()};
    for (const auto& target : targets) {
        for (const std::string command : {"folder-scan", "folder-repair"}) {
            const auto run = run_tool({command, (dir / "t").string(), "--report", target}, 60s);
            ASSERT_EQ(run.outcome, platform::TimedRun::Outcome::finished) << run.error;
            EXPECT_EQ(run.exit_code, 1) << run.output;
            EXPECT_THAT(run.output, HasSubstr("error: Cannot write " + target + ": it exists and is "));
            EXPECT_THAT(run.output, Not(HasSubstr("[>] Starting scan")));
        }
    }
    struct stat info {};
    ASSERT_EQ(::stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
}

// Runs the program and tells how it ended, with its peak resident memory from the rusage its parent
// collects.
test::ChildEnd run_measured(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {TARVENIX_CLI_EXE};
    command.insert(command.end(), arguments.begin(), arguments.end());
    test::Child child(command, {"/dev/null", {}});
    EXPECT_TRUE(child.started()) << child.start_error();
    if (const auto end = child.wait_for(120s)) {
        return *end;
    }
    ADD_FAILURE() << "the scan did not end within 120 s";
    return child.kill();
}

// A 3 GiB sparse ".zip" whose end record claims a 3 GiB central directory: the scan reads the file and
// judges the archive with memory that stays flat.
TEST(HostileTree, PeakMemoryOnASparseArchiveWithAHugeDirectoryStaysSmall) {
    test::TempDir dir;
    const std::uint64_t size = 3ULL << 30;
    std::string end = {'P', 'K', 5, 6, 0, 0, 0, 0, 1, 0, 1, 0};
    end.resize(22, '\0');
    for (int i = 0; i < 4; ++i) {
        end[12 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    }
    fs::create_directories(dir / "t");
    {
        std::ofstream out(dir / "t/sparse.zip", std::ios::binary);
        out.seekp(static_cast<std::streamoff>(size));
        out.write(end.data(), static_cast<std::streamsize>(end.size()));
    }
    const test::ChildEnd scan =
        run_measured({"folder-scan", (dir / "t").string(), "--report", (dir / "r.txt").string()});
    ASSERT_EQ(scan.exit_code, 0);
    const long peak_kib = scan.peak_kib;
    std::cout << "  peak resident memory of the scan: " << peak_kib / 1024.0 << " MiB\n";
    EXPECT_LT(peak_kib, 64L * 1024);
    EXPECT_THAT(test::read_bytes(dir / "r.txt"), HasSubstr("The ZIP archive has an invalid structure."));
}

#endif

}  // namespace
}  // namespace tarvenix
