/*
 * Keeps findings in parallel arrays, one slot per finding, and answers filter, search, sort and
 * count queries from keys worked out when findings arrive. Adding a finding lower-cases its path,
 * swaps its kind and message for small ids, and then ranks the paths. Removing or replacing
 * findings keeps the arrays aligned and the surviving path ranks in order, so only additions rank
 * paths again. The indexes that select returns are list positions that sort can reorder, and they
 * hold only until the list next changes.
 */
#include "maintenance/results_list.h"

#include <algorithm>
#include <numeric>
#include <string_view>
#include <tuple>

#include "engine/issue_kind.h"
#include "platform/utf8_path.h"

namespace tarvenix::maintenance {

namespace {

// Empty for All and Repairable, which name no single kind: select then skips its kind test, and it
// handles Repairable through each finding's own flag.
std::optional<IssueKind> filter_kind(ResultFilter filter) {
    switch (filter) {
        case ResultFilter::AntivirusDetections:
            return IssueKind::AntivirusDetection;
        case ResultFilter::ZipCorruption:
            return IssueKind::ZipCorruption;
        case ResultFilter::ReadErrors:
            return IssueKind::ReadError;
        case ResultFilter::ImageCorruption:
            return IssueKind::ImageCorruption;
        case ResultFilter::TextEncoding:
            return IssueKind::TextEncodingIssue;
        case ResultFilter::All:
        case ResultFilter::Repairable:
            break;
    }
    return std::nullopt;
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

}  // namespace

// Ids are positions in `lower`, so `index` and `lower` must grow and be cleared together. Keys
// keep their letter case: "Bad" and "bad" get two ids whose lower-cased texts are equal.
std::uint32_t ResultList::intern(std::unordered_map<std::string, std::uint32_t>& index,
                                 std::vector<std::string>& lower, const std::string& text) {
    // The proposed id is dropped when the text is already known. For messages A, B, A the ids are
    // 0, 1, 0, and `lower` ends with two entries.
    const auto [found, added] = index.try_emplace(text, static_cast<std::uint32_t>(lower.size()));
    if (added) {
        lower.push_back(lower_utf8(text));
    }
    return found->second;
}

// Ids follow the order in which kinds are first met and stay fixed until clear, so those stored in
// kind_ids_ remain valid while the ranks change.
std::uint32_t ResultList::kind_id(IssueKind kind) {
    const auto found = std::find(kinds_.begin(), kinds_.end(), kind);
    if (found != kinds_.end()) {
        return static_cast<std::uint32_t>(found - kinds_.begin());
    }
    kinds_.push_back(kind);
    lower_kinds_.push_back(lower_utf8(to_text(kind)));
    // A new kind can fall between known ones in text order, so every kind rank is worked out
    // again.
    rank_kinds();
    return static_cast<std::uint32_t>(kinds_.size() - 1);
}

// Leaves path_ranks_ one entry short, so the caller must run rank_paths before anything sorts or
// erases.
void ResultList::append_keys(const FileIssue& issue) {
    lower_paths_.push_back(lower_utf8(platform::path_to_utf8(issue.path)));
    kind_ids_.push_back(kind_id(issue.kind));
    message_ids_.push_back(intern(message_index_, lower_messages_, issue.message));
}

void ResultList::assign(std::vector<FileIssue> issues) {
    clear();
    issues_ = std::move(issues);
    lower_paths_.reserve(issues_.size());
    kind_ids_.reserve(issues_.size());
    message_ids_.reserve(issues_.size());
    for (const FileIssue& issue : issues_) {
        append_keys(issue);
    }
    // Ranked once after the whole batch; ranking inside the loop would sort the paths again for
    // each finding.
    rank_paths();
}

// Sorts all paths again for one finding, so a batch belongs in assign.
void ResultList::append(const FileIssue& issue) {
    issues_.push_back(issue);
    append_keys(issue);
    rank_paths();
}

// The kind and message tables go too, so ids start again from 0.
void ResultList::clear() {
    issues_.clear();
    lower_paths_.clear();
    kind_ids_.clear();
    message_ids_.clear();
    path_ranks_.clear();
    message_index_.clear();
    kinds_.clear();
    lower_kinds_.clear();
    lower_messages_.clear();
    kind_ranks_.clear();
}

// Compacts all five parallel arrays in one pass. `remove` sees index i before anything is moved
// out of that slot, so it may read issues_[i]. Ranks may be left with gaps: dropping the middle of
// 0, 1, 2 leaves 0, 2, which still sorts correctly.
template <class Remove>
void ResultList::erase_if(Remove remove) {
    // Ranks of the findings that stay keep their order, so nothing needs ranking again.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < issues_.size(); ++i) {
        if (remove(i)) {
            continue;
        }
        // Until something is removed both positions are equal, and moving an element onto itself
        // could lose its contents.
        if (kept != i) {
            issues_[kept] = std::move(issues_[i]);
            lower_paths_[kept] = std::move(lower_paths_[i]);
            kind_ids_[kept] = kind_ids_[i];
            message_ids_[kept] = message_ids_[i];
            path_ranks_[kept] = path_ranks_[i];
        }
        ++kept;
    }
    // Only the per-finding arrays shrink. Kind and message entries that no finding uses any longer
    // stay until clear, because dropping them would shift the ids still in use.
    issues_.resize(kept);
    lower_paths_.resize(kept);
    kind_ids_.resize(kept);
    message_ids_.resize(kept);
    path_ranks_.resize(kept);
}

// Paths are compared as stored, not lower-cased, so two spellings that differ in letter case count
// as different paths.
std::size_t ResultList::remove_path(const std::filesystem::path& path) {
    const std::size_t before = issues_.size();
    erase_if([&](std::size_t i) { return issues_[i].path == path; });
    return before - issues_.size();
}

// `fresh` must carry the same path as `path`, since the lower-cased path and the rank of the slot
// are not worked out again.
bool ResultList::replace_path(const std::filesystem::path& path, const FileIssue& fresh) {
    const auto first = std::find_if(issues_.begin(), issues_.end(),
                                    [&](const FileIssue& issue) { return issue.path == path; });
    if (first == issues_.end()) {
        return false;
    }
    const auto at = static_cast<std::size_t>(first - issues_.begin());
    // Only later positions are erased, so `at` still points to the same finding. With the path at
    // 1 and 3, row 3 goes and row 1 is overwritten.
    erase_if([&](std::size_t i) { return i > at && issues_[i].path == path; });
    // Same path, so the same place among the paths; only the kind and message change.
    issues_[at] = fresh;
    kind_ids_[at] = kind_id(fresh.kind);
    message_ids_[at] = intern(message_index_, lower_messages_, fresh.message);
    return true;
}

std::vector<std::size_t> ResultList::select(ResultFilter filter, const std::string& lower_search) const {
    const std::optional<IssueKind> kind = filter_kind(filter);
    const std::string& search = lower_search;
    // Each distinct kind and message is tested once.
    std::vector<char> kind_matches(lower_kinds_.size(), 0);
    for (std::size_t id = 0; id < lower_kinds_.size(); ++id) {
        kind_matches[id] = contains(lower_kinds_[id], search) ? 1 : 0;
    }
    std::vector<char> message_matches(lower_messages_.size(), 0);
    for (std::size_t id = 0; id < lower_messages_.size(); ++id) {
        message_matches[id] = contains(lower_messages_[id], search) ? 1 : 0;
    }

    std::vector<std::size_t> kept;
    kept.reserve(issues_.size());
    for (std::size_t i = 0; i < issues_.size(); ++i) {
        const FileIssue& issue = issues_[i];
        if (filter == ResultFilter::Repairable && !issue.repairable) {
            continue;
        }
        if (kind && issue.kind != *kind) {
            continue;
        }
        // The two table lookups come first, so the path text is searched only when neither the
        // kind nor the message matched.
        if (!search.empty() && !kind_matches[kind_ids_[i]] && !message_matches[message_ids_[i]] &&
            !contains(lower_paths_[i], search)) {
            continue;
        }
        kept.push_back(i);
    }
    return kept;
}

void ResultList::sort(std::vector<std::size_t>& indexes, ResultSort sort) const {
    const auto kind_rank = [this](std::size_t i) { return kind_ranks_[kind_ids_[i]]; };
    switch (sort) {
        case ResultSort::IssueType:
            std::sort(indexes.begin(), indexes.end(), [&](std::size_t a, std::size_t b) {
                return std::make_tuple(kind_rank(a), path_ranks_[a]) <
                       std::make_tuple(kind_rank(b), path_ranks_[b]);
            });
            break;
        case ResultSort::Repairability:
            std::sort(indexes.begin(), indexes.end(), [&](std::size_t a, std::size_t b) {
                // False orders before true, hence the negation: a repairable finding with (false,
                // 2, 5) comes before an unrepairable one with (true, 0, 0).
                return std::make_tuple(!issues_[a].repairable, kind_rank(a), path_ranks_[a]) <
                       std::make_tuple(!issues_[b].repairable, kind_rank(b), path_ranks_[b]);
            });
            break;
        case ResultSort::Path:
            std::sort(indexes.begin(), indexes.end(),
                      [this](std::size_t a, std::size_t b) { return path_ranks_[a] < path_ranks_[b]; });
            break;
    }
}

// Sorts the ids by text, then inverts that order so a rank can be read by id. If the sorted ids
// are 2, 0, 1, the ranks by id are 1, 2, 0.
void ResultList::rank_kinds() {
    std::vector<std::uint32_t> order(kinds_.size());
    std::iota(order.begin(), order.end(), std::uint32_t{0});
    std::sort(order.begin(), order.end(),
              [this](std::uint32_t a, std::uint32_t b) { return to_text(kinds_[a]) < to_text(kinds_[b]); });
    kind_ranks_.assign(kinds_.size(), 0);
    for (std::uint32_t rank = 0; rank < order.size(); ++rank) {
        kind_ranks_[order[rank]] = rank;
    }
}

void ResultList::rank_paths() {
    std::vector<std::size_t> order(issues_.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Stability gives equal paths their ranks in list order. Paths b, a, a get the ranks 2, 0, 1.
    std::stable_sort(order.begin(), order.end(),
                     [this](std::size_t a, std::size_t b) { return lower_paths_[a] < lower_paths_[b]; });
    path_ranks_.assign(issues_.size(), 0);
    for (std::size_t rank = 0; rank < order.size(); ++rank) {
        path_ranks_[order[rank]] = rank;
    }
}

std::size_t ResultList::repairable_count() const {
    return static_cast<std::size_t>(std::count_if(issues_.begin(), issues_.end(),
                                                  [](const FileIssue& issue) { return issue.repairable; }));
}

std::vector<std::pair<IssueKind, std::size_t>> ResultList::kind_counts() const {
    std::vector<std::size_t> counts(kinds_.size(), 0);
    for (const std::uint32_t id : kind_ids_) {
        ++counts[id];
    }
    std::vector<std::pair<IssueKind, std::size_t>> result;
    for (std::size_t id = 0; id < kinds_.size(); ++id) {
        // A kind whose findings were all removed keeps its id, so its zero count must be left out
        // here.
        if (counts[id] > 0) {
            result.emplace_back(kinds_[id], counts[id]);
        }
    }
    std::sort(result.begin(), result.end(),
              [](const auto& a, const auto& b) { return to_text(a.first) < to_text(b.first); });
    return result;
}

std::optional<IssueKind> ResultList::top_kind() const {
    constexpr std::size_t NOT_SEEN = static_cast<std::size_t>(-1);
    std::vector<std::size_t> counts(kinds_.size(), 0);
    // Ids cannot settle a tie, because removals may change which kind comes first. After kinds A,
    // B, A lose their first finding, B leads the list although A has the lower id; both count 1,
    // and B wins.
    std::vector<std::size_t> first(kinds_.size(), NOT_SEEN);
    for (std::size_t i = 0; i < kind_ids_.size(); ++i) {
        const std::uint32_t id = kind_ids_[i];
        ++counts[id];
        if (first[id] == NOT_SEEN) {
            first[id] = i;
        }
    }
    std::size_t best = NOT_SEEN;
    for (std::size_t id = 0; id < kinds_.size(); ++id) {
        if (counts[id] == 0) {
            continue;
        }
        if (best == NOT_SEEN || counts[id] > counts[best] ||
            (counts[id] == counts[best] && first[id] < first[best])) {
            best = id;
        }
    }
    if (best == NOT_SEEN) {
        return std::nullopt;
    }
    return kinds_[best];
}

}  // namespace tarvenix::maintenance
