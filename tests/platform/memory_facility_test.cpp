#include "platform/memory_facility.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
// After windows.h, which they need.
#include <sddl.h>
#include <tlhelp32.h>
#endif

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <thread>

#include "platform/process.h"
#include "platform/utf8_path.h"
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
    std::filesystem::copy_file(test::fake_tool_file("fake_console"), program);
    // The fake reads its input to the end, so it stays alive until the input is closed.
    environment.set("FAKEBIN_READ_STDIN", "1");
    auto child = Process::start({program.string()}, ProcessOptions{.input_pipe = true});

    const auto& facility = memory_facility();
    const auto list = facility.processes();
    const auto* listed = find_pid(list, child.id());
    const auto* own = find_pid(list, facility.current_pid());
    child.close_input();
    child.wait_for(std::chrono::seconds(10));

    ASSERT_NE(listed, nullptr) << "child " << child.id() << " missing";
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(listed->name, name);
    EXPECT_EQ(listed->session, own->session);
    EXPECT_GT(listed->working_set_bytes, 0u);
}

#ifdef _WIN32
// Id and image name of every process in a Toolhelp snapshot of the system.
std::map<std::uint32_t, std::string> snapshot_processes() {
    std::map<std::uint32_t, std::string> found;
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return found;
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
        found[entry.th32ProcessID] = path_to_utf8(std::filesystem::path(std::wstring(entry.szExeFile)));
    }
    ::CloseHandle(snapshot);
    return found;
}

bool can_open(std::uint32_t pid) {
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (process == nullptr) {
        return false;
    }
    ::CloseHandle(process);
    return true;
}

TEST(MemoryFacility, ListsEveryProcessOfTheSystemSnapshotWithNameAndWorkingSet) {
    // Processes present in a snapshot taken before the list and one taken after ran throughout.
    const auto before = snapshot_processes();
    const auto list = memory_facility().processes();
    const auto after = snapshot_processes();
    ASSERT_FALSE(before.empty());
    std::map<std::uint32_t, const ProcessMemory*> listed;
    for (const auto& entry : list) {
        EXPECT_TRUE(listed.emplace(entry.pid, &entry).second) << "pid " << entry.pid << " listed twice";
        EXPECT_FALSE(entry.name.empty()) << "pid " << entry.pid;
        EXPECT_FALSE(entry.session.empty()) << entry.name;
    }
    int stable = 0;
    int unopenable = 0;
    for (const auto& [pid, name] : before) {
        const auto still = after.find(pid);
        // A process still starting has no image name in the snapshot yet (other suites start processes
        // all the time), and the system's list may not have it at all: only named ones are compared.
        if (still == after.end() || still->second != name || name.empty()) {
            continue;
        }
        ++stable;
        const auto found = listed.find(pid);
        if (found == listed.end()) {
            ADD_FAILURE() << name << " (PID " << pid << ") is missing"
                          << (can_open(pid) ? "" : ", and OpenProcess refuses it");
            continue;
        }
        if (pid == 0) {
            EXPECT_EQ(found->second->name, "System Idle Process");
            continue;
        }
        unopenable += can_open(pid) ? 0 : 1;
        EXPECT_EQ(found->second->name, name) << "PID " << pid;
        EXPECT_GT(found->second->working_set_bytes, 0u) << name << " (PID " << pid << ")";
    }
    EXPECT_GT(stable, 1);
    std::cout << stable << " processes in both snapshots, " << unopenable
              << " of them refused by OpenProcess, " << list.size() << " listed\n";
}

// A child whose process object grants nobody any access: OpenProcess refuses every other process,
// as it refuses a standard user the system's processes and other users' ones.
class SealedChild {
public:
    explicit SealedChild(const std::filesystem::path& program) {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        // Owner-less, with an empty access list.
        if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:", SDDL_REVISION_1, &descriptor,
                                                                    nullptr)) {
            return;
        }
        SECURITY_ATTRIBUTES sealed{sizeof sealed, descriptor, FALSE};
        std::wstring command_line = L"\"" + program.native() + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        if (::CreateProcessW(program.c_str(), command_line.data(), &sealed, nullptr, FALSE, CREATE_NO_WINDOW,
                             nullptr, nullptr, &startup, &process_)) {
            ::CloseHandle(process_.hThread);
        }
        ::LocalFree(descriptor);
    }
    ~SealedChild() {
        if (process_.hProcess != nullptr) {
            // The handle from CreateProcessW keeps every right, whatever the object's access list says.
            ::TerminateProcess(process_.hProcess, 0);
            ::WaitForSingleObject(process_.hProcess, 10000);
            ::CloseHandle(process_.hProcess);
        }
    }
    SealedChild(const SealedChild&) = delete;
    SealedChild& operator=(const SealedChild&) = delete;

    bool started() const { return process_.hProcess != nullptr; }
    std::uint32_t pid() const { return process_.dwProcessId; }

private:
    PROCESS_INFORMATION process_{};
};

TEST_F(MemoryFacilityChildTest, ListsAProcessThatCannotBeOpenedAndDoesNotTrimIt) {
    const std::string name = std::string("tv_sealed") + test::FAKE_TOOL_SUFFIX;
    const auto program = dir / name;
    std::filesystem::copy_file(test::fake_tool_file("fake_console"), program);
    // The fake sleeps until it is ended.
    environment.set("FAKEBIN_TV_SEALED_SLEEP_MS", "60000");
    SealedChild child(program);
    ASSERT_TRUE(child.started()) << ::GetLastError();
    ASSERT_FALSE(can_open(child.pid()));
    const auto& facility = memory_facility();
    const auto list = facility.processes();
    const auto* listed = find_pid(list, child.pid());
    ASSERT_NE(listed, nullptr) << "child " << child.pid() << " missing among " << list.size();
    EXPECT_EQ(listed->name, name);
    EXPECT_GT(listed->working_set_bytes, 0u);
    EXPECT_EQ(facility.trim_working_set(child.pid()), TrimOutcome::failed);
}
#endif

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
