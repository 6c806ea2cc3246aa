#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tarvenix::platform {

// The child could not be started. what() names the program and carries the system's description.
class ProcessStartError : public std::runtime_error {
public:
    ProcessStartError(const std::string& message, std::error_code code)
        : std::runtime_error(message), code_(code) {}
    const std::error_code& code() const { return code_; }

private:
    std::error_code code_;
};

struct ProcessOptions {
    // Give the child a pipe as standard input (write_input/close_input); otherwise it inherits ours.
    bool input_pipe = false;
    // Give standard error a pipe of its own (read_streams tells the two apart); otherwise it shares the
    // output pipe.
    bool separate_error = false;
};

enum class ReadStatus { data, end_of_output, timed_out };

enum class OutputStream { output, error };

struct ReadResult {
    ReadStatus status = ReadStatus::timed_out;
    std::size_t size = 0;                        // bytes stored when status is data
    OutputStream stream = OutputStream::output;  // where the data came from
};

// Where a program named without a folder is found. Windows: the system folder, then the Windows folder,
// then the absolute entries of PATH, trying ".exe" and ".com" when the name has no extension. Elsewhere:
// the absolute entries of PATH. The current folder is never searched, so a planted "sfc.exe" beside the
// operator's files is never run. A name with a folder part is taken as it is.
std::optional<std::filesystem::path> find_program(const std::string& name);

// A child process started from an argument list (never through a shell), with standard output and
// standard error joined in one pipe. On Windows it gets no console window. RAII: a child still running
// when its Process is destroyed is killed and reaped, so none outlives its owner unnoticed.
class Process {
public:
    // Arguments are UTF-8, program name first. Throws ProcessStartError.
    static Process start(const std::vector<std::string>& arguments, const ProcessOptions& options = {});

    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process();

    bool has_output() const;
    // Waits up to `timeout` for output; returns what is there (at most `capacity` bytes), the end of the
    // output (every writer closed the pipe), or a time-out.
    ReadResult read_output(char* buffer, std::size_t capacity, std::chrono::milliseconds timeout);
    // Like read_output, but waits on standard output and, when it has a pipe of its own, standard error
    // together, so a child that fills one pipe while the other is read never stalls. The end of the
    // output is reported once both pipes are closed.
    ReadResult read_streams(char* buffer, std::size_t capacity, std::chrono::milliseconds timeout);

    bool input_open() const;
    // Writes all of `bytes`; false when the child no longer reads its input (it closed it or exited) or
    // has not taken it all within `timeout`.
    bool write_input(std::string_view bytes,
                     std::chrono::milliseconds timeout = std::chrono::milliseconds::max());
    void close_input();

    // True once the child has ended; collects its exit code without blocking.
    bool has_exited();
    // The exit code, or nothing when the child is still running after `timeout`.
    std::optional<int> wait_for(std::chrono::milliseconds timeout);
    int wait();
    // Known once has_exited, wait_for or wait has seen the end. A child ended by a signal gives the
    // negated signal number.
    std::optional<int> exit_code() const;
    // The child's process id, as process lists show it.
    std::uint32_t id() const;

    // Asks the child to end (SIGTERM; on Windows an immediate TerminateProcess).
    void terminate();
    // Ends the child at once (SIGKILL; TerminateProcess).
    void kill();

private:
    struct Impl;
    explicit Process(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

struct TimedRun {
    // stopped: the thread's stop request (platform/stop_request.h) came while it ran.
    enum class Outcome { finished, could_not_start, timed_out, stopped };
    Outcome outcome = Outcome::could_not_start;
    int exit_code = -1;  // meaningful when finished
    std::string output;  // standard output (and error, unless apart), decoded to UTF-8 (whatever arrived
                         // before a time-out)
    std::string error_output;  // standard error when captured apart, decoded the same way
    std::string error;         // why it could not start or that it timed out
};

enum class ErrorStream { joined, apart };

// Runs a short command to its end within `limit`, for tools whose whole output is parsed afterwards.
// `input`, when given, is written to the child's standard input as it is (the caller encodes it) and the
// input is then closed. A child still running at the limit is killed. Output is decoded from `encoding`
// (empty: the console encoding of the real system) with U+FFFD for bytes that are not valid in it.
// Never throws for a program that is missing or fails to start. With ErrorStream::apart standard error
// goes to error_output; both pipes are read together. A stop request of the calling thread
// (stop_request.h) ends the child within a tenth of a second, with the outcome stopped.
TimedRun run_with_time_limit(const std::vector<std::string>& arguments, std::chrono::milliseconds limit,
                             const std::optional<std::string>& input = std::nullopt,
                             const std::string& encoding = {}, ErrorStream streams = ErrorStream::joined);

// Starts a program the operator is sent to (a system tool with a window of its own, such as
// "taskmgr.exe") and lets it run on its own: found as find_program finds it, no console window, no pipes,
// not waited for and not ended with this program. Throws ProcessStartError.
void start_detached(const std::vector<std::string>& arguments);

}  // namespace tarvenix::platform
