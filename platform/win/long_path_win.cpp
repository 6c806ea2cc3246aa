#include "platform/win/long_path.h"

namespace tarvenix::platform {

std::wstring long_path(const std::filesystem::path& path) {
    const std::wstring& native = path.native();
    if (native.rfind(L"\\\\?\\", 0) == 0 || native.rfind(L"\\\\.\\", 0) == 0) {
        return native;
    }
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) {
        return native;
    }
    // The long form is passed to the file system unparsed: no "/" separators and no "." or ".." steps.
    std::wstring text = absolute.lexically_normal().make_preferred().native();
    if (text.rfind(L"\\\\", 0) == 0) {
        return L"\\\\?\\UNC\\" + text.substr(2);
    }
    if (text.size() >= 2 && text[1] == L':') {
        return L"\\\\?\\" + text;
    }
    return native;
}

}  // namespace tarvenix::platform
