// A termination request (Ctrl+C) reaches the command line's folder repair as the window's stop button
// reaches the window's: the work ends at its next safe point, between two archives, and the program ends
// through its own path with its own words instead of dying on the signal.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include "support/child_process.h"
#include "support/temp_dir.h"
#include "support/zip_fixture.h"

namespace tarvenix {
namespace {

#ifndef _WIN32
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST(CommandLineStop, InterruptDuringFolderRepairStopsBetweenArchives) {
    test::TempDir dir;
    constexpr int ARCHIVES = 400;
    const std::string damaged =
        test::build_zip({{"a.txt", std::string(4096, 'a')}, {"b.txt", "beta", true, true}});
    for (int i = 0; i < ARCHIVES; ++i) {
        test::write_bytes(dir / "tree" / ("archive" + std::to_string(i) + ".zip"), damaged);
    }
    const fs::path out = dir / "out.txt";
    test::Child child(
        {TARVENIX_CLI_EXE, "folder-repair", (dir / "tree").string(), "--report",
         (dir / "report.txt").string(), "--backup-dir", (dir / "backups").string(), "--workers", "1"},
        {out, dir / "err.txt"});
    ASSERT_TRUE(child.started()) << child.start_error();
    // Interrupted once the first archive has been rebuilt.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (test::read_bytes(out).find("[+] Archive rebuilt:") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(200us);
    }
    child.send_signal(SIGINT);
    const std::optional<test::ChildEnd> end = child.wait_for(60s);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->signal, 0) << "the program died on the interrupt";
    EXPECT_EQ(end->exit_code, 1);
    const std::string printed = test::read_bytes(out);
    EXPECT_THAT(printed,
                HasSubstr("[-] Folder repair error: The repair operation was stopped by the user.\n"));
    EXPECT_THAT(printed, Not(HasSubstr("Some repairs were applied")));
    // Every rebuild that started ran to its end, and the ones after the request never started.
    const std::size_t rebuilt = occurrences(printed, "[+] Archive rebuilt:");
    EXPECT_GE(rebuilt, 1u);
    EXPECT_LT(rebuilt, static_cast<std::size_t>(ARCHIVES));
    EXPECT_EQ(occurrences(printed, "[+] Backup created:"), rebuilt);
    // The command line writes its report right after the scan, before the repairs, so it stays.
    EXPECT_TRUE(fs::exists(dir / "report.txt"));
}
#endif

}  // namespace
}  // namespace tarvenix
