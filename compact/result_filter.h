#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "engine/issue_kind.h"
#include "engine/records.h"

namespace tarvenix::compact {

// The kind filter's choices, in the order the drop-down lists them: "all", then the kinds' texts, which
// issue_kind_from_text reads back ("all" reads as no kind, which keeps every kind).
inline const std::vector<std::string> KIND_FILTERS = {
    "all", to_text(IssueKind::ZipCorruption), to_text(IssueKind::ReadError),
    to_text(IssueKind::ImageCorruption), to_text(IssueKind::TextEncodingIssue)};

// What the search looks in: the finding's path text, kind and message, lower-cased in every script and
// separated by NUL (which no typed search contains, so no match spans two of them).
QString search_text(const FileIssue& issue);

// The findings the table shows, in scan order: no kind keeps every kind, a kind keeps that kind; a search
// text (trimmed, case-insensitive) keeps findings whose path text, kind or message contains it.
std::vector<FileIssue> filter_issues(const std::vector<FileIssue>& issues, std::optional<IssueKind> kind,
                                     std::string_view search);

// The first finding whose path text is `path_text`: two findings about one file are told apart by
// their position, and the first one wins.
std::optional<FileIssue> first_with_path_text(const std::vector<FileIssue>& issues,
                                              std::string_view path_text);

std::size_t count_kind(const std::vector<FileIssue>& issues, IssueKind kind);

}  // namespace tarvenix::compact
