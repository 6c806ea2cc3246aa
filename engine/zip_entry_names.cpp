/*
 * Turns an entry's name into a relative path by resolving its components on a stack, and tells
 * whether the outcome can name a file.
 */
#include "engine/zip_entry_names.h"

#include <vector>

namespace tarvenix {

std::string normalize_entry_name(std::string_view name) {
    std::string text(name);
    for (char& c : text) {
        if (c == '\\') {
            c = '/';
        }
    }
    // `rest` and `parts` are views into `text`, which must stay unchanged from here on.
    std::string_view rest = text;
    if (rest.size() >= 2 && rest[1] == ':' &&
        ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
        rest.remove_prefix(2);
    }
    // Tested after the drive is cut: "C:\..\x" is absolute and gives "x", "C:..\x" gives "../x".
    const bool absolute = !rest.empty() && rest.front() == '/';
    std::vector<std::string_view> parts;
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            // A kept ".." is no folder to collapse: "a/../../x" gives "../x", and "../../x" stays
            // whole.
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
                continue;
            }
            if (absolute) {
                continue;  // nothing lies above the root
            }
        }
        parts.push_back(part);
    }
    std::string result;
    for (const auto part : parts) {
        if (!result.empty()) {
            result += '/';
        }
        result += part;
    }
    return result;
}

bool names_a_file(std::string_view normalized) {
    const auto slash = normalized.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? normalized : normalized.substr(slash + 1);
    // A name ending in "/" has an empty last component and is refused too.
    return !last.empty() && last != "." && last != "..";
}

}  // namespace tarvenix
