/*
 * Starts a child process with posix_spawnp and collects its end with wait4, which gives the exit
 * status and the peak memory in one call. A child can be reaped once, so the result is kept in
 * `end_`, and later calls return it without touching the process id again. A failed start leaves a
 * reason and no process, and the other methods then do nothing.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

extern char** environ;

namespace tarvenix::test {

namespace {

using Clock = std::chrono::steady_clock;

ChildEnd end_from(int status, const rusage& usage) {
    ChildEnd end;
    if (WIFEXITED(status)) {
        end.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        end.signal = WTERMSIG(status);
    }
    end.peak_kib = usage.ru_maxrss;
    return end;
}

}  // namespace

Child::Child(const std::vector<std::string>& arguments, const ChildStreams& streams) {
    if (arguments.empty()) {
        start_error_ = "no program given";
        return;
    }
    // The pointers lead into `arguments`, which outlives the spawn call; the list must end with a
    // null pointer.
    std::vector<char*> argv;
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!streams.output.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, streams.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
    }
    if (!streams.error.empty()) {
        posix_spawn_file_actions_addopen(&actions, 2, streams.error.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
    }
    pid_t pid = -1;
    // posix_spawnp looks a bare name up on PATH and takes a path with a slash as it is.
    const int error = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        start_error_ = arguments[0] + ": " + std::strerror(error);
        return;
    }
    process_ = pid;
}

// The source is left without a process, so its destructor does not kill the child that has moved
// here.
Child::Child(Child&& other) noexcept
    : process_(std::exchange(other.process_, NO_PROCESS)),
      start_error_(std::move(other.start_error_)),
      end_(std::move(other.end_)) {}

Child::~Child() {
    if (started() && !end_) {
        kill();
    }
}

std::optional<ChildEnd> Child::wait_for(std::chrono::microseconds limit) {
    if (end_ || !started()) {
        return end_;
    }
    const auto start = Clock::now();
    const auto deadline = start + limit;
    for (;;) {
        int status = 0;
        rusage usage{};
        const auto pid = static_cast<pid_t>(process_);
        // With WNOHANG this returns 0 while the child runs. It comes before the deadline check, so
        // a limit of 0 still looks once.
        const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) {
            end_ = end_from(status, usage);
            return end_;
        }
        if (done < 0 && errno != EINTR) {
            end_ = ChildEnd{};  // not ours to wait for any more
            return end_;
        }
        const auto now = Clock::now();
        if (now >= deadline) {
            return std::nullopt;
        }
        // Short naps at first, for tests that kill a child within microseconds; longer ones for children
        // that run for seconds, so waiting costs the machine little.
        const auto nap = std::clamp<Clock::duration>((now - start) / 8, std::chrono::microseconds(100),
                                                     std::chrono::milliseconds(5));
        // The nap is an eighth of the time waited so far: 0.1 ms at first, 1 ms after 8 ms, 5 ms
        // from 40 ms on, and no longer than the time left.
        std::this_thread::sleep_for(std::min<Clock::duration>(nap, deadline - now));
    }
}

void Child::send_signal(int number) {
    // Once the child is reaped, the system may give its id to another process, so no signal may be
    // sent then.
    if (!end_ && started()) {
        ::kill(static_cast<pid_t>(process_), number);
    }
}

ChildEnd Child::kill() {
    if (end_ || !started()) {
        return end_.value_or(ChildEnd{});
    }
    const auto pid = static_cast<pid_t>(process_);
    ::kill(pid, SIGKILL);
    int status = 0;
    rusage usage{};
    // Blocks until the child is gone and starts over when a signal interrupts it. A child that had
    // exited before the SIGKILL still reports its own exit code.
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    end_ = end_from(status, usage);
    return *end_;
}

}  // namespace tarvenix::test
