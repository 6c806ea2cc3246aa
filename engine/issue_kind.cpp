/*
 * Converts finding kinds to text and back, both through one fixed table.
 */
#include "engine/issue_kind.h"

#include <array>
#include <utility>

namespace tarvenix {

namespace {

// The text boundary: the one place a kind's spelling is written.
const std::array<std::pair<IssueKind, std::string>, 6>& kind_texts() {
    // Built on the first call and kept until the program ends, so to_text can return a reference
    // into it.
    static const std::array<std::pair<IssueKind, std::string>, 6> table = {{
        {IssueKind::ReadError, "read-error"},
        {IssueKind::ZipCorruption, "zip-corruption"},
        {IssueKind::ImageCorruption, "image-corruption"},
        {IssueKind::TextEncodingIssue, "text-encoding-issue"},
        {IssueKind::MissingFile, "missing-file"},
        {IssueKind::AntivirusDetection, "antivirus-detection"},
    }};
    return table;
}

}  // namespace

const std::string& to_text(IssueKind kind) {
    // The enum value is the row index, so the rows must keep the enum's order: ZipCorruption is 1
    // and reads row 1.
    return kind_texts()[static_cast<std::size_t>(kind)].second;
}

std::optional<IssueKind> issue_kind_from_text(std::string_view text) {
    for (const auto& [kind, spelling] : kind_texts()) {
        if (spelling == text) {
            return kind;
        }
    }
    return std::nullopt;
}

}  // namespace tarvenix
