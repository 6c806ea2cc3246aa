#include "platform/path_compare.h"

#include <algorithm>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace tarvenix::platform {

namespace {

using Component = std::filesystem::path::string_type;

// The components of the normalised path, without the empty one a trailing separator leaves.
std::vector<Component> components(const std::filesystem::path& path) {
    std::vector<Component> parts;
    for (const auto& part : path.lexically_normal()) {
        if (!part.empty()) {
            parts.push_back(part.native());
        }
    }
    return parts;
}

bool same_component(const Component& a, const Component& b) {
#ifdef _WIN32
    // The file system's own rule: ordinal comparison with the system's upper-case table.
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
#else
    return a == b;
#endif
}

// Whether `prefix` is the start of `path`, component by component; with `whole`, the whole of it.
bool starts_with(const std::filesystem::path& path, const std::filesystem::path& prefix, bool whole) {
    const std::vector<Component> path_parts = components(path);
    const std::vector<Component> prefix_parts = components(prefix);
    if (prefix_parts.empty() || prefix_parts.size() > path_parts.size() ||
        (whole && prefix_parts.size() != path_parts.size())) {
        return false;
    }
    for (std::size_t i = 0; i < prefix_parts.size(); ++i) {
        if (!same_component(path_parts[i], prefix_parts[i])) {
            return false;
        }
    }
    return true;
}

// Below zero, zero or above zero as `a` comes before, is the same as or comes after `b`, by the rule of
// same_component.
int compare_component(const Component& a, const Component& b) {
#ifdef _WIN32
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                TRUE) -
           CSTR_EQUAL;
#else
    return a.compare(b);
#endif
}

}  // namespace

bool paths_ignore_case() {
#ifdef _WIN32
    return true;
#else
    return false;
#endif
}

bool path_is_within(const std::filesystem::path& path, const std::filesystem::path& folder) {
    return starts_with(path, folder, false);
}

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
    return starts_with(a, b, true);
}

PathKey::PathKey(const std::filesystem::path& path) : parts_(components(path)) {}

bool PathKey::operator<(const PathKey& other) const {
    const std::size_t common = std::min(parts_.size(), other.parts_.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (const int order = compare_component(parts_[i], other.parts_[i]); order != 0) {
            return order < 0;
        }
    }
    return parts_.size() < other.parts_.size();
}

}  // namespace tarvenix::platform
