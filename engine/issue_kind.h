#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvenix {

// The kinds of finding. Code names a kind by this type; its text (what reports, CSV, JSON and the tables
// show) comes from the one table in issue_kind.cpp. Findings are only ever made by the scans in this
// program, never read back from a file, so every finding has one of these kinds.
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

}  // namespace tarvenix
