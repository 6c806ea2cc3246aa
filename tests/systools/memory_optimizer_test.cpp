/*
 * Checks the numbers and sentences of the memory tools against a fake facility whose status,
 * process listing and trim answer are set by hand, so no result depends on the memory of the
 * machine running the tests. The facility is passed into the reading functions, which turn it into
 * a snapshot or a sorted list of records. The text functions take such snapshots and records as
 * plain values, so their tests build them directly. Each test makes its own facility, and no state
 * or order links one test to another.
 */
#include "systools/memory_optimizer.h"

#include <gtest/gtest.h>

#include "support/fake_memory_facility.h"
#include "systools/memory_summary.h"

namespace tarvenix::systools {
namespace {

using platform::ProcessMemory;
using platform::TrimOutcome;
using test::FakeMemoryFacility;

// Both units are 64-bit, so a product such as 16 * GIB (17179869184) is computed without
// overflowing a 32-bit type.
constexpr std::uint64_t KB = 1024;
constexpr std::uint64_t GIB = 1073741824;

TEST(FormatBytesGb, GivesGibWithOneDecimal) {
    // Zero and negative amounts give "0 GB" with no decimal, while a single byte already gives
    // "0.0 GB". The last row is a hair under 3.1 GiB (107374182 / 1073741824 is just below 0.1),
    // so cutting the decimals off would show 3.0; the expected 3.1 requires rounding.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0 GB"},
        {-1, "0 GB"},
        {-5368709120LL, "0 GB"},
        {1, "0.0 GB"},
        {1073741824, "1.0 GB"},
        {1610612736, "1.5 GB"},
        {17179869184LL, "16.0 GB"},
        {3 * 1073741824LL + 107374182, "3.1 GB"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(format_bytes_gb(value), text) << value;
    }
}

TEST(MemoryStatus, ComesFromTheFacilityAndIsZeroWhenItCannotBeRead) {
    FakeMemoryFacility facility;
    // Total, available and load are three different values, so a swapped field would show up in
    // the checks below.
    facility.status = platform::MemoryStatus{16 * GIB, 4 * GIB, 75};
    EXPECT_EQ(memory_load_percent(facility), 75);
    const auto snapshot = physical_memory_snapshot(facility);
    EXPECT_EQ(snapshot.total, 16 * GIB);
    EXPECT_EQ(snapshot.available, 4 * GIB);
    EXPECT_EQ(snapshot.load, 75);

    // An empty status stands for a failed read. Both functions answer it with zeros instead of an
    // error, and the summary text further down is checked with those same zeros.
    facility.status.reset();
    EXPECT_EQ(memory_load_percent(facility), 0);
    const auto none = physical_memory_snapshot(facility);
    EXPECT_EQ(none.total, 0u);
    EXPECT_EQ(none.available, 0u);
    EXPECT_EQ(none.load, 0);
}

TEST(ListMemoryProcesses, LargestFirstWithTiesInListingOrderUpToTheLimit) {
    FakeMemoryFacility facility;
    // Sizes are in bytes. tie-b holds 513023 bytes against 512000 for tie-a and tie-c, so sorting
    // on bytes would put it first of the three. The expected order needs a comparison on whole KB
    // that leaves equal entries as they were listed.
    facility.listing = {
        {"small.exe", 10, "Console", 100 * KB}, {"tie-a.exe", 11, "Console", 500 * KB},
        {"big.exe", 12, "Services", 900 * KB},  {"tie-b.exe", 13, "Console", 500 * KB + 1023},
        {"tiny.exe", 14, "Console", 1023},      {"tie-c.exe", 15, "Console", 500 * KB},
    };
    const auto all = list_memory_processes(20, facility);
    std::vector<std::string> names;
    for (const auto& record : all) {
        names.push_back(record.name);
    }
    // Part of a KB is dropped, so tie-b counts as 500 KB like the other two.
    EXPECT_EQ(names, (std::vector<std::string>{"big.exe", "tie-a.exe", "tie-b.exe", "tie-c.exe", "small.exe",
                                               "tiny.exe"}));
    EXPECT_EQ(all[0].pid, 12u);
    EXPECT_EQ(all[0].session, "Services");
    EXPECT_EQ(all[0].memory_kb, 900u);
    // tiny.exe has 1023 bytes, which is 0 whole KB; it is still listed, in last place.
    EXPECT_EQ(all.back().memory_kb, 0u);

    // The limit is applied after sorting. Three entries end in the middle of the tie, so tie-b is
    // kept and tie-c dropped; a limit of zero gives an empty list.
    const auto three = list_memory_processes(3, facility);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[2].name, "tie-b.exe");
    EXPECT_TRUE(list_memory_processes(0, facility).empty());
}

TEST(ListMemoryProcesses, DefaultLimitIsTwentyAndAnEmptyListStaysEmpty) {
    FakeMemoryFacility facility;
    EXPECT_TRUE(list_memory_processes(20, facility).empty());
    // Process n uses n MiB and the listing runs from smallest to largest, so the order has to be
    // reversed. Of 30 processes, the 20 largest are pids 30 down to 11.
    for (std::uint32_t pid = 1; pid <= 30; ++pid) {
        facility.listing.push_back({"p" + std::to_string(pid), pid, "Console", pid * KB * KB});
    }
    const auto records = list_memory_processes(20, facility);
    ASSERT_EQ(records.size(), 20u);
    EXPECT_EQ(records.front().pid, 30u);
    EXPECT_EQ(records.back().pid, 11u);
    // More than 20 records come back when asked for, so 20 is not a ceiling.
    EXPECT_EQ(list_memory_processes(24, facility).size(), 24u);
}

TEST(ListMemoryProcesses, MegabytesAreRoundedToOneDecimal) {
    struct Case {
        std::uint64_t kb;
        double mb;
        const char* shown;
    };
    // The MB value is KB / 1024 rounded to one decimal. 1075 / 1024 is 1.0498 and gives 1.0, while
    // 1076 / 1024 is 1.0508 and gives 1.1. 768 is exactly 0.75, another true half, and goes to the
    // even digit 0.8. 1048575 lies just under 1024 and rounds up to it.
    const Case cases[] = {
        {1024, 1.0, "1.0"}, {0, 0.0, "0.0"},          {52, 0.1, "0.1"},
        {1075, 1.0, "1.0"}, {1076, 1.1, "1.1"},       {256, 0.2, "0.2"},  // 0.25: a true half, to even
        {768, 0.8, "0.8"},  {153600, 150.0, "150.0"}, {1048575, 1024.0, "1024.0"},
    };
    for (const auto& c : cases) {
        FakeMemoryFacility facility;
        facility.listing = {{"p.exe", 1, "Console", c.kb * KB}};
        const auto records = list_memory_processes(20, facility);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].memory_kb, c.kb);
        // The record already carries the rounded number, so the table and the formatted text below
        // cannot disagree about the last digit.
        EXPECT_DOUBLE_EQ(records[0].memory_mb, c.mb) << c.kb;
        EXPECT_EQ(format_memory_mb(records[0].memory_mb), c.shown) << c.kb;
    }
}

