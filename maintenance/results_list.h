#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/records.h"
#include "maintenance/unicode_lower.h"

namespace tarvenix::maintenance {

// The items of the filter list, in their order.
enum class ResultFilter {
    All,
    Repairable,
    AntivirusDetections,
    ZipCorruption,
    ReadErrors,
    ImageCorruption,
    TextEncoding
};
// The items of the sort list, in their order.
enum class ResultSort { Path, IssueType, Repairability };

// The window's result list (`issue_rows`): every current finding in the order it was received, with what
// filtering and sorting need worked out once when the findings arrive.
//
// A scan can report a hundred thousand findings, so each costs as little as possible: its lower-cased
// path (UTF-8) and two small numbers. Kinds and messages repeat across findings, so each distinct one is
// kept once and findings refer to it; a search tests each distinct message once, not once per finding.
// Sorting compares precomputed ranks instead of texts: a finding's rank among all by lower-cased path
// (ties in list order) and its kind's rank among the kinds. Ranks are distinct per finding, so sorting by
// them gives exactly what a stable sort on the texts gives, at the cost of integer compares.
class ResultList {
public:
    // The findings are moved in, never copied: a scan's list becomes this list.
    void assign(std::vector<FileIssue> issues);
    // Adds one finding at the end.
    void append(const FileIssue& issue);
    void clear();
    // Removes every finding with this path; the number removed.
    std::size_t remove_path(const std::filesystem::path& path);
    // The first finding with this path takes `fresh`'s place and the others with that path go, so a file
    // is never listed twice with the same fresh finding. Returns false when no finding has that path.
    bool replace_path(const std::filesystem::path& path, const FileIssue& fresh);

    std::size_t size() const { return issues_.size(); }
    bool empty() const { return issues_.empty(); }
    const FileIssue& issue(std::size_t index) const { return issues_[index]; }
    const std::vector<FileIssue>& issues() const { return issues_; }

    // Indexes of the findings kept by the filter and by the search text (trimmed and lower-cased by the
    // caller with lower_utf8, as the list lower-cases its texts; empty keeps all), in list order. A finding
    // is found when its lower-cased path, kind or message contains the text.
    std::vector<std::size_t> select(ResultFilter filter, const std::string& lower_search) const;
    // `indexes` ordered by the sort: path; kind then path; repairable first, then kind, then path.
    void sort(std::vector<std::size_t>& indexes, ResultSort sort) const;

    std::size_t repairable_count() const;
    // Findings per kind, in ascending order of the kind text.
    std::vector<std::pair<IssueKind, std::size_t>> kind_counts() const;
    // The kind with the most findings, the one met first in the list winning a tie; none without findings.
    std::optional<IssueKind> top_kind() const;

private:
    std::uint32_t intern(std::unordered_map<std::string, std::uint32_t>& index,
                         std::vector<std::string>& lower, const std::string& text);
    // The id of `kind`, which is added (and the kinds ranked again) when it is new to the list.
    std::uint32_t kind_id(IssueKind kind);
    void append_keys(const FileIssue& issue);
    void rank_kinds();
    void rank_paths();
    template <class Remove>
    void erase_if(Remove remove);

    std::vector<FileIssue> issues_;
    // Parallel to issues_.
    std::vector<std::string> lower_paths_;
    std::vector<std::uint32_t> kind_ids_;
    std::vector<std::uint32_t> message_ids_;
    std::vector<std::size_t> path_ranks_;
    // Distinct kinds and messages, by id.
    std::unordered_map<std::string, std::uint32_t> message_index_;
    std::vector<IssueKind> kinds_;
    std::vector<std::string> lower_kinds_;  // their texts, lower-cased
    std::vector<std::string> lower_messages_;
    std::vector<std::uint32_t> kind_ranks_;  // by kind id
};

}  // namespace tarvenix::maintenance
