// The result list without a window: filters, the search over path, kind and message, the three sort
// orders and the removals the actions make.
#include <gtest/gtest.h>

#include "maintenance/results_list.h"
#include "platform/utf8_path.h"

namespace tarvenix::test {
namespace {

using maintenance::lower_utf8;
using maintenance::ResultFilter;
using maintenance::ResultList;
using maintenance::ResultSort;

// The tests refer to these findings by position, 0 to 4, so inserting or moving a row changes the
// expected lists. The rows are not in path order, and only row 0 is repairable.
ResultList sample() {
    ResultList list;
    list.assign({
        {"/b/Report.ZIP", IssueKind::ZipCorruption, "CRC mismatch", true},
        {"/a/photo.jpg", IssueKind::ImageCorruption, "The image header is not valid", false},
        {platform::path_from_utf8("/c/Отчёт.txt"), IssueKind::TextEncodingIssue,
         "The text is not valid UTF-8", false},
        {"/a/setup.exe", IssueKind::AntivirusDetection, "Malicious: 12", false},
        {"/d/locked.bin", IssueKind::ReadError, "Permission denied", false},
    });
    return list;
}

TEST(ResultList, FiltersAndSearchKeepListOrder) {
    const ResultList list = sample();
    const struct {
        ResultFilter filter;
        const char* search;
        std::vector<std::size_t> expected;
    } cases[] = {
        {ResultFilter::All, "", {0, 1, 2, 3, 4}},
        {ResultFilter::Repairable, "", {0}},
        {ResultFilter::AntivirusDetections, "", {3}},
        {ResultFilter::ZipCorruption, "", {0}},
        {ResultFilter::ReadErrors, "", {4}},
        {ResultFilter::ImageCorruption, "", {1}},
        {ResultFilter::TextEncoding, "", {2}},
        // The path in any case, the kind and the message are searched.
        {ResultFilter::All, "report.zip", {0}},
        {ResultFilter::All, "corruption", {0, 1}},
        {ResultFilter::All, "permission", {4}},
        // Non-ASCII capitals are compared lower-cased on both sides.
        {ResultFilter::All, "ОТЧЁТ", {2}},
        {ResultFilter::ZipCorruption, "photo", {}},
    };
    // An empty search text leaves the choice to the filter alone; otherwise both must match, so
    // "photo" under the ZIP filter finds nothing. "corruption" occurs in no path or message here,
    // so {0, 1} can only come from the kinds.
    for (const auto& c : cases) {
        EXPECT_EQ(list.select(c.filter, lower_utf8(c.search)), c.expected) << c.search;
    }
}

TEST(ResultList, SortsByPathKindAndRepairability) {
    const ResultList list = sample();
    const struct {
        ResultSort sort;
        std::vector<std::size_t> expected;
    } cases[] = {
        {ResultSort::Path, {1, 3, 0, 2, 4}},
        {ResultSort::IssueType, {3, 1, 4, 2, 0}},
        {ResultSort::Repairability, {0, 3, 1, 4, 2}},
    };
    // sort reorders the row numbers, not the list, and each case starts from a fresh selection so
    // no earlier order carries over. By repairability, row 0 comes first and the rest follow in
    // the order of their kinds: 3, 1, 4, 2.
    for (const auto& c : cases) {
        std::vector<std::size_t> rows = list.select(ResultFilter::All, "");
        list.sort(rows, c.sort);
        EXPECT_EQ(rows, c.expected) << static_cast<int>(c.sort);
    }
}

TEST(ResultList, AnAppendedFindingIsFilteredSearchedAndSortedLikeTheOthers) {
    ResultList list = sample();
    // A live detection: a new kind's rank and its path's rank among the rest.
    list.append(
        {"/a/Download.exe", IssueKind::AntivirusDetection, "VirusTotal detection: source=live", false});
    // Added last, as row 6, yet its path sorts before all the others, so an appended finding
    // cannot simply be ranked at the end.
    list.append({"/0/first.log", IssueKind::MissingFile, "a kind of its own", false});
    ASSERT_EQ(list.size(), 7u);
    EXPECT_EQ(list.select(ResultFilter::AntivirusDetections, ""), (std::vector<std::size_t>{3, 5}));
    EXPECT_EQ(list.select(ResultFilter::All, lower_utf8("SOURCE=LIVE")), (std::vector<std::size_t>{5}));
    std::vector<std::size_t> rows = list.select(ResultFilter::All, "");
    list.sort(rows, ResultSort::Path);
    EXPECT_EQ(rows, (std::vector<std::size_t>{6, 5, 1, 3, 0, 2, 4}));
    // The rows arrive sorted by path, and the two detections must stay that way: 5
    // (/a/Download.exe) before 3 (/a/setup.exe). MissingFile lands between the image and
    // read-error kinds.
    list.sort(rows, ResultSort::IssueType);
    EXPECT_EQ(rows, (std::vector<std::size_t>{5, 3, 1, 6, 4, 2, 0}));
}

TEST(ResultList, RemovalsAndReplacementsTakeEveryFindingOfThePath) {
    ResultList list = sample();
    list.assign({{"/x/a.zip", IssueKind::ZipCorruption, "CRC", true},
                 {"/x/a.zip", IssueKind::ReadError, "denied", false},
                 {"/x/b.zip", IssueKind::ZipCorruption, "CRC", true}});
    EXPECT_EQ(list.top_kind(), IssueKind::ZipCorruption);
    // Both findings of /x/a.zip give way to the one replacement, which stands at index 0, so three
    // rows become two.
    EXPECT_TRUE(list.replace_path("/x/a.zip", {"/x/a.zip", IssueKind::ImageCorruption, "fresh", false}));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.issue(0).message, "fresh");
    // An unknown path must add nothing: once /x/b.zip is removed below, a single row is left.
    EXPECT_FALSE(list.replace_path("/x/none.zip", {"/x/none.zip", IssueKind::ReadError, "x", false}));
    EXPECT_EQ(list.remove_path("/x/b.zip"), 1u);
    EXPECT_EQ(list.remove_path("/x/b.zip"), 0u);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.repairable_count(), 0u);
}

}  // namespace
}  // namespace tarvenix::test
