#pragma once

#include <filesystem>
#include <string>

namespace tarvenix::platform {

// The "\\?\" form of an absolute path ("\\?\UNC\" for a share), which Win32 calls accept beyond
// MAX_PATH. Relative paths are made absolute first; a path already in that form is returned as it is.
std::wstring long_path(const std::filesystem::path& path);

}  // namespace tarvenix::platform
