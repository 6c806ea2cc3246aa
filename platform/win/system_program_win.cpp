#include <windows.h>

#include <filesystem>
#include <system_error>

#include "platform/file_io.h"
#include "platform/system_program.h"
#include "platform/utf8_path.h"

namespace tarvenix::platform {

namespace {

std::filesystem::path system_folder() {
    wchar_t buffer[MAX_PATH + 1];
    const UINT length = ::GetSystemDirectoryW(buffer, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH) {
        return {};
    }
    return std::filesystem::path(std::wstring(buffer, length));
}

std::string system_error_text(DWORD error) {
    return describe_error(std::error_code(static_cast<int>(error), std::system_category()));
}

}  // namespace

std::optional<std::string> start_system_program(const std::string& file_name,
                                                const std::vector<std::string>& arguments) {
    if (auto refused = refused_system_program(file_name, arguments)) {
        return refused;
    }
    const std::filesystem::path folder = system_folder();
    if (folder.empty()) {
        return "The system folder could not be found: " + system_error_text(::GetLastError());
    }
    const std::filesystem::path program = folder / path_from_utf8(file_name);
    const DWORD attributes = ::GetFileAttributesW(program.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return path_to_utf8(program) + " was not found.";
    }
    // The program by its full path as the application name; the command line repeats it quoted, as a
    // program expects its own name first. The arguments hold no white space or quotes (checked above).
    std::wstring command_line = L"\"" + program.native() + L"\"";
    for (const std::string& argument : arguments) {
        command_line += L' ';
        command_line += path_from_utf8(argument).native();
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          folder.c_str(), &startup, &process)) {
        return "Cannot start " + path_to_utf8(program) + ": " + system_error_text(::GetLastError());
    }
    // Nothing waits for the tool: it belongs to the operator now.
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return std::nullopt;
}

}  // namespace tarvenix::platform
