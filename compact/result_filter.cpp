#include "compact/result_filter.h"

#include <QString>
#include <algorithm>

#include "platform/ascii_text.h"
#include "platform/utf8_path.h"

namespace tarvenix::compact {

namespace {

// Lower-cases every script, not only ASCII, so "ŞCOALĂ" is found by "şcoală".
QString lowered(std::string_view text) {
    // The size is passed along because a string_view need not end in NUL.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower();
}

}  // namespace

QString search_text(const FileIssue& issue) {
    return lowered(platform::path_for_display(issue.path)) + QChar(0) + lowered(to_text(issue.kind)) +
           QChar(0) + lowered(issue.message);
}

std::vector<FileIssue> filter_issues(const std::vector<FileIssue>& issues, std::optional<IssueKind> kind,
                                     std::string_view search) {
    const QString needle = lowered(platform::trim_view(search));
    std::vector<FileIssue> visible;
    for (const auto& issue : issues) {
        if (kind && issue.kind != *kind) {
            continue;
        }
        if (!needle.isEmpty() && !search_text(issue).contains(needle)) {
            continue;
        }
        visible.push_back(issue);
    }
    return visible;
}

std::optional<FileIssue> first_with_path_text(const std::vector<FileIssue>& issues,
                                              std::string_view path_text) {
    for (const auto& issue : issues) {
        if (platform::path_for_display(issue.path) == path_text) {
            return issue;
        }
    }
    return std::nullopt;
}

std::size_t count_kind(const std::vector<FileIssue>& issues, IssueKind kind) {
    return static_cast<std::size_t>(std::count_if(
        issues.begin(), issues.end(), [&](const FileIssue& issue) { return issue.kind == kind; }));
}

}  // namespace tarvenix::compact
