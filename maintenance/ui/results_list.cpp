/*
 * Keeps each finding as a row that carries its display texts and their lower-case forms, ready for
 * the view and for searching. assign builds the rows and rebuild_ranks gives every row a path rank
 * and a kind rank; select then picks row positions and sort orders them by those ranks. path_rank_
 * and kind_rank_ are parallel to rows_, so whatever adds, drops or changes rows must rebuild them
 * before the next sort. Positions taken before a removal no longer fit the list.
 */
#include "maintenance/ui/results_list.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <tuple>

#include "app/shell/paths.h"

namespace tarvenix {

namespace {

// Null stands for filters not bound to one kind; select handles Repairable by its flag. The names
// are compared with the kind as given, so case matters.
const char* filter_kind(ResultFilter filter) {
    switch (filter) {
        case ResultFilter::AntivirusDetections:
            return "antivirus-detection";
        case ResultFilter::ZipCorruption:
            return "zip-corruption";
        case ResultFilter::ReadErrors:
            return "read-error";
        case ResultFilter::ImageCorruption:
            return "image-corruption";
        case ResultFilter::TextEncoding:
            return "text-encoding-issue";
        case ResultFilter::All:
        case ResultFilter::Repairable:
            break;
    }
    return nullptr;
}

}  // namespace

ResultRow make_result_row(const FileIssue& issue) {
    ResultRow row;
    row.issue = issue;
    row.path_text = path_to_qstring(issue.path);
    row.kind_text = QString::fromStdString(issue.kind);
    row.message_text = QString::fromStdString(issue.message);
    // toLower hands back the same shared text when nothing changes, so lower-case kinds cost nothing.
    row.lower_path = row.path_text.toLower();
    row.lower_kind = row.kind_text.toLower();
    row.lower_message = row.message_text.toLower();
    return row;
}

// Builds the new rows aside and swaps them in at the end, so the old list stays whole until all
// rows are ready.
void ResultList::assign(const std::vector<FileIssue>& issues) {
    std::vector<ResultRow> rows;
    rows.reserve(issues.size());
    // A handful of kinds repeat over the whole list: one shared text per kind keeps long lists small.
    std::map<std::string, QString> kinds;
    for (const FileIssue& issue : issues) {
        ResultRow row = make_result_row(issue);
        // On a repeated kind try_emplace keeps the first text, and the row's own copy is then
        // swapped for that shared one.
        auto [known, added] = kinds.try_emplace(issue.kind, row.kind_text);
        row.kind_text = known->second;
        // Derived again from the shared text, so that the lower-case form can share its storage
        // too.
        row.lower_kind = row.kind_text.toLower();
        rows.push_back(std::move(row));
    }
    rows_ = std::move(rows);
    rebuild_ranks();
}

void ResultList::clear() {
    rows_.clear();
    path_rank_.clear();
    kind_rank_.clear();
}

std::size_t ResultList::remove_path(const std::filesystem::path& path) {
    const auto first = std::remove_if(rows_.begin(), rows_.end(),
                                      [&](const ResultRow& row) { return row.issue.path == path; });
    // Must be counted before erase, which changes the end and invalidates `first`.
    const auto removed = static_cast<std::size_t>(rows_.end() - first);
    rows_.erase(first, rows_.end());
    if (removed > 0) {
        rebuild_ranks();
    }
    return removed;
}

bool ResultList::replace_path(const std::filesystem::path& path, const FileIssue& fresh) {
    const auto first = std::find_if(rows_.begin(), rows_.end(),
                                    [&](const ResultRow& row) { return row.issue.path == path; });
    if (first == rows_.end()) {
        return false;
    }
    *first = make_result_row(fresh);
    // The search starts after `first`, because the fresh row normally has the same path and would
    // otherwise be erased too.
    rows_.erase(
        std::remove_if(first + 1, rows_.end(), [&](const ResultRow& row) { return row.issue.path == path; }),
        rows_.end());
    // Needed even when no row went, as the fresh finding may be of another kind.
    rebuild_ranks();
    return true;
}

// Returns copies of all findings, so later changes to the list do not reach the result.
std::vector<FileIssue> ResultList::issues() const {
    std::vector<FileIssue> result;
    result.reserve(rows_.size());
    for (const ResultRow& row : rows_) {
        result.push_back(row.issue);
    }
    return result;
}

// `lower_search` must already be lower-cased: contains respects case here, so a capital letter
// would find nothing in the lowered texts. An empty search skips the text test.
std::vector<std::size_t> ResultList::select(ResultFilter filter, const QString& lower_search) const {
    const char* kind = filter_kind(filter);
    std::vector<std::size_t> kept;
    kept.reserve(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const ResultRow& row = rows_[i];
        if (filter == ResultFilter::Repairable && !row.issue.repairable) {
            continue;
        }
        if (kind != nullptr && row.issue.kind != kind) {
            continue;
        }
        if (!lower_search.isEmpty() && !row.lower_path.contains(lower_search) &&
            !row.lower_kind.contains(lower_search) && !row.lower_message.contains(lower_search)) {
            continue;
        }
        kept.push_back(i);
    }
    return kept;
}

void ResultList::sort(std::vector<std::size_t>& indexes, ResultSort sort) const {
    switch (sort) {
        case ResultSort::IssueType:
            std::sort(indexes.begin(), indexes.end(), [this](std::size_t a, std::size_t b) {
                return std::tie(kind_rank_[a], path_rank_[a]) < std::tie(kind_rank_[b], path_rank_[b]);
            });
            break;
        case ResultSort::Repairability:
            std::sort(indexes.begin(), indexes.end(), [this](std::size_t a, std::size_t b) {
                // std::tie binds references and needs named variables, hence the two locals. false
                // orders before true, so repairable rows come first.
                const bool a_later = !rows_[a].issue.repairable;
                const bool b_later = !rows_[b].issue.repairable;
                return std::tie(a_later, kind_rank_[a], path_rank_[a]) <
                       std::tie(b_later, kind_rank_[b], path_rank_[b]);
            });
            break;
        case ResultSort::Path:
            std::sort(indexes.begin(), indexes.end(),
                      [this](std::size_t a, std::size_t b) { return path_rank_[a] < path_rank_[b]; });
            break;
    }
}

// Ranks are per row and recomputed in full. Lower-cased paths b, a, b get path ranks 1, 0, 2, the
// stable sort keeping equal paths in list order. No two rows share a path rank, which lets sort
// use the unstable std::sort with a fixed result.
void ResultList::rebuild_ranks() {
    std::vector<std::size_t> order(rows_.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
        return rows_[a].lower_path < rows_[b].lower_path;
    });
    path_rank_.assign(rows_.size(), 0);
    for (std::size_t rank = 0; rank < order.size(); ++rank) {
        path_rank_[order[rank]] = rank;
    }

    std::map<std::string, std::size_t> kinds;
    for (const ResultRow& row : rows_) {
        kinds.emplace(row.issue.kind, 0);
    }
    std::size_t next = 0;
    // std::map walks its keys in ascending order, so numbering them on the way ranks the kinds by
    // text: read-error gets 0 and zip-corruption 1. Rows of one kind share the number.
    for (auto& [kind, rank] : kinds) {
        rank = next++;
    }
    kind_rank_.assign(rows_.size(), 0);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        kind_rank_[i] = kinds[rows_[i].issue.kind];
    }
}

}  // namespace tarvenix
