#include "engine/user_path.h"

#include <system_error>

#include "platform/utf8_path.h"

namespace tarvenix {

namespace fs = std::filesystem;

fs::path expand_user_path(std::string_view text, const fs::path& home) {
    fs::path path;
    // Only "~" alone or followed by a separator names the home folder; "~backup" is an ordinary name.
    if (!text.empty() && text.front() == '~' && (text.size() == 1 || text[1] == '/' || text[1] == '\\') &&
        !home.empty()) {
        path = home;
        const auto rest = text.substr(1).find_first_not_of("/\\");
        if (rest != std::string_view::npos) {
            path /= platform::path_from_utf8(text.substr(1 + rest));
        }
    } else {
        path = platform::path_from_utf8(text);
    }
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    if (error) {
        return path.lexically_normal();
    }
    // weakly_canonical resolves links in the existing part and keeps the rest, so a folder that is still
    // to be created gets a usable path too.
    fs::path resolved = fs::weakly_canonical(absolute, error);
    if (error) {
        return absolute.lexically_normal();
    }
    return resolved;
}

}  // namespace tarvenix
