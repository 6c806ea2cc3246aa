/*
 * Turns a path typed by the operator into an absolute, normalised one, replacing a leading "~"
 * with the home folder.
 */
#include "engine/cli/cli.h"
#include "platform/utf8_path.h"

namespace tarvenix::cli {

namespace {

bool is_separator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

}  // namespace

std::filesystem::path resolve_user_path(std::string_view text, const std::filesystem::path& home) {
    std::filesystem::path path = platform::path_from_utf8(text);
    // Only the operator's own "~" and "~/..." are expanded; "~name" stays a plain name.
    if (!home.empty() && !text.empty() && text.front() == '~' &&
        (text.size() == 1 || is_separator(text[1]))) {
        // The separators go too, because joining `home` with a rooted path would discard `home`:
        // "~//docs" becomes home / "docs".
        std::string_view rest = text.substr(1);
        while (!rest.empty() && is_separator(rest.front())) {
            rest.remove_prefix(1);
        }
        path = rest.empty() ? home : home / platform::path_from_utf8(rest);
    }
    // weakly_canonical accepts a tail that does not exist yet, such as a new report.
    return std::filesystem::weakly_canonical(std::filesystem::absolute(path));
}

}  // namespace tarvenix::cli
