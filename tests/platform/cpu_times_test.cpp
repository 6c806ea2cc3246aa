#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/cpu_times.h"

namespace tarvenix::platform {
namespace {

TEST(CpuTimes, TheSystemsTimesAreReadAndOnlyGrow) {
    const std::optional<CpuTimesSample> first = cpu_times().sample();
    ASSERT_TRUE(first.has_value());
    EXPECT_GT(first->kernel + first->user, 0u);
    // The kernel time includes the idle time.
    EXPECT_GE(first->kernel, first->idle);
    // Burn a little processor time so the counters have something to count.
    volatile std::uint64_t sink = 0;
    for (std::uint64_t i = 0; i < 20'000'000; ++i) {
        sink = sink + i;
    }
    const std::optional<CpuTimesSample> second = cpu_times().sample();
    ASSERT_TRUE(second.has_value());
    EXPECT_GE(second->idle, first->idle);
    EXPECT_GE(second->kernel, first->kernel);
    EXPECT_GE(second->user, first->user);
    EXPECT_GT(second->kernel + second->user, first->kernel + first->user);
}

// A line as Linux writes it: user nice system idle iowait irq softirq steal guest guest_nice.
constexpr const char* STAT_HEAD = "cpu  100 20 30 400 50 6 7 8 90 10\ncpu0 50 10 15 200 25 3 3 4 45 5\n";

TEST(CpuTimes, ProcStatLinesReadAsWindowsCountsThem) {
    struct Case {
        const char* name;
        std::string text;
        std::uint64_t ticks_per_second;
        std::optional<CpuTimesSample> expected;
    };
    // At 100 ticks a second one tick is 100000 units of 100 ns.
    const std::uint64_t U = 100'000;
    const Case cases[] = {
        // idle = idle + iowait; user = user + nice; kernel = system + irq + softirq + steal + idle. Guest
        // time is already inside user and nice, and the per-processor lines are not read.
        {"full line", std::string(STAT_HEAD) + "intr 1 2 3\n", 100,
         CpuTimesSample{450 * U, (30 + 6 + 7 + 8 + 450) * U, 120 * U}},
        {"other clock rate", "cpu  1 0 0 1 0 0 0 0\n", 250, CpuTimesSample{40'000, 40'000, 40'000}},
        {"tabs and a carriage return", "cpu\t1 2 3 4 5 6 7 8\r\n", 100,
         CpuTimesSample{9 * U, (3 + 6 + 7 + 8 + 9) * U, 3 * U}},
        {"old kernel with four fields", "cpu  10 0 5 85\n", 100, CpuTimesSample{85 * U, 90 * U, 10 * U}},
        {"aggregate line after others", "intr 5\ncpu  1 1 1 1 1 1 1 1\n", 100,
         CpuTimesSample{2 * U, 6 * U, 2 * U}},
        {"three fields", "cpu  1 2 3\n", 100, std::nullopt},
        {"only processor lines", "cpu0 1 2 3 4 5 6 7 8\n", 100, std::nullopt},
        {"not a number", "cpu  1 2 x 4 5 6 7 8\n", 100, std::nullopt},
        {"negative", "cpu  1 2 -3 4 5 6 7 8\n", 100, std::nullopt},
        {"empty text", "", 100, std::nullopt},
        {"no clock rate", STAT_HEAD, 0, std::nullopt},
        {"sum beyond 64 bits", "cpu  0 0 0 18446744073709551615 1 0 0 0\n", 100, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<CpuTimesSample> got = parse_proc_stat_cpu(c.text, c.ticks_per_second);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
        if (got) {
            EXPECT_EQ(got->idle, c.expected->idle) << c.name;
            EXPECT_EQ(got->kernel, c.expected->kernel) << c.name;
            EXPECT_EQ(got->user, c.expected->user) << c.name;
        }
    }
}

}  // namespace
}  // namespace tarvenix::platform