TEST(TrimProcessWorkingSet, AsksTheFacilityAndPassesItsAnswerOn) {
    FakeMemoryFacility facility;
    for (const auto outcome : {TrimOutcome::trimmed, TrimOutcome::failed, TrimOutcome::not_supported}) {
        facility.trim_answer = outcome;
        EXPECT_EQ(trim_process_working_set(77, facility), outcome);
    }
    // One entry for each of the three calls: the pid arrives unchanged, and neither failed nor
    // not_supported leads to a second attempt.
    EXPECT_EQ(facility.trimmed_pids, (std::vector<std::uint32_t>{77, 77, 77}));
}

TEST(MemoryAssessment, ThresholdsAtEightyFiveAndSeventy) {
    const std::string high =
        "High memory pressure detected. Review top processes and trim non-critical workloads first.";
    const std::string elevated =
        "Elevated memory usage detected. Refresh analysis and consider trimming a heavy process.";
    const std::string stable = "System memory pressure is currently stable.";
    // Both thresholds are inclusive: 85 is already high and 70 already elevated, while 84 and 69
    // fall to the next lower text.
    const std::pair<int, std::string> cases[] = {{100, high},    {85, high},   {84, elevated},
                                                 {70, elevated}, {69, stable}, {0, stable}};
    for (const auto& [load, text] : cases) {
        EXPECT_EQ(memory_assessment(load), text) << load;
    }
}

