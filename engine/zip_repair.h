#pragma once

#include <filesystem>

#include "engine/records.h"

namespace tarvenix {

// Copies `path` into `backup_dir` as "{file name}.{YYYYmmdd-HHMMSS}.bak" (a counter is added when the
// name is taken; an existing file is never replaced) and returns the copy's path. Throws on failure.
std::filesystem::path make_backup(const std::filesystem::path& path, const std::filesystem::path& backup_dir);

// Rebuilds a damaged archive from its intact entries after a backup; never throws.
bool repair_zip(const std::filesystem::path& path, const std::filesystem::path& backup_dir,
                const LogCallback& logger = {});

}  // namespace tarvenix
