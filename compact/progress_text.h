#pragma once

#include <filesystem>
#include <string>

namespace tarvenix::compact {

// scanned × 100 / total rounded down, 0 when total is 0, at most 100 (the tree can grow during a scan).
int progress_percent(long long scanned, long long total);

// "{scanned}/{total}  {path}", the detail line while a folder is scanned.
std::string progress_detail(long long scanned, long long total, const std::filesystem::path& current);

}  // namespace tarvenix::compact
