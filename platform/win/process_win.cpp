/*
 * Finds programs, starts them and talks to them over pipes. Process::start resolves the program,
 * builds one quoted command line, lets the child inherit only its own standard handles, and
 * returns a Process whose Impl owns the process handle and the parent's pipe ends. Reads poll the
 * pipes and close each one at its end, while the exit status goes through Impl::collect, which
 * records it once for the other methods. Destroying an Impl ends a child not yet recorded as
 * exited, whereas start_detached keeps no handle and leaves its child running.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <cwctype>
#include <utility>

#include "platform/file_io.h"
#include "platform/process.h"
#include "platform/process_internal.h"
#include "platform/utf8_path.h"
#include "platform/win/unique_handle.h"

namespace tarvenix::platform {

namespace {

using Clock = std::chrono::steady_clock;

ProcessStartError start_error(const std::string& program, DWORD error) {
    const std::error_code code(static_cast<int>(error), std::system_category());
    return ProcessStartError("Cannot start " + program + ": " + describe_error(code), code);
}

// Goes through a path because its native text on Windows is the wide string the system calls take.
std::wstring to_wide(std::string_view text) {
    return path_from_utf8(text).native();
}

std::filesystem::path folder_from(UINT (*query)(LPWSTR, UINT)) {
    wchar_t buffer[MAX_PATH + 1];
    const UINT length = query(buffer, MAX_PATH + 1);
    // On success the length leaves out the terminating zero, so it is at most MAX_PATH here. A
    // larger value is the size that would have been needed, with the buffer left unusable.
    if (length == 0 || length > MAX_PATH) {
        return {};
    }
    return std::filesystem::path(std::wstring(buffer, length));
}

bool is_file(const std::filesystem::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::optional<std::filesystem::path> find_in(const std::filesystem::path& folder,
                                             const std::filesystem::path& name) {
    // Refusing relative folders keeps an empty PATH entry or "." from making the search depend on
    // the current folder.
    if (folder.empty() || !folder.is_absolute()) {
        return std::nullopt;
    }
    if (name.has_extension()) {
        if (auto candidate = folder / name; is_file(candidate)) {
            return candidate;
        }
    }
    // The extension is appended, not swapped in: "tool.v2" is tried as it is above, then as
    // "tool.v2.exe" and "tool.v2.com".
    for (const wchar_t* extension : {L".exe", L".com"}) {
        auto candidate = folder / name;
        candidate += extension;
        if (is_file(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

// Quotes one argument so that the child's command-line parser (the C runtime's rules) gives it back as
// it was: backslashes are doubled only before a quote, and quotes are escaped.
void append_quoted(std::wstring& line, const std::wstring& argument) {
    // An empty argument has to be written as "" or it would vanish from the child's list, so it
    // takes the quoted path as well.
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
        if (c == L'"') {
            // The run of backslashes is doubled and one more escapes the quote: a single backslash
            // before a quote becomes three, which the child reads as one backslash and a literal
            // quote.
            line.append(backslashes * 2 + 1, L'\\');
        } else {
            line.append(backslashes, L'\\');
        }
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

// The arguments after the program's name, each quoted and separated by one space.
std::wstring quoted_parameters(const std::vector<std::string>& arguments) {
    std::wstring parameters;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (i > 1) {
            parameters += L' ';
        }
        append_quoted(parameters, to_wide(arguments[i]));
    }
    return parameters;
}

// The command line CreateProcessW is given: the program quoted, then the parameters.
std::wstring command_line_of(const std::filesystem::path& program, const std::wstring& parameters) {
    std::wstring line;
    // The resolved path is written, not the name the caller gave, so the child sees the full path
    // as its first argument.
    append_quoted(line, program.native());
    if (!parameters.empty()) {
        line += L' ';
        line += parameters;
    }
    return line;
}

// An inheritable copy of this process's standard input for the child, or none.
UniqueHandle inheritable_standard_input() {
    const HANDLE own = ::GetStdHandle(STD_INPUT_HANDLE);
    UniqueHandle copy;
    if (own == nullptr || own == INVALID_HANDLE_VALUE) {
        return copy;
    }
    // The copy is made inheritable, which leaves the flags of this process's own handle untouched.
    // If copying fails, the child is started without a standard input.
    if (!::DuplicateHandle(::GetCurrentProcess(), own, ::GetCurrentProcess(), copy.out(), 0, TRUE,
                           DUPLICATE_SAME_ACCESS)) {
        copy.reset();
    }
    return copy;
}

}  // namespace

ProcessStartError refused_start(const std::string& program, StartRefusal refusal) {
    return start_error(
        program, refusal == StartRefusal::empty_command ? ERROR_INVALID_PARAMETER : ERROR_FILE_NOT_FOUND);
}

// Searches the system folder, then the Windows folder, then PATH from left to right, and returns
// the first file found. A name that already carries a folder or a drive is returned as it is,
// without checking that the file exists.
std::optional<std::filesystem::path> find_program(const std::string& name) {
    if (name.empty()) {
        return std::nullopt;
    }
    const std::filesystem::path program = path_from_utf8(name);
    if (program.has_parent_path() || program.has_root_name()) {
        return program;
    }
    // The system's own tools come from the system folder, never from the current folder.
    if (auto found = find_in(folder_from(::GetSystemDirectoryW), program)) {
        return found;
    }
    if (auto found = find_in(folder_from(::GetWindowsDirectoryW), program)) {
        return found;
    }
    const DWORD size = ::GetEnvironmentVariableW(L"PATH", nullptr, 0);
    if (size == 0) {
        return std::nullopt;
    }
    // The size from the first call counts the terminating zero and the length from the second does
    // not, so the resize drops it: "C:\a" is measured as 5 and trimmed to 4.
    std::wstring entries(size, L'\0');
    entries.resize(::GetEnvironmentVariableW(L"PATH", entries.data(), size));
    std::size_t start = 0;
    // The last entry ends at the string's size, and the step past it ends the loop. For
    // "C:\a;D:\b", 9 characters long, entries start at 0 and 5, and then start becomes 10.
    while (start <= entries.size()) {
        const std::size_t end = std::min(entries.find(L';', start), entries.size());
        std::wstring entry = entries.substr(start, end - start);
        // An entry may be written in quotes, which are not part of the folder's name.
        entry.erase(std::remove(entry.begin(), entry.end(), L'"'), entry.end());
        if (auto found = find_in(std::filesystem::path(entry), program)) {
            return found;
        }
        start = end + 1;
    }
    return std::nullopt;
}

struct Process::Impl {
    UniqueHandle process;
    UniqueHandle output;
    UniqueHandle error;  // only when standard error is captured apart
    UniqueHandle input;
    bool end_of_output = false;
    // Set only by collect, so it means that the exit has been seen, not merely that it has
    // happened; code holds the exit status from then on.
    bool exited = false;
    int code = -1;

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // Ends a child that was not seen to exit and waits until it is gone, so no child outlives its
    // Process. To let it finish by itself, wait for it first.
    ~Impl() {
        output.reset();
        error.reset();
        input.reset();
        if (process.ok() && !exited) {
            ::TerminateProcess(process.get(), 1);
            ::WaitForSingleObject(process.get(), INFINITE);
        }
    }

    // Waits up to the given time and records the exit status once. Later calls answer from the
    // stored values without asking the system again.
    bool collect(DWORD milliseconds) {
        if (exited) {
            return true;
        }
        if (::WaitForSingleObject(process.get(), milliseconds) != WAIT_OBJECT_0) {
            return false;
        }
        DWORD status = 1;
        ::GetExitCodeProcess(process.get(), &status);
        code = static_cast<int>(status);
        exited = true;
        return true;
    }
};

Process::Process(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Process::Process(Process&& other) noexcept = default;
// Assigning over a Process destroys the Impl it held, which ends that Impl's child if its exit was
// not yet seen.
Process& Process::operator=(Process&& other) noexcept = default;
Process::~Process() = default;

// Creates the pipes, names the handles the child may inherit, then creates the process and moves
// the parent's ends into an Impl. Any failure throws a ProcessStartError, and the UniqueHandle
// locals close what was opened so far.
Process Process::start(const std::vector<std::string>& arguments, const ProcessOptions& options) {
    const std::filesystem::path program = program_to_start(arguments);
    const std::string& name = arguments.front();

    // Both ends of a pipe come out inheritable, so the flag is taken off the parent's end after
    // each CreatePipe. A child holding a copy of the input's writing end would keep that input
    // from ever ending.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    UniqueHandle output_read;
    UniqueHandle output_write;
    if (!::CreatePipe(output_read.out(), output_write.out(), &inherit, 0)) {
        throw start_error(name, ::GetLastError());
    }
    ::SetHandleInformation(output_read.get(), HANDLE_FLAG_INHERIT, 0);

    UniqueHandle error_read;
    UniqueHandle error_write;
    if (options.separate_error) {
        if (!::CreatePipe(error_read.out(), error_write.out(), &inherit, 0)) {
            throw start_error(name, ::GetLastError());
        }
        ::SetHandleInformation(error_read.get(), HANDLE_FLAG_INHERIT, 0);
    }

    UniqueHandle input_read;
    UniqueHandle input_write;
    if (options.input_pipe) {
        if (!::CreatePipe(input_read.out(), input_write.out(), &inherit, 0)) {
            throw start_error(name, ::GetLastError());
        }
        ::SetHandleInformation(input_write.get(), HANDLE_FLAG_INHERIT, 0);
        // Writes return at once with what fitted, so write_input can honour its time-out.
        DWORD mode = PIPE_READMODE_BYTE | PIPE_NOWAIT;
        ::SetNamedPipeHandleState(input_write.get(), &mode, nullptr, nullptr);
    } else {
        input_read = inheritable_standard_input();
    }

    // Only the child's own standard handles are inherited, even when other threads start children too.
    std::vector<HANDLE> inherited{output_write.get()};
    if (error_write.ok()) {
        inherited.push_back(error_write.get());
    }
    if (input_read.ok()) {
        inherited.push_back(input_read.get());
    }
    // The first call has no list to fill and only reports the size needed; the second sets the
    // list up in the storage.
    SIZE_T list_size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
    std::vector<unsigned char> list_storage(list_size);
    auto* attribute_list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_storage.data());
    if (!::InitializeProcThreadAttributeList(attribute_list, 1, 0, &list_size)) {
        throw start_error(name, ::GetLastError());
    }
    // Declared after the storage and the handle vector, so it is destroyed before them; both must
    // stay alive until the list is deleted.
    struct ListGuard {
        LPPROC_THREAD_ATTRIBUTE_LIST list;
        ~ListGuard() { ::DeleteProcThreadAttributeList(list); }
    } guard{attribute_list};
    if (!::UpdateProcThreadAttribute(attribute_list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                     inherited.size() * sizeof(HANDLE), nullptr, nullptr)) {
        throw start_error(name, ::GetLastError());
    }

    STARTUPINFOEXW startup{};
    // The size of the extended structure, which goes with EXTENDED_STARTUPINFO_PRESENT; without
    // that pair the handle list would not be applied.
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.StartupInfo.wShowWindow = SW_HIDE;
    startup.StartupInfo.hStdInput = input_read.ok() ? input_read.get() : nullptr;
    startup.StartupInfo.hStdOutput = output_write.get();
    // Without a separate error pipe both streams share one, and read_output returns them mixed in
    // the order they were written.
    startup.StartupInfo.hStdError = error_write.ok() ? error_write.get() : output_write.get();
    startup.lpAttributeList = attribute_list;

    // Not const, because CreateProcessW may write into this buffer.
    std::wstring command_line = command_line_of(program, quoted_parameters(arguments));

    PROCESS_INFORMATION created{};
    const BOOL started =
        ::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                         CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT,
                         nullptr, nullptr, &startup.StartupInfo, &created);
    if (!started) {
        throw start_error(name, ::GetLastError());
    }
    ::CloseHandle(created.hThread);

    auto impl = std::make_unique<Impl>();
    impl->process = UniqueHandle(created.hProcess);
    impl->output = std::move(output_read);
    impl->error = std::move(error_read);
    impl->input = std::move(input_write);
    // Returning closes this process's copies of the child's pipe ends. While a copy of a writing
    // end stayed open here, the readers would never see the pipe break and so never report the end
    // of output.
    return Process(std::move(impl));
}

bool Process::has_output() const {
    return impl_->output.ok();
}

// Returns as soon as there is data, even if it fills only part of the buffer. Data is looked for
// before the clock, so a time-out of zero still delivers what is waiting. The capacity must be at
// least 1, as a read of no bytes counts as the end.
ReadResult Process::read_output(char* buffer, std::size_t capacity, std::chrono::milliseconds timeout) {
    if (!impl_->output.ok() || impl_->end_of_output) {
        return {ReadStatus::end_of_output, 0};
    }
    // Anonymous pipes have no waitable reads: look for data and sleep briefly until the time-out.
    const auto start = Clock::now();
    for (;;) {
        DWORD available = 0;
        if (!::PeekNamedPipe(impl_->output.get(), nullptr, 0, nullptr, &available, nullptr)) {
            impl_->end_of_output = true;  // broken pipe: every writer has closed it
            impl_->output.reset();
            return {ReadStatus::end_of_output, 0};
        }
        if (available > 0) {
            DWORD count = 0;
            // Asking for no more than is already there keeps ReadFile from blocking: with 100
            // bytes waiting and room for 4096, it asks for 100.
            const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(capacity, available));
            if (!::ReadFile(impl_->output.get(), buffer, wanted, &count, nullptr) || count == 0) {
                impl_->end_of_output = true;
                impl_->output.reset();
                return {ReadStatus::end_of_output, 0};
            }
            return {ReadStatus::data, count};
        }
        if (Clock::now() - start >= timeout) {
            return {ReadStatus::timed_out, 0};
        }
        ::Sleep(5);
    }
}

namespace {

// One look at a pipe: its data (at most `capacity` bytes), nothing yet, or its end (the handle is closed).
enum class Peek { data, empty, closed };

Peek peek_and_read(UniqueHandle& pipe, char* buffer, std::size_t capacity, DWORD& count) {
    DWORD available = 0;
    if (!::PeekNamedPipe(pipe.get(), nullptr, 0, nullptr, &available, nullptr)) {
        pipe.reset();  // broken pipe: every writer has closed it
        return Peek::closed;
    }
    if (available == 0) {
        return Peek::empty;
    }
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(capacity, available));
    if (!::ReadFile(pipe.get(), buffer, wanted, &count, nullptr) || count == 0) {
        pipe.reset();
        return Peek::closed;
    }
    return Peek::data;
}

}  // namespace

ReadResult Process::read_streams(char* buffer, std::size_t capacity, std::chrono::milliseconds timeout) {
    // Also taken once the error pipe has ended, when only standard output is left to read.
    if (!impl_->error.ok()) {
        return read_output(buffer, capacity, timeout);
    }
    const auto start = Clock::now();
    for (;;) {
        bool any_open = false;
        for (const OutputStream stream : {OutputStream::output, OutputStream::error}) {
            UniqueHandle& pipe = stream == OutputStream::error ? impl_->error : impl_->output;
            if (!pipe.ok()) {
                continue;
            }
            DWORD count = 0;
            const Peek seen = peek_and_read(pipe, buffer, capacity, count);
            if (seen == Peek::data) {
                return {ReadStatus::data, count, stream};
            }
            // A pipe that closed in this round does not count as open, so the end is reported only
            // when both are gone; one stream may end long before the other.
            any_open = any_open || seen == Peek::empty;
        }
        if (!any_open) {
            impl_->end_of_output = true;
            return {ReadStatus::end_of_output, 0};
        }
        if (Clock::now() - start >= timeout) {
            return {ReadStatus::timed_out, 0};
        }
        ::Sleep(5);
    }
}

bool Process::input_open() const {
    return impl_->input.ok();
}

// Sends the bytes in pieces, moving on by whatever the pipe took. The time-out runs from the start
// of the call but is checked only when a write takes nothing. After false, some of the bytes may
// already have reached the pipe.
bool Process::write_input(std::string_view bytes, std::chrono::milliseconds timeout) {
    if (!impl_->input.ok()) {
        return false;
    }
    const auto start = Clock::now();
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 65536));
        if (!::WriteFile(impl_->input.get(), bytes.data(), chunk, &written, nullptr)) {
            return false;  // ERROR_NO_DATA / ERROR_BROKEN_PIPE: the child closed its input
        }
        bytes.remove_prefix(written);
        if (written == 0) {
            if (Clock::now() - start >= timeout) {
                return false;
            }
            ::Sleep(5);
        }
    }
    return true;
}

// Closing the writing end is how the child learns that its input is over; a tool that reads to the
// end waits until then.
void Process::close_input() {
    impl_->input.reset();
}

bool Process::has_exited() {
    return impl_->collect(0);
}

std::optional<int> Process::wait_for(std::chrono::milliseconds timeout) {
    // A negative time-out becomes 0, a plain look. The upper limit stays one below INFINITE,
    // 4294967294 milliseconds, so that a huge value is not taken as "wait for ever".
    const auto milliseconds = std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 0, INFINITE - 1);
    if (impl_->collect(static_cast<DWORD>(milliseconds))) {
        return impl_->code;
    }
    return std::nullopt;
}

// Has no time limit. A child that fills a pipe nobody reads stops there and does not exit, so read
// its output to the end first.
int Process::wait() {
    impl_->collect(INFINITE);
    return impl_->code;
}

std::uint32_t Process::id() const {
    return ::GetProcessId(impl_->process.get());
}

// Gives only what collect has recorded: it stays empty, even after the child has ended, until
// has_exited, wait_for or wait has seen the exit.
std::optional<int> Process::exit_code() const {
    if (!impl_->exited) {
        return std::nullopt;
    }
    return impl_->code;
}

// Console tools have no gentler stop than this; the handle keeps the process id from being reused.
void Process::terminate() {
    // Only requests the end, with exit status 1, and does not wait for it; call wait or wait_for
    // afterwards to see it happen.
    if (impl_->process.ok() && !impl_->exited) {
        ::TerminateProcess(impl_->process.get(), 1);
    }
}

void Process::kill() {
    terminate();
}

void start_detached(const std::vector<std::string>& arguments) {
    const std::filesystem::path program = program_to_start(arguments);
    const std::string& name = arguments.front();
    // Kept apart from the command line because ShellExecuteExW takes the program and its
    // parameters separately.
    const std::wstring parameters = quoted_parameters(arguments);
    std::wstring command_line = command_line_of(program, parameters);

    // No handles are inherited and the window is shown as the tool wishes: it belongs to the operator.
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION created{};
    if (::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE,
                         CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &startup,
                         &created)) {
        ::CloseHandle(created.hThread);
        ::CloseHandle(created.hProcess);
        // Closing the handles does not end the child; it runs on with nothing here tracking it.
        return;
    }
    const DWORD error = ::GetLastError();
    // ERROR_ELEVATION_REQUIRED; not every SDK's headers name it.
    constexpr DWORD elevation_required = 740;
    // Only a demand for elevation goes on to the shell; every other failure is thrown at once.
    if (error != elevation_required) {
        throw start_error(name, error);
    }
    // Tools whose manifest asks for the highest available rights (Task Manager for an administrator)
    // cannot be created directly from an unelevated process; the shell starts them with its consent prompt.
    SHELLEXECUTEINFOW shell{};
    shell.cbSize = sizeof shell;
    // The shell shows no error box, since a failure is thrown instead, and the call returns only
    // when the start has completed, so the calling thread needs no message loop.
    shell.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    shell.lpVerb = L"open";
    shell.lpFile = program.c_str();
    shell.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
    shell.nShow = SW_SHOWNORMAL;
    if (!::ShellExecuteExW(&shell)) {
        // Declining the consent prompt ends here too, as a start error.
        throw start_error(name, ::GetLastError());
    }
    // The shell can succeed without handing back a process.
    if (shell.hProcess != nullptr) {
        ::CloseHandle(shell.hProcess);
    }
}

}  // namespace tarvenix::platform
