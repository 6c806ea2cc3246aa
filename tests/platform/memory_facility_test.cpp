/*
 * Checks the memory load calculation on fixed numbers, and the memory facility against live
 * processes. The facility tests look themselves up by pid in the process list, or start a fake
 * console tool as a child and look that up. A child kept for inspection waits on its input pipe,
 * so each such test takes its snapshot or outcome first, then closes the input and waits, and only
 * then asserts. The detached start hands back no process object, so its test follows the tool
 * through the log file that FAKEBIN_LOG names.
 */
#include "platform/memory_facility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/process.h"
#include "support/fake_tools.h"
#include "support/temp_dir.h"

namespace tarvenix::platform {
namespace {

using test::ScopedEnvironment;
using test::TempDir;

// The result points into the caller's list, so the list must outlive it and stay unchanged. A pid
// that is not listed gives null.
const ProcessMemory* find_pid(const std::vector<ProcessMemory>& list, std::uint32_t pid) {
    const auto found = std::find_if(list.begin(), list.end(),
                                    [pid](const ProcessMemory& entry) { return entry.pid == pid; });
    return found == list.end() ? nullptr : &*found;
}

TEST(MemoryLoad, IsTheRoundedShareInUse) {
    struct Case {
        std::uint64_t total;
        std::uint64_t available;
        int load;
    };
    // The share is (total - available) / total in percent, with halves rounded up: 155 of 1000
    // free is 84.5, so 85, while 156 free is 84.4, so 84. A total of zero and more available than
    // total both give 0 instead of a division by zero or a negative load.
    const Case cases[] = {
        {0, 0, 0},
        {1000, 1000, 0},
        {1000, 0, 100},
        {1000, 1500, 0},
        {1000, 150, 85},
        {1000, 155, 85},
        {1000, 156, 84},
        {1000, 995, 1},
        {1000, 996, 0},
        {200, 1, 100},
        {17179869184ULL, 5153960755ULL, 70},  // 16 GiB with 4.8 GiB free
    };
    for (const auto& c : cases) {
        // The cases share this one line, so the pair is printed to tell which one failed.
        EXPECT_EQ(memory_load_from(c.total, c.available), c.load) << c.total << " / " << c.available;
    }
}

TEST(MemoryFacility, ReportsThePhysicalMemory) {
    const auto status = memory_facility().memory_status();
    // Has to be fatal, because the lines below dereference the status.
    ASSERT_TRUE(status.has_value());
    EXPECT_GT(status->available_bytes, 0u);
    EXPECT_GE(status->total_bytes, status->available_bytes);
    EXPECT_GE(status->load_percent, 0);
    EXPECT_LE(status->load_percent, 100);
}

TEST(MemoryFacility, ListsThisProcessWithItsNameAndWorkingSet) {
    const auto& facility = memory_facility();
    const auto list = facility.processes();
    const auto* own = find_pid(list, facility.current_pid());
    ASSERT_NE(own, nullptr) << "own process " << facility.current_pid() << " missing among " << list.size();
    // The suite's executable; Windows names it with ".exe", Linux cuts the name to 15 characters.
    EXPECT_EQ(own->name.rfind("test_platform", 0), 0u) << own->name;
    EXPECT_GT(own->working_set_bytes, 0u);
    EXPECT_FALSE(own->session.empty());
}

class MemoryFacilityChildTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so a missing tool shows up as
        // this message and not as a start error.
        ASSERT_TRUE(std::filesystem::exists(test::fake_tool_file("fake_console")))
            << "build the fakebin_tools target first";
        environment.set("FAKEBIN_LOG", (dir / "fake.log").string());
    }

    // Members are destroyed in reverse order, so the environment goes before the folder that
    // FAKEBIN_LOG points into.
    TempDir dir;
    ScopedEnvironment environment;
};

TEST_F(MemoryFacilityChildTest, ListsAChildWhoseNameHoldsAParenthesisAndSpaces) {
    // A name the stat line's "(name)" field cannot be split on naively; short enough for Linux's
    // 15-character process names.
    const std::string name = std::string("tv) x y") + test::FAKE_TOOL_SUFFIX;
    const auto program = dir / name;
    // Running a copy under the awkward name is what gives the child that process name.
    std::filesystem::copy_file(test::fake_tool_file("fake_console"), program);
    // The fake reads its input to the end, so it stays alive until the input is closed.
    environment.set("FAKEBIN_READ_STDIN", "1");
    auto child = Process::start({program.string()}, ProcessOptions{.input_pipe = true});

    const auto& facility = memory_facility();
    const auto list = facility.processes();
    const auto* listed = find_pid(list, child.id());
    const auto* own = find_pid(list, facility.current_pid());
    // The list was taken while the child still waited for input, and both pointers refer to the
    // list, so the child may end now. Doing this before the fatal checks means a failure cannot
    // skip it.
    child.close_input();
    child.wait_for(std::chrono::seconds(10));

    ASSERT_NE(listed, nullptr) << "child " << child.id() << " missing";
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(listed->name, name);
    EXPECT_EQ(listed->session, own->session);
    EXPECT_GT(listed->working_set_bytes, 0u);
}

TEST(MemoryFacility, TrimsItsOwnWorkingSet) {
    const auto& facility = memory_facility();
    EXPECT_EQ(facility.trim_working_set(facility.current_pid()), TrimOutcome::trimmed);
}

TEST_F(MemoryFacilityChildTest, AnotherProcessIsTrimmedOnlyWhereTheSystemAllowsIt) {
    environment.set("FAKEBIN_READ_STDIN", "1");
    auto child =
        Process::start({test::fake_tool_file("fake_console").string()}, ProcessOptions{.input_pipe = true});
    // Asked while the child is alive and blocked on its input; the outcome is compared after the
    // child has been let go.
    const auto outcome = memory_facility().trim_working_set(child.id());
    child.close_input();
    child.wait_for(std::chrono::seconds(10));
#ifdef _WIN32
    // A process of the same user grants the quota and query rights.
    EXPECT_EQ(outcome, TrimOutcome::trimmed);
#else
    EXPECT_EQ(outcome, TrimOutcome::not_supported);
#endif
}

TEST(MemoryFacility, AProcessThatDoesNotExistIsNotTrimmed) {
    // Process ids are multiples of four on Windows and stay far below this on Linux.
    const std::uint32_t missing = 0x7ffffff1u;
    // The id is odd, so it is no multiple of four. Which failure comes back is left open; only a
    // reported success is wrong.
    EXPECT_NE(memory_facility().trim_working_set(missing), TrimOutcome::trimmed);
}

TEST_F(MemoryFacilityChildTest, DetachedStartRunsTheToolAndLeavesIt) {
    start_detached({test::fake_tool_file("fake_console").string(), "--check"});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::vector<std::string> lines;
    while (std::chrono::steady_clock::now() < deadline) {
        lines = test::read_lines(dir / "fake.log");
        // rfind with position 0 matches only at the start of the line. A last line beginning with
        // "exit" means the tool has run to its end, so polling can stop before the 20 seconds are
        // over.
        if (!lines.empty() && lines.back().rfind("exit", 0) == 0) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "run fake_console [--check]");
}

TEST(MemoryFacility, DetachedStartOfAMissingToolNamesIt) {
    try {
        start_detached({"tarvenix-no-such-tool.exe"});
        FAIL() << "expected a start error";
    } catch (const ProcessStartError& error) {
        EXPECT_NE(std::string(error.what()).find("tarvenix-no-such-tool.exe"), std::string::npos);
    }
}

}  // namespace
}  // namespace tarvenix::platform
