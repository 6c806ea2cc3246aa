// The window's current results without any widget: what a change does to the counts and who hears of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "maintenance/results_model.h"

namespace tarvenix::test {
namespace {

using maintenance::ResultsModel;

// Two calls with the same path and kind give equal findings, which the selection test relies on
// when it compares the selected issue with a fresh one.
FileIssue finding(const std::string& path, IssueKind kind = IssueKind::ReadError) {
    return {path, kind, "Permission denied", false};
}

// The second assign replaces the rows, while the repaired counts 2 and 3 give a last count of 3
// and a total of 5. The antivirus tallies are replaced rather than summed: quarantined ends at 3,
// not 5.
TEST(ResultsModel, AssignKeepsTheLastRepairedCountAndAddsItToTheTotalUntilCleared) {
    ResultsModel model;
    model.assign({finding("/a"), finding("/b")}, 2, {1, 0, 2});
    model.assign({finding("/c")}, 3, {0, 1, 3});
    EXPECT_EQ(model.size(), 1u);
    EXPECT_EQ(model.last_repaired_count(), 3);
    EXPECT_EQ(model.total_repaired_files(), 5);
    EXPECT_EQ(model.pending_antivirus_stats().suspicious, 1);
    model.clear();
    EXPECT_TRUE(model.empty());
    EXPECT_EQ(model.last_repaired_count(), 0);
    EXPECT_EQ(model.total_repaired_files(), 0);
    // The alert's tallies are the last completed scan's; clearing the list does not change them.
    EXPECT_EQ(model.pending_antivirus_stats().quarantined, 3);
}

// Every change is told once, to every listener, in the order they subscribed.
TEST(ResultsModel, EveryChangeIsToldOnceToEachListenerInOrder) {
    const struct {
        const char* name;
        void (*change)(ResultsModel&);
        std::vector<std::string> paths_after;
    } cases[] = {
        {"assign", [](ResultsModel& m) { m.assign({finding("/x")}, 0, {}); }, {"/x"}},
        {"append", [](ResultsModel& m) { m.append_issue(finding("/c")); }, {"/a", "/b", "/a", "/c"}},
        {"remove", [](ResultsModel& m) { m.remove_issues_for_path("/a"); }, {"/b"}},
        {"remove paths",
         [](ResultsModel& m) {
             m.remove_paths({"/a", "/b"});
         },
         {}},
        {"remove none", [](ResultsModel& m) { m.remove_paths({}); }, {"/a", "/b", "/a"}},
        {"replace",
         [](ResultsModel& m) { m.replace_path("/a", finding("/a", IssueKind::MissingFile)); },
         {"/a", "/b"}},
        {"clear", [](ResultsModel& m) { m.clear(); }, {}},
    };
    for (const auto& c : cases) {
        ResultsModel model;
        // Assigned before anyone subscribes, so this setup is not heard. /a appears twice, which
        // lets the path-based changes show that they take both findings.
        model.assign({finding("/a"), finding("/b"), finding("/a", IssueKind::ZipCorruption)}, 0, {});
        std::vector<std::string> heard;
        // Each listener records the size it sees, which also proves that the change is finished
        // before anyone is told: append must give "first 4" and "second 4". Removing an empty set
        // of paths is still told, with size 3.
        model.subscribe([&] { heard.push_back("first " + std::to_string(model.size())); });
        model.subscribe([&] { heard.push_back("second " + std::to_string(model.size())); });
        c.change(model);
        const std::string size = std::to_string(c.paths_after.size());
        EXPECT_EQ(heard, (std::vector<std::string>{"first " + size, "second " + size})) << c.name;
        std::vector<std::string> paths;
        for (const FileIssue& issue : model.issue_rows()) {
            paths.push_back(issue.path.generic_string());
        }
        EXPECT_EQ(paths, c.paths_after) << c.name;
    }
}

TEST(ResultsModel, AListenerThatEndsItsOwnOrALaterSubscriptionIsNotCalledAgain) {
    ResultsModel model;
    std::vector<int> heard;
    std::size_t second = 0;
    // second is captured by reference because its id exists only after the next subscribe, and it
    // is set before the first change. Ending that subscription from within this call must skip
    // listener 2 in the same round, while listener 3 is still reached.
    const std::size_t first = model.subscribe([&] {
        heard.push_back(1);
        model.unsubscribe(second);
    });
    second = model.subscribe([&] { heard.push_back(2); });
    model.subscribe([&] { heard.push_back(3); });
    model.append_issue(finding("/a"));
    EXPECT_EQ(heard, (std::vector<int>{1, 3}));
    model.unsubscribe(first);
    model.append_issue(finding("/b"));
    EXPECT_EQ(heard, (std::vector<int>{1, 3, 3}));
}

TEST(ResultsModel, TheSelectionAndSummaryComeFromTheAttachedViewOnly) {
    ResultsModel model;
    model.assign({finding("/a")}, 0, {});
    // Without a view the model has no selection and an empty summary, although it holds a row for
    // /a. Detaching the view must bring back exactly this state.
    EXPECT_FALSE(model.get_selected_issue().has_value());
    EXPECT_EQ(model.build_summary_text(), "");
    model.attach_view(
        {[] { return std::optional<FileIssue>(finding("/a")); }, [] { return std::string("sum"); }});
    EXPECT_EQ(model.get_selected_issue(), finding("/a"));
    EXPECT_EQ(model.build_summary_text(), "sum");
    model.detach_view();
    EXPECT_FALSE(model.get_selected_issue().has_value());
    EXPECT_EQ(model.build_summary_text(), "");
}

}  // namespace
}  // namespace tarvenix::test
