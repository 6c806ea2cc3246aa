/*
 * Starts mmc.exe on a console file from the system folder. start_management_console takes a bare
 * file name, builds both paths under the system folder, checks that the files exist and creates
 * the process without waiting for it. It returns no value on success and a readable message on
 * failure.
 */
#include <windows.h>

#include <filesystem>
#include <system_error>

#include "platform/file_io.h"
#include "platform/management_console.h"
#include "platform/utf8_path.h"

namespace tarvenix::platform {

namespace {

std::string system_error_text(DWORD error) {
    return describe_error(std::error_code(static_cast<int>(error), std::system_category()));
}

bool is_plain_file(const std::filesystem::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

std::optional<std::string> start_management_console(const std::string& console_file) {
    // A separator, a colon or a dot name could lead out of the system folder, and a quote would
    // break the quoting of the command line below.
    if (console_file.empty() || console_file.find_first_of("/\\:\"") != std::string::npos ||
        console_file == "." || console_file == "..") {
        return "Not a console of the system folder: " + console_file;
    }
    wchar_t buffer[MAX_PATH + 1];
    const UINT length = ::GetSystemDirectoryW(buffer, MAX_PATH + 1);
    // With too small a buffer the call returns the size it needs, which is above MAX_PATH here,
    // and the buffer must not be read.
    if (length == 0 || length > MAX_PATH) {
        return "The system folder could not be found: " + system_error_text(::GetLastError());
    }
    const std::filesystem::path folder(std::wstring(buffer, length));
    const std::filesystem::path program = folder / L"mmc.exe";
    const std::filesystem::path console = folder / path_from_utf8(console_file);
    if (!is_plain_file(program)) {
        return path_to_utf8(program) + " was not found.";
    }
    if (!is_plain_file(console)) {
        return path_to_utf8(console) + " was not found.";
    }
    // Both paths quoted: neither can hold a quote, and neither ends in a backslash.
    std::wstring command_line = L"\"" + program.native() + L"\" \"" + console.native() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // The full program path is given apart from the command line, so no search takes place.
    // CreateProcessW may write into the command line, which is why it is passed as a mutable
    // buffer.
    if (!::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          folder.c_str(), &startup, &process)) {
        return "Cannot start " + path_to_utf8(program) + ": " + system_error_text(::GetLastError());
    }
    // The console belongs to the operator now: nothing waits for it.
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return std::nullopt;
}

}  // namespace tarvenix::platform
