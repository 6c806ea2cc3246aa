#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

#include <QString>

#include "engine/records.h"

namespace tarvenix {

// One finding with the texts the results view shows, searches and sorts by, worked out once when the
// finding arrives so that filtering a long list never converts or lower-cases a path again.
struct ResultRow {
    FileIssue issue;
    QString path_text;
    QString kind_text;
    QString message_text;
    QString lower_path;
    QString lower_kind;
    QString lower_message;
};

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

// The window's result list (`issue_rows`): every current finding in the order it was received.
//
// Sorting compares precomputed ranks instead of strings: each row's rank among all rows by lower-cased
// path (ties in list order) and its kind's rank among the kinds present. Ranks are distinct per row, so
// sorting by them gives exactly what a stable sort on the texts gives, at the cost of integer compares.
class ResultList {
public:
    void assign(const std::vector<FileIssue>& issues);
    void clear();
    // Removes every finding with this path; the number removed.
    std::size_t remove_path(const std::filesystem::path& path);
    // The first finding with this path takes `fresh`'s place and the others with that path go, so a file
    // is never listed twice with the same fresh finding. Returns false when no finding has that path.
    bool replace_path(const std::filesystem::path& path, const FileIssue& fresh);

    std::size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    const ResultRow& row(std::size_t index) const { return rows_[index]; }
    std::vector<FileIssue> issues() const;

    // Indexes of the findings kept by the filter and by the search text (already trimmed and lower-cased;
    // empty keeps all), in list order.
    std::vector<std::size_t> select(ResultFilter filter, const QString& lower_search) const;
    // `indexes` ordered by the sort: path; kind then path; repairable first, then kind, then path.
    void sort(std::vector<std::size_t>& indexes, ResultSort sort) const;

private:
    void rebuild_ranks();

    std::vector<ResultRow> rows_;
    std::vector<std::size_t> path_rank_;
    std::vector<std::size_t> kind_rank_;
};

ResultRow make_result_row(const FileIssue& issue);

}  // namespace tarvenix
