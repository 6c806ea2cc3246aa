#pragma once

#include <filesystem>

namespace tarvenix::platform {

// Whether the system treats paths that differ only in letter case as the same file (Windows).
bool paths_ignore_case();

// `path` is `folder` itself or lies below it. Both are compared as written after lexical normalisation,
// whole component by whole component ("DownloadsX" is not below "Downloads"), letter case ignored where
// the system ignores it. Links are not resolved here: callers compare resolved paths.
bool path_is_within(const std::filesystem::path& path, const std::filesystem::path& folder);

// The two paths name the same place by the same rule.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace tarvenix::platform
