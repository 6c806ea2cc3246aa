/*
 * Checks the bounded store for output lines: lines go in one at a time, some are dropped once the
 * budget is spent, and what remains comes out as one text in the original order. The first test
 * pins the exact split on small inputs, the second the bound over a long run.
 */
#include "engine/collected_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace tarvenix {
namespace {

TEST(CollectedOutput, KeepsTheFirstAndLastLinesWithinItsBudgetAndWhatTheKeeperAsksFor) {
    struct Case {
        const char* name;
        std::size_t budget;
        int lines;
        LineKeeper keeper;
        std::string kept;
        std::size_t dropped;
    };
    // A budget of 80 bytes: 10 of them for kept middle lines, 35 for the first lines, 35 for the last.
    const std::string head = "l1\nl2\nl3\nl4\nl5\nl6\nl7\nl8\nl9\nl10\nl11\n";
    const std::string tail = "l33\nl34\nl35\nl36\nl37\nl38\nl39\nl40";
    const Case cases[] = {
        {"all fits", 80, 5, {}, "l1\nl2\nl3\nl4\nl5", 0},
        {"middle dropped", 80, 40, {}, head + tail, 21},
        {"keeper rescues a middle line in its place", 80, 40,
         [](std::string_view line) { return line == "l20"; }, head + "l20\n" + tail, 20},
        {"what the keeper keeps is bounded too", 80, 40, [](std::string_view) { return true; },
         head + "l12\nl13\n" + tail, 19},
    };
    for (const auto& c : cases) {
        CollectedOutput output(c.budget, c.keeper);
        for (int i = 1; i <= c.lines; ++i) {
            output.add("l" + std::to_string(i));
            // Checked after each line, so going over the budget for a moment in mid-run shows too.
            ASSERT_LE(output.held_bytes(), c.budget) << c.name;
        }
        EXPECT_EQ(output.dropped_lines(), c.dropped) << c.name;
        EXPECT_EQ(output.take(), c.kept) << c.name;
    }
}

TEST(CollectedOutput, HoldsItsBudgetOverAMillionLines) {
    CollectedOutput output(64 * 1024);
    std::size_t most = 0;
    for (int i = 0; i < 1000000; ++i) {
        output.add("Verification record " + std::to_string(i) + " checked.");
        most = std::max(most, output.held_bytes());
    }
    EXPECT_LE(most, 64u * 1024);
    const std::string kept = output.take();
    EXPECT_EQ(kept.rfind("Verification record 0 checked.\n", 0), 0u);
    EXPECT_TRUE(kept.ends_with("\nVerification record 999999 checked."));
    // A line takes at least 31 bytes with its end, so 64 KiB holds at most 2114 of them. The count
    // is read after take, which must not reset it.
    EXPECT_GT(output.dropped_lines(), 990000u);
}

}  // namespace
}  // namespace tarvenix
