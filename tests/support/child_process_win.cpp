/*
 * Starts a child program on Windows, waits for it or ends it, and reports its exit code and peak
 * memory. The constructor turns the arguments into one command line, gathers three stream handles
 * and starts the process, or leaves the reason in start_error_. wait_for() and kill() both store
 * the outcome in end_, and once that is set they answer from it without touching the process
 * again. The process handle stays open until the destructor, which first kills a child whose end
 * was not yet recorded.
 */
#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <thread>
#include <utility>

#include "platform/utf8_path.h"
#include "support/child_process.h"

namespace tarvenix::test {

namespace {

using Clock = std::chrono::steady_clock;

HANDLE handle_of(std::intptr_t process) {
    return reinterpret_cast<HANDLE>(process);
}

// One argument quoted so that the child's C runtime gives it back as it was: backslashes doubled only
// before a quote, quotes escaped.
void append_quoted(std::wstring& line, const std::wstring& argument) {
    // An empty argument needs quotes too, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // One backslash before a quote becomes three and then the quote; in a\b the single
        // backslash stays single.
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    // These stand before the closing quote: without doubling, the last backslash of "C:\my dir\"
    // would escape it and the argument would run on into the next.
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

// An inheritable handle on a file opened for writing and truncated, or an error text.
HANDLE open_stream(const std::filesystem::path& file, std::string& error) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = platform::path_to_utf8(file) + ": cannot be opened (error " +
                std::to_string(::GetLastError()) + ")";
        // Null rather than INVALID_HANDLE_VALUE, so the constructor's cleanup has one value to
        // test.
        return nullptr;
    }
    return handle;
}

// An inheritable copy of one of this process's standard handles, or none.
HANDLE own_stream(DWORD which) {
    const HANDLE own = ::GetStdHandle(which);
    HANDLE copy = nullptr;
    // The copy is made inheritable whatever the original is, and closing it later leaves this
    // process's own stream open.
    if (own == nullptr || own == INVALID_HANDLE_VALUE ||
        !::DuplicateHandle(::GetCurrentProcess(), own, ::GetCurrentProcess(), &copy, 0, TRUE,
                           DUPLICATE_SAME_ACCESS)) {
        return nullptr;
    }
    return copy;
}

ChildEnd end_of(HANDLE process) {
    ChildEnd end;
    DWORD code = 0;
    // A failed query leaves the field at its default. Codes above the int range turn negative:
    // 0xC0000005 is reported as -1073741819.
    if (::GetExitCodeProcess(process, &code)) {
        end.exit_code = static_cast<int>(code);
    }
    PROCESS_MEMORY_COUNTERS counters{};
    if (::GetProcessMemoryInfo(process, &counters, sizeof counters)) {
        end.peak_kib = static_cast<long>(counters.PeakWorkingSetSize / 1024);
    }
    return end;
}

}  // namespace

Child::Child(const std::vector<std::string>& arguments, const ChildStreams& streams) {
    if (arguments.empty()) {
        start_error_ = "no program given";
        return;
    }
    std::wstring command_line;
    for (const auto& argument : arguments) {
        // Empty only before the first argument, since even an empty argument adds two quotes.
        if (!command_line.empty()) {
            command_line += L' ';
        }
        append_quoted(command_line, platform::path_from_utf8(argument).native());
    }
    HANDLE output =
        streams.output.empty() ? own_stream(STD_OUTPUT_HANDLE) : open_stream(streams.output, start_error_);
    HANDLE error =
        streams.error.empty() ? own_stream(STD_ERROR_HANDLE) : open_stream(streams.error, start_error_);
    HANDLE input = own_stream(STD_INPUT_HANDLE);
    // A missing standard stream is no error and is passed on as null; only a file that failed to
    // open stops the start.
    if (start_error_.empty()) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = input;
        startup.hStdOutput = output;
        startup.hStdError = error;
        PROCESS_INFORMATION created{};
        // No application name: a bare name is looked up as the system looks it up, PATH included.
        if (::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                             nullptr, nullptr, &startup, &created)) {
            ::CloseHandle(created.hThread);
            process_ = reinterpret_cast<std::intptr_t>(created.hProcess);
        } else {
            start_error_ =
                arguments[0] + ": cannot be started (error " + std::to_string(::GetLastError()) + ")";
        }
    }
    // The child holds inherited copies by now, so these are closed whether or not it started.
    for (HANDLE handle : {output, error, input}) {
        if (handle != nullptr) {
            ::CloseHandle(handle);
        }
    }
}

// The source is left with NO_PROCESS, so the same handle is not closed twice.
Child::Child(Child&& other) noexcept
    : process_(std::exchange(other.process_, NO_PROCESS)),
      start_error_(std::move(other.start_error_)),
      end_(std::move(other.end_)) {}

Child::~Child() {
    if (started() && !end_) {
        kill();
    }
    if (started()) {
        ::CloseHandle(handle_of(process_));
    }
}

// Gives nullopt when the limit passes and leaves the child running, so it can be called again. The
// process is checked before the deadline, so a limit of zero still notices a child that has ended.
std::optional<ChildEnd> Child::wait_for(std::chrono::microseconds limit) {
    if (end_ || !started()) {
        return end_;
    }
    const auto start = Clock::now();
    const auto deadline = start + limit;
    for (;;) {
        if (::WaitForSingleObject(handle_of(process_), 0) == WAIT_OBJECT_0) {
            end_ = end_of(handle_of(process_));
            return end_;
        }
        const auto now = Clock::now();
        if (now >= deadline) {
            return std::nullopt;
        }
        // Short naps at first, for tests that end a child within microseconds, as on POSIX.
        const auto nap = std::clamp<Clock::duration>((now - start) / 8, std::chrono::microseconds(100),
                                                     std::chrono::milliseconds(5));
        // The nap is an eighth of the time waited so far: 1 ms after 8 ms, 5 ms from 40 ms on. It
        // is cut to the time left so the deadline is not overslept.
        std::this_thread::sleep_for(std::min<Clock::duration>(nap, deadline - now));
    }
}

// Termination is asynchronous, so the exit code is read only after the wait. A child that had
// already ended by itself keeps its own code instead of 1. Without a started child the result is a
// default ChildEnd.
ChildEnd Child::kill() {
    if (end_ || !started()) {
        return end_.value_or(ChildEnd{});
    }
    ::TerminateProcess(handle_of(process_), 1);
    ::WaitForSingleObject(handle_of(process_), INFINITE);
    end_ = end_of(handle_of(process_));
    return *end_;
}

}  // namespace tarvenix::test
