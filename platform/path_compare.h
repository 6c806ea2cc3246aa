#pragma once

#include <filesystem>
#include <vector>

namespace tarvenix::platform {

// Whether the system treats paths that differ only in letter case as the same file (Windows).
bool paths_ignore_case();

// `path` is `folder` itself or lies below it. Both are compared as written after lexical normalisation,
// whole component by whole component ("DownloadsX" is not below "Downloads"), letter case ignored where
// the system ignores it. Links are not resolved here: callers compare resolved paths.
bool path_is_within(const std::filesystem::path& path, const std::filesystem::path& folder);

// The two paths name the same place by the same rule.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

// A path's place in an order that follows same_path: two keys are equivalent (neither is less) exactly
// when same_path holds for their paths, so a set of keys finds a repeat without comparing every pair.
class PathKey {
public:
    explicit PathKey(const std::filesystem::path& path);
    bool operator<(const PathKey& other) const;

private:
    std::vector<std::filesystem::path::string_type> parts_;
};

}  // namespace tarvenix::platform
