/*
 * Starts child programs with posix_spawn, talks to them through pipes and collects their exit
 * codes. start makes the pipes and keeps the parent's ends in Impl; reads and writes then wait in
 * poll until a deadline. has_exited, wait_for and wait go through Impl::collect, which reaps the
 * child once and remembers its code. Destroying a Process whose child has not been reaped kills
 * and reaps it, whereas start_detached lets the child run on and reaps it from a separate thread.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <thread>

#include "platform/process.h"
#include "platform/process_internal.h"

extern char** environ;

namespace tarvenix::platform {

namespace {

using Clock = std::chrono::steady_clock;

// Takes the error as a number because posix_spawn returns its error instead of setting errno.
ProcessStartError start_error(const std::string& program, int error) {
    const std::error_code code(error, std::generic_category());
    return ProcessStartError("Cannot start " + program + ": " + code.message(), code);
}

// access alone would also accept a folder, where the execute bit means permission to search it.
bool is_executable_file(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// poll takes a negative time as "wait for ever", so anything up to zero becomes 0, an immediate
// check, and a value too large for an int is cut to INT_MAX instead of wrapping round.
int poll_milliseconds(std::chrono::milliseconds timeout) {
    if (timeout.count() <= 0) {
        return 0;
    }
    return static_cast<int>(std::min<std::chrono::milliseconds::rep>(timeout.count(), INT_MAX));
}

Clock::time_point deadline_after(std::chrono::milliseconds timeout) {
    const auto now = Clock::now();
    // Compared before adding, since now + timeout could overflow for a huge timeout. Such a wait
    // gets the latest time the clock can hold, in effect no deadline.
    if (timeout > std::chrono::duration_cast<std::chrono::milliseconds>(Clock::time_point::max() - now)) {
        return Clock::time_point::max();
    }
    return now + timeout;
}

std::chrono::milliseconds time_left(Clock::time_point deadline) {
    const auto now = Clock::now();
    if (now >= deadline) {
        return std::chrono::milliseconds(0);
    }
    // The cast drops fractions, so one millisecond is added: 0.4 ms left gives 1 and 2.7 ms gives
    // 3. Without it the last fraction would count as 0 and end a wait early. Zero is thus returned
    // only once the deadline is reached.
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now) +
           std::chrono::milliseconds(1);
}

void close_fd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        // The -1 makes a second call do nothing and lets callers see that this end is closed.
        fd = -1;
    }
}

// Spawn attributes and file actions, destroyed on every path out of start().
struct SpawnSetup {
    posix_spawn_file_actions_t actions{};
    posix_spawnattr_t attributes{};
    SpawnSetup() {
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        ::posix_spawn_file_actions_destroy(&actions);
        ::posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // The child starts with no blocked signals and default broken-pipe handling, whatever this process
    // has set for itself.
    void reset_child_signals() {
        sigset_t empty;
        sigemptyset(&empty);
        // An ignored signal stays ignored across exec, so a parent that ignores SIGPIPE would pass
        // that on to the child unless the signal is named here.
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        sigaddset(&defaults, SIGXFSZ);
        ::posix_spawnattr_setsigmask(&attributes, &empty);
        ::posix_spawnattr_setsigdefault(&attributes, &defaults);
        ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
};

// The argument vector posix_spawn takes; it points into `arguments`.
std::vector<char*> argument_vector(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    // posix_spawn finds the end of the list by this null pointer.
    argv.push_back(nullptr);
    return argv;
}

}  // namespace

ProcessStartError refused_start(const std::string& program, StartRefusal refusal) {
    return start_error(program, refusal == StartRefusal::empty_command ? EINVAL : ENOENT);
}

// A name with a slash is returned as it stands, without a check that the file exists. Any other
// name is looked up folder by folder in PATH, and the first executable regular file wins.
std::optional<std::filesystem::path> find_program(const std::string& name) {
    if (name.empty()) {
        return std::nullopt;
    }
    if (name.find('/') != std::string::npos) {
        return std::filesystem::path(name);
    }
    const char* search = std::getenv("PATH");
    const std::string entries = search != nullptr ? search : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    // For "/usr/bin:/bin", 13 characters long, start runs 0, 9, 14: the colon at 8 ends the first
    // entry, the end of the text at 13 the second, and 14 stops the loop.
    while (start <= entries.size()) {
        const std::size_t end = std::min(entries.find(':', start), entries.size());
        const std::filesystem::path folder = entries.substr(start, end - start);
        // Empty and relative entries would mean the current folder: never searched.
        if (folder.is_absolute()) {
            const auto candidate = folder / name;
            if (is_executable_file(candidate)) {
                return candidate;
            }
        }
        start = end + 1;
    }
    return std::nullopt;
}

// Owns the parent's pipe ends and the child's process id. Once reaped is set the system may give
// that id to another process, so it must no longer be signalled or waited for.
struct Process::Impl {
    pid_t pid = -1;
    int output_fd = -1;
    int error_fd = -1;  // only when standard error is captured apart
    int input_fd = -1;
    bool end_of_output = false;
    bool reaped = false;
    // The exit status, or the negated signal number if a signal ended the child: SIGKILL, which is
    // 9, gives -9.
    int code = -1;

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    ~Impl() {
        close_fd(output_fd);
        close_fd(error_fd);
        close_fd(input_fd);
        // A child that has already ended but was not reaped also comes through here; the kill then
        // changes nothing and collect clears the zombie. SIGKILL cannot be caught, so the wait
        // does not depend on the child's cooperation.
        if (pid > 0 && !reaped) {
            ::kill(pid, SIGKILL);
            collect(0);
        }
    }

    // Reaps the child if it has ended (or waits for it with flags 0); true once it is gone.
    bool collect(int flags) {
        if (reaped) {
            return true;
        }
        int status = 0;
        pid_t result;
        do {
            result = ::waitpid(pid, &status, flags);
        } while (result < 0 && errno == EINTR);
        // Only possible with WNOHANG: the child is still running.
        if (result == 0) {
            return false;
        }
        // Set even when waitpid failed, or wait_for would go on asking until its time-out for a
        // child that can no longer be collected.
        reaped = true;
        if (result < 0) {
            code = -1;  // someone else reaped it; the code is lost
        } else if (WIFEXITED(status)) {
            code = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            code = -WTERMSIG(status);
        }
        return true;
    }
};

Process::Process(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Process::Process(Process&& other) noexcept = default;
Process& Process::operator=(Process&& other) noexcept = default;
// The special members are defined here because unique_ptr can delete an Impl only where the type
// is complete.
Process::~Process() = default;

// Without separate_error both output streams of the child share one pipe, and without input_pipe
// the child keeps this process's standard input. If a pipe or the spawn fails, the ends made so
// far are closed and ProcessStartError is thrown.
Process Process::start(const std::vector<std::string>& arguments, const ProcessOptions& options) {
    const std::filesystem::path program = program_to_start(arguments);
    const std::string& name = arguments.front();

    auto impl = std::make_unique<Impl>();
    // The -1 values let close_all run after a partial failure: ends that were not made are
    // skipped.
    int output[2] = {-1, -1};
    int error_pipe[2] = {-1, -1};
    int input[2] = {-1, -1};
    const auto close_all = [&] {
        for (int* fds : {output, error_pipe, input}) {
            close_fd(fds[0]);
            close_fd(fds[1]);
        }
    };
    if (::pipe2(output, O_CLOEXEC) != 0 || (options.separate_error && ::pipe2(error_pipe, O_CLOEXEC) != 0) ||
        (options.input_pipe && ::pipe2(input, O_CLOEXEC) != 0)) {
        // Saved before close_all, whose close calls may change errno.
        const int error = errno;
        close_all();
        throw start_error(name, error);
    }

    SpawnSetup setup;
    // dup2 clears close-on-exec on the copies, so only these three descriptors reach the child.
    if (input[0] >= 0) {
        ::posix_spawn_file_actions_adddup2(&setup.actions, input[0], STDIN_FILENO);
    }
    ::posix_spawn_file_actions_adddup2(&setup.actions, output[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&setup.actions, error_pipe[1] >= 0 ? error_pipe[1] : output[1],
                                       STDERR_FILENO);
    setup.reset_child_signals();
    std::vector<char*> argv = argument_vector(arguments);

    pid_t pid = -1;
    const int result =
        ::posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
    if (result != 0) {
        close_all();
        throw start_error(name, result);
    }
    // The child's ends must be closed here. While this process held output[1], reading would not
    // come to an end after the child exits, and while it held input[0], writing to a child that is
    // gone would not fail with EPIPE.
    close_fd(output[1]);
    close_fd(error_pipe[1]);
    close_fd(input[0]);
    impl->pid = pid;
    impl->output_fd = output[0];
    impl->error_fd = error_pipe[0];
    impl->input_fd = input[1];
    if (impl->input_fd >= 0) {
        // Writes wait through poll, so a time-out can end them.
        ::fcntl(impl->input_fd, F_SETFL, ::fcntl(impl->input_fd, F_GETFL) | O_NONBLOCK);
    }
    return Process(std::move(impl));
}

bool Process::has_output() const {
    return impl_->output_fd >= 0;
}

// Returns with the first bytes that arrive rather than waiting for a full buffer. A time-out
// leaves the pipe open, so the call can be repeated; a read error other than EINTR or EAGAIN
// counts as the end of the output.
ReadResult Process::read_output(char* buffer, std::size_t capacity, std::chrono::milliseconds timeout) {
    if (impl_->output_fd < 0 || impl_->end_of_output) {
        return {ReadStatus::end_of_output, 0};
    }
    const auto deadline = deadline_after(timeout);
    for (;;) {
        pollfd watch{impl_->output_fd, POLLIN, 0};
        const int ready = ::poll(&watch, 1, poll_milliseconds(time_left(deadline)));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready == 0) {
            return {ReadStatus::timed_out, 0};
        }
        // poll also wakes when the writers have closed the pipe; read then delivers what is left
        // and, after that, 0.
        const ssize_t count = ::read(impl_->output_fd, buffer, capacity);
        if (count > 0) {
            return {ReadStatus::data, static_cast<std::size_t>(count)};
        }
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        impl_->end_of_output = true;
        close_fd(impl_->output_fd);
        return {ReadStatus::end_of_output, 0};
    }
}

// Each result holds bytes of one stream only and says which. With no error pipe, or once it has
// closed, read_output does the work.
ReadResult Process::read_streams(char* buffer, std::size_t capacity, std::chrono::milliseconds timeout) {
    if (impl_->error_fd < 0) {
        return read_output(buffer, capacity, timeout);
    }
    const auto deadline = deadline_after(timeout);
    for (;;) {
        pollfd watch[2];
        nfds_t count = 0;
        // Built anew each round, because a pipe may have reached its end in the round before. The
        // output pipe stands first, so it is served first when both have data.
        for (const int fd : {impl_->output_fd, impl_->error_fd}) {
            if (fd >= 0) {
                watch[count++] = pollfd{fd, POLLIN, 0};
            }
        }
        if (count == 0) {
            impl_->end_of_output = true;
            return {ReadStatus::end_of_output, 0};
        }
        const int ready = ::poll(watch, count, poll_milliseconds(time_left(deadline)));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return {ReadStatus::timed_out, 0};
        }
        for (nfds_t i = 0; i < count; ++i) {
            if (watch[i].revents == 0) {
                continue;
            }
            const bool is_error = watch[i].fd == impl_->error_fd;
            // A reference to the member, so that close_fd below marks the right pipe in Impl as
            // closed.
            int& fd = is_error ? impl_->error_fd : impl_->output_fd;
            const ssize_t got = ::read(fd, buffer, capacity);
            if (got > 0) {
                return {ReadStatus::data, static_cast<std::size_t>(got),
                        is_error ? OutputStream::error : OutputStream::output};
            }
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
                continue;
            }
            close_fd(fd);  // this writer is done; the other pipe may still carry data
        }
    }
}

bool Process::input_open() const {
    return impl_->input_fd >= 0;
}

// True means that all bytes went into the pipe, not that the child has read them. After false,
// part of them may have gone in, and how many is not told. The time-out covers the whole call, not
// each write.
bool Process::write_input(std::string_view bytes, std::chrono::milliseconds timeout) {
    if (impl_->input_fd < 0) {
        return false;
    }
    // A child that no longer reads would raise SIGPIPE in this thread: block it for the write and take
    // back a signal the write caused, so the failure arrives as EPIPE instead of ending the process.
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    sigset_t previous;
    ::pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE that was pending before the writes has another cause and must still be delivered,
    // so it is noted here and left alone below.
    const bool already_pending = sigismember(&pending, SIGPIPE) == 1;

    const auto deadline = deadline_after(timeout);
    bool written = true;
    int error = 0;
    while (!bytes.empty()) {
        const ssize_t count = ::write(impl_->input_fd, bytes.data(), bytes.size());
        if (count > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(count));
            continue;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 && errno == EAGAIN) {
            // The pipe is full: wait until the child has made room, then try the write again.
            pollfd watch{impl_->input_fd, POLLOUT, 0};
            const int ready = ::poll(&watch, 1, poll_milliseconds(time_left(deadline)));
            if (ready == 0) {
                written = false;  // the child is not reading: give up at the time-out
                break;
            }
            continue;
        }
        error = errno;
        written = false;
        break;
    }
    // The signal must be taken before the old mask returns, or it would be delivered at that
    // moment. The zero wait keeps the call from blocking if none is pending.
    if (error == EPIPE && !already_pending) {
        const timespec no_wait{0, 0};
        ::sigtimedwait(&pipe_signal, nullptr, &no_wait);
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return written;
}

void Process::close_input() {
    close_fd(impl_->input_fd);
}

bool Process::has_exited() {
    return impl_->collect(WNOHANG);
}

// waitpid has no time-out, so this asks again and again, sleeping 1, 2, 4, 8, 16 and then 20 ms
// between tries, and no longer than the time left. The child is checked before the deadline, so a
// timeout of 0 still notices one that has ended.
std::optional<int> Process::wait_for(std::chrono::milliseconds timeout) {
    const auto deadline = deadline_after(timeout);
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (impl_->collect(WNOHANG)) {
            return impl_->code;
        }
        const auto left = time_left(deadline);
        if (left.count() <= 0) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::min(pause, left));
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

// Blocks without a limit. A child that fills its output pipe stops until someone reads it, so its
// output should be drained before this call.
int Process::wait() {
    impl_->collect(0);
    return impl_->code;
}

std::uint32_t Process::id() const {
    return static_cast<std::uint32_t>(impl_->pid);
}

// Does not look at the child itself: the result stays empty until has_exited, wait_for or wait has
// reaped it.
std::optional<int> Process::exit_code() const {
    if (!impl_->reaped) {
        return std::nullopt;
    }
    return impl_->code;
}

// A child that has ended but is not reaped keeps its process id, so signalling it is never a stranger.
void Process::terminate() {
    if (impl_->pid > 0 && !impl_->reaped) {
        ::kill(impl_->pid, SIGTERM);
    }
}

void Process::kill() {
    if (impl_->pid > 0 && !impl_->reaped) {
        ::kill(impl_->pid, SIGKILL);
    }
}

// Returning without an exception means only that the program was started; its exit code is not
// reported to anyone.
void start_detached(const std::vector<std::string>& arguments) {
    const std::filesystem::path program = program_to_start(arguments);
    const std::string& name = arguments.front();

    SpawnSetup setup;
    // The tool talks to the operator through its own window; its console streams lead nowhere.
    ::posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    setup.reset_child_signals();
    std::vector<char*> argv = argument_vector(arguments);

    pid_t pid = -1;
    const int result =
        ::posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
    if (result != 0) {
        throw start_error(name, result);
    }
    // Nobody waits for the tool, so a thread of its own reaps it when it ends and no zombie is left.
    std::thread([pid] {
        // Needed by waitpid's signature only; the loop repeats solely when a signal interrupts the
        // wait.
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

}  // namespace tarvenix::platform
