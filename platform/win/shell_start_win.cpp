#include "platform/win/shell_start.h"
// After windows.h, which it needs.
#include <shellapi.h>

#include <system_error>

#include "platform/file_io.h"
#include "platform/system_program.h"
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

Outcome start_through(const ShellStarter& starter, const ShellStart& start) {
    if (const DWORD error = starter(start); error != 0) {
        return Outcome::failure("Cannot start " + path_to_utf8(start.program) + ": " +
                                system_error_text(error));
    }
    return Outcome::success();
}

}  // namespace

DWORD shell_start(const ShellStart& start) {
    SHELLEXECUTEINFOW shell{};
    shell.cbSize = sizeof shell;
    // No error box from the shell, and the request is complete when the call returns: nothing here pumps
    // messages for it afterwards.
    shell.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    shell.lpVerb = start.verb.empty() ? nullptr : start.verb.c_str();
    shell.lpFile = start.program.c_str();
    shell.lpParameters = start.parameters.empty() ? nullptr : start.parameters.c_str();
    shell.lpDirectory = start.folder.empty() ? nullptr : start.folder.c_str();
    shell.nShow = SW_SHOWNORMAL;
    if (!::ShellExecuteExW(&shell)) {
        const DWORD error = ::GetLastError();
        return error != 0 ? error : static_cast<DWORD>(ERROR_GEN_FAILURE);
    }
    return 0;
}

std::filesystem::path system_folder_path() {
    wchar_t buffer[MAX_PATH + 1];
    const UINT length = ::GetSystemDirectoryW(buffer, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH) {
        return {};
    }
    return std::filesystem::path(std::wstring(buffer, length));
}

Outcome system_folder_failure() {
    return Outcome::failure("The system folder could not be found: " + system_error_text(::GetLastError()));
}

Outcome start_console_in(const std::filesystem::path& system_folder, const std::string& console_file,
                         const ShellStarter& starter) {
    if (console_file.empty() || console_file.find_first_of("/\\:\"") != std::string::npos ||
        console_file == "." || console_file == "..") {
        return Outcome::failure("Not a console of the system folder: " + console_file);
    }
    const std::filesystem::path program = system_folder / L"mmc.exe";
    const std::filesystem::path console = system_folder / path_from_utf8(console_file);
    if (!is_plain_file(program)) {
        return Outcome::failure(path_to_utf8(program) + " was not found.");
    }
    if (!is_plain_file(console)) {
        return Outcome::failure(path_to_utf8(console) + " was not found.");
    }
    // The console quoted: it cannot hold a quote and does not end in a backslash.
    return start_through(starter, {L"open", program, L"\"" + console.native() + L"\"", system_folder});
}

Outcome start_program_in(const std::filesystem::path& system_folder, const std::string& file_name,
                         const std::vector<std::string>& arguments, const ShellStarter& starter) {
    if (Outcome refused = refused_system_program(file_name, arguments); refused.failed()) {
        return refused;
    }
    const std::filesystem::path program = system_folder / path_from_utf8(file_name);
    if (!is_plain_file(program)) {
        return Outcome::failure(path_to_utf8(program) + " was not found.");
    }
    // The arguments hold no white space or quotes (checked above): joined by spaces, each stays one.
    std::wstring parameters;
    for (const std::string& argument : arguments) {
        if (!parameters.empty()) {
            parameters += L' ';
        }
        parameters += path_from_utf8(argument).native();
    }
    return start_through(starter, {L"open", program, parameters, system_folder});
}

}  // namespace tarvenix::platform
