#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/records.h"

namespace tarvenix {

// The kinds of finding. Code names a kind by this type; its text (what reports, CSV, JSON, the tables
// and FileIssue::kind carry) comes from the one table in issue_kind.cpp.
enum class IssueKind {
    ReadError,           // "read-error"
    ZipCorruption,       // "zip-corruption", the only repairable one
    ImageCorruption,     // "image-corruption"
    TextEncodingIssue,   // "text-encoding-issue"
    MissingFile,         // "missing-file"
    AntivirusDetection,  // "antivirus-detection"
};

const std::string& to_text(IssueKind kind);
// Nothing for a text that names no kind.
std::optional<IssueKind> issue_kind_from_text(std::string_view text);

inline bool is_kind(const FileIssue& issue, IssueKind kind) {
    return issue.kind == to_text(kind);
}

}  // namespace tarvenix
