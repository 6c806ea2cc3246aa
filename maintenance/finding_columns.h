#pragma once

#include <string>
#include <string_view>

#include "engine/records.h"

namespace tarvenix::maintenance {

// The columns both windows' findings tables show, in order: the path, the kind, whether the repair can
// fix it, the message.
inline constexpr int FINDING_COLUMN_COUNT = 4;

// "Path", "Issue Type", "Auto Repair", "Details"; empty for a column outside them.
std::string_view finding_column_header(int column);

// The text of `column` for `issue`, for every column but the path (each window writes paths its own way,
// so that one is empty here).
std::string finding_column_text(const FileIssue& issue, int column);

}  // namespace tarvenix::maintenance
