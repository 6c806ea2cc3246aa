#pragma once

// Child processes for the tests that need what the product's process facility does not offer: a kill
// at a chosen moment, the signal that ended a child, standard streams sent to files and the child's
// peak memory. POSIX: posix_spawn, SIGKILL, wait4 (child_process.cpp); Windows: CreateProcessW,
// TerminateProcess and the process's peak working set (child_process_win.cpp), where no signal is told.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarvenix::test {

// Where the child's standard streams go; an empty path keeps the test's own.
struct ChildStreams {
    std::filesystem::path output;  // opened for writing, truncated
    std::filesystem::path error;   // likewise
};

// How a child ended.
struct ChildEnd {
    std::optional<int> exit_code;  // when it exited
    int signal = 0;                // the signal that ended it, 0 when it exited
    long peak_kib = 0;             // its peak resident size
};

// One child process. A child still running when its object goes is killed and reaped, so a failed
// assertion never leaves one behind.
class Child {
public:
    // Starts `arguments`: the first is the program, a path or a name looked up on PATH.
    explicit Child(const std::vector<std::string>& arguments, const ChildStreams& streams = {});
    Child(Child&& other) noexcept;
    Child& operator=(Child&&) = delete;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child();

    bool started() const { return process_ != NO_PROCESS; }
    // Why it did not start.
    const std::string& start_error() const { return start_error_; }

    // Waits until the child ends or `limit` has passed; nothing while it still runs.
    std::optional<ChildEnd> wait_for(std::chrono::microseconds limit);
#ifndef _WIN32
    // Sends `number` (SIGINT: as Ctrl+C in its console would) to a child that still runs.
    void send_signal(int number);
#endif
    // Ends the child with SIGKILL (Windows: TerminateProcess with exit code 1) unless it has ended already,
    // and reaps it.
    ChildEnd kill();

private:
    static constexpr std::intptr_t NO_PROCESS = -1;
    // The process id (POSIX) or the process handle (Windows).
    std::intptr_t process_ = NO_PROCESS;
    std::string start_error_;
    std::optional<ChildEnd> end_;
};

}  // namespace tarvenix::test