TEST(MemorySummaryText, NamesTheTopConsumerAndTheActions) {
    const PhysicalMemorySnapshot snapshot{16 * GIB, 2 * GIB, 88};
    // The records are given largest first, the order list_memory_processes returns, and the first
    // one becomes the top consumer.
    const std::vector<MemoryProcessRecord> processes = {{"chrome.exe", 4312, "Console", 1024, 1.0},
                                                        {"explorer.exe", 12, "Console", 512, 0.5}};
    EXPECT_EQ(memory_summary_text(snapshot, processes),
              "Memory Load: 88%\n"
              "Available RAM: 2.0 GB of 16.0 GB\n"
              "\n"
              "Top consumer: chrome.exe (PID 4312) using 1.0 MB.\n"
              "Recommended actions:\n"
              "1. Refresh analysis before taking action.\n"
              "2. Use 'Optimize Application Memory' for a safe local trim.\n"
              "3. 'Trim Selected Process' reduces the selected process working set without closing it.\n"
              "4. For persistent high usage, investigate startup apps and background services.\n"
              "\n"
              "Assessment: High memory pressure detected. Review top processes and trim non-critical "
              "workloads first.");
}

TEST(MemorySummaryText, WithoutStatusOrProcessesSaysSo) {
    // The recommended actions are the same as above, so only the text before them and the last
    // line are compared. A load of 0 falls under the stable assessment.
    const auto text = memory_summary_text({}, {});
    EXPECT_EQ(
        text.substr(0, text.find("Recommended")),
        "Memory Load: 0%\nAvailable RAM: 0 GB of 0 GB\n\nNo process telemetry is currently available.\n");
    EXPECT_EQ(text.substr(text.rfind('\n') + 1), "Assessment: System memory pressure is currently stable.");
}

TEST(ApplicationTrimLines, ReportBeforeAfterAndNeverANegativeReturn) {
    const PhysicalMemorySnapshot before{8 * GIB, 3 * GIB, 63};
    // Available memory goes from 3.0 to 3.5 GiB, so 0.5 GB is reported as returned. The pressure
    // line takes its 56% from the second snapshot.
    const PhysicalMemorySnapshot gained{8 * GIB, 3 * GIB + GIB / 2, 56};
    EXPECT_EQ(application_trim_lines(before, gained),
              (std::vector<std::string>{"Available RAM before optimization: 3.0 GB of 8.0 GB",
                                        "Available RAM after optimization: 3.5 GB of 8.0 GB",
                                        "Estimated RAM returned to Windows: 0.5 GB",
                                        "Current memory pressure: 56%"}));
    // Available memory drops by 1 GiB here. The difference is held at 0 instead of going negative,
    // and a plain 0 is formatted as "0 GB" without a decimal.
    const PhysicalMemorySnapshot fell{8 * GIB, 2 * GIB, 75};
    EXPECT_EQ(returned_bytes(before, fell), 0);
    EXPECT_EQ(application_trim_lines(before, fell)[2], "Estimated RAM returned to Windows: 0 GB");
    EXPECT_EQ(returned_bytes(before, before), 0);
}

TEST(ProcessTrimQuestion, NamesTheProcessBetweenEmptyLines) {
    EXPECT_EQ(process_trim_question("notepad.exe", 5120),
              "Trim the working set for this process?\n\nnotepad.exe (PID 5120)\n\n"
              "Use this only for trusted user-space processes.");
}

}  // namespace
}  // namespace tarvenix::systools
