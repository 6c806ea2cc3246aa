// The event review's tables and counting: levels, interpretation, action plans, the verdict, the
// message cut and the journal's JSON lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "systools/event_log.h"
#include "systools/powershell_runner.h"

namespace tarvenix::systools {
namespace {

// Builds an entry from the fields a test cares about. The time and log stay empty, which the
// detail text expected further down relies on. The level number comes last because most rows leave
// it out and are judged by name.
EventLogEntry entry(std::string level, std::string source, std::string event_id = "1",
                    std::string message = {}, std::string level_id = {}) {
    EventLogEntry e;
    e.level = std::move(level);
    e.level_id = std::move(level_id);
    e.source = std::move(source);
    e.event_id = std::move(event_id);
    e.message = std::move(message);
    return e;
}

// Known names match whatever their letter case, accents or surrounding spaces, and an accented
// capital such as Ó has to fold as well. An empty name becomes Unknown, while an unrecognised one
// is handed back untouched so that nothing the system reported is lost.
TEST(EventLevels, NamesInAnyLetterCaseAndLanguage) {
    const struct {
        std::string level;
        std::string normalized;
    } cases[] = {
        {"advertencia", "Warning"},     {"ADVERTENCIA", "Warning"},
        {" Warning ", "Warning"},       {"Error", "Error"},
        {"Información", "Information"}, {"INFORMACIÓN", "Information"},
        {"informacion", "Information"}, {"Crítico", "Critical"},
        {"CRÍTICO", "Critical"},        {"critico", "Critical"},
        {"Verbose", "Verbose"},         {"", "Unknown"},
        {" Fehler ", " Fehler "},  // unknown names come back unchanged, spaces and all
    };
    for (const auto& c : cases) {
        EXPECT_EQ(normalize_event_level(c.level), c.normalized) << c.level;
    }
}

// The number outranks the name, so a level in a language without a name table still resolves:
// "Kritisch" with 1 is Critical. Number 0 counts as Information even when the name is empty.
// Without a number the name decides, and "Fehler" alone stays "Fehler".
TEST(EventLevels, TheNumberDecidesWhateverTheLanguage) {
    const struct {
        std::string name;
        std::string id;
        std::string level;
    } cases[] = {
        {"Fehler", "2", "Error"},          {"Kritisch", "1", "Critical"},
        {"Avertissement", "3", "Warning"}, {"Informationen", "4", "Information"},
        {"", "0", "Information"},          {"Ausführlich", "5", "Verbose"},
        {"Advertencia", "", "Warning"},    {"", "", "Unknown"},
        {"Fehler", "", "Fehler"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(entry_level(entry(c.name, "x", "1", "", c.id)), c.level) << c.name << " " << c.id;
    }
}

// The filter compares resolved levels, not the raw text: "Fehler" passes as Error through its
// number 2. The remaining entries keep their order, and "All" lets everything through.
TEST(EventLevels, FilterKeepsOnlyTheChosenLevel) {
    std::vector<EventLogEntry> entries = {entry("Fehler", "a", "1", "", "2"), entry("Warning", "b"),
                                          entry("Error", "c")};
    const auto errors = filter_event_level(entries, "Error");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].source, "a");
    EXPECT_EQ(errors[1].source, "c");
    EXPECT_TRUE(filter_event_level(entries, "Critical").empty());
    EXPECT_EQ(filter_event_level(entries, "All").size(), 3u);
}

// Sources match in any letter case, but some rows also need a listed event ID: Disk with 51 is a
// storage warning, while Disk with 11 falls through to the general title. The message row needs
// both words, in either language, so "hardware only" does not match.
TEST(EventInterpretation, FirstMatchingRowWins) {
    const struct {
        std::string source;
        std::string id;
        std::string message;
        std::string title;
    } cases[] = {
        {"Microsoft-Windows-WHEA-Logger", "17", "", "Corrected PCI Express hardware warning"},
        {"Microsoft-Windows-WHEA-Logger", "18", "", "Operational event"},
        {"DISK", "51", "", "Storage communication warning"},
        {"disk", "7", "", "Storage communication warning"},
        {"Disk", "153", "", "Storage communication warning"},
        {"Disk", "11", "", "Operational event"},
        {"Service Control Manager", "7000", "", "Service startup or shutdown issue"},
        {"Microsoft-Windows-Windows Defender", "1116", "", "Windows security event"},
        {"Microsoft-Windows-Security-Auditing", "4625", "", "Operational event"},
        {"Ntfs", "55", "", "Operational event"},
        {"Kernel-General", "1", "El HARDWARE fue CORREGIDO", "Corrected hardware warning"},
        {"Kernel-General", "1", "hardware only", "Operational event"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(interpret_event_entry(c.source, c.id, c.message).first, c.title) << c.source << " " << c.id;
    }
    // The second half of the pair is the advice shown with the title.
    EXPECT_EQ(interpret_event_entry("Disk", "51", "").second,
              "Windows detected a disk or controller communication problem. Check SSD or HDD health, storage "
              "drivers, cable stability, and controller firmware.");
}

// Plans match more broadly than titles: Disk 11 and Ntfs 55 get a disk scan here although their
// title is the general one. WHEA is narrower, since 17 leads to the device manager and 19 to the
// default plan.
TEST(EventActionPlans, FirstMatchingRowWins) {
    const struct {
        std::string source;
        std::string id;
        std::string primary;
        std::string secondary;
    } cases[] = {
        {"Microsoft-Windows-WHEA-Logger", "17", "open_device_manager", "run_disk_scan"},
        {"Microsoft-Windows-WHEA-Logger", "19", "open_event_viewer", "run_system_scan"},
        {"DISK", "51", "run_disk_scan", "open_event_viewer"},
        {"Disk", "11", "run_disk_scan", "open_event_viewer"},
        {"storahci", "129", "run_disk_scan", "open_event_viewer"},
        {"Ntfs", "55", "run_disk_scan", "open_event_viewer"},
        {"Service Control Manager", "7000", "open_services_console", "run_system_repair"},
        {"Windows Defender", "1116", "open_security_center", "run_system_scan"},
        {"Microsoft-Windows-Security-Auditing", "4625", "open_security_center", "run_system_scan"},
        {"", "1", "open_event_viewer", "run_system_scan"},
    };
    for (const auto& c : cases) {
        const auto plan = event_action_plan(entry("Error", c.source, c.id));
        EXPECT_EQ(plan.primary_action, c.primary) << c.source;
        EXPECT_EQ(plan.secondary_action, c.secondary) << c.source;
    }
    // The labels are the readable text for the action names, so both have to change together.
    const auto disk = event_action_plan(entry("Error", "Disk", "51"));
    EXPECT_EQ(disk.primary_label, "Run CHKDSK Scan");
    EXPECT_EQ(disk.secondary_label, "Open Event Viewer");
}

// Errors outrank repeated hardware warnings, which outrank plain warnings. Critical entries are
// included in the error count. In the WHEA row four entries are hardware warnings, but one spells
// its source differently and is counted apart, so the top source has 3. Sources with equal counts
// are settled by which was met first: B, A, A, B gives B with 2.
TEST(EventReview, CountsTopSourceAndVerdict) {
    const struct {
        std::string name;
        std::vector<EventLogEntry> entries;
        int errors;
        std::string top;
        int top_count;
        std::string verdict;
    } cases[] = {
        {"nothing", {}, 0, "-", 0, "No critical errors found"},
        {"one error decides",
         {entry("Information", "A"), entry("Error", "B"), entry("Warning", "C")},
         1,
         "A",
         1,
         "Critical errors found"},
        {"critical counts as an error", {entry("Critical", "A")}, 1, "A", 1, "Critical errors found"},
        {"German error through its number",
         {entry("Fehler", "A", "1", "", "2")},
         1,
         "A",
         1,
         "Critical errors found"},
        {"repeated WHEA beats plain warnings",
         {entry("Warning", "Microsoft-Windows-WHEA-Logger", "17"), entry("Warning", "whea-logger", "17"),
          entry("Warning", "Other"), entry("Warning", "Microsoft-Windows-WHEA-Logger", "17"),
          entry("Warning", "Microsoft-Windows-WHEA-Logger", "17")},
         0,
         "Microsoft-Windows-WHEA-Logger",
         3,
         "Repeated hardware warnings"},
        {"advertencia is a warning", {entry("ADVERTENCIA", "A")}, 0, "A", 1, "Warnings detected"},
        {"empty level counts as neither", {entry("", "A")}, 0, "A", 1, "No critical errors found"},
        {"tie: first met wins",
         {entry("Information", "B"), entry("Information", "A"), entry("Information", "A"),
          entry("Information", "B")},
         0,
         "B",
         2,
         "No critical errors found"},
        {"empty source counts as Unknown",
         {entry("Information", ""), entry("Information", "")},
         0,
         "Unknown",
         2,
         "No critical errors found"},
    };
    // Copied, because the review writes into the entries it is given and the table is const.
    for (auto c : cases) {
        const auto summary = review_event_entries(c.entries);
        EXPECT_EQ(summary.errors, c.errors) << c.name;
        EXPECT_EQ(summary.top_source, c.top) << c.name;
        EXPECT_EQ(summary.top_source_count, c.top_count) << c.name;
        EXPECT_EQ(summary.verdict, c.verdict) << c.name;
    }
}

// The review edits the list in place: levels are normalized and the summary and plan are filled
// in. An empty source stays empty in the entry, even though the counting reports it as Unknown.
TEST(EventReview, FillsTheShownMembersAndKeepsTheSourceAsLoaded) {
    std::vector<EventLogEntry> entries = {entry("advertencia", "", "5"),
                                          entry("Fehler", "Ntfs", "55", "", "2")};
    review_event_entries(entries);
    EXPECT_EQ(entries[0].level, "Warning");
    EXPECT_EQ(entries[0].source, "");
    EXPECT_EQ(entries[0].operator_summary, "Operational event");
    EXPECT_EQ(entries[1].level, "Error");
    // The title and the plan come from separate tables, so Ntfs 55 can have a general title and
    // still a storage plan.
    EXPECT_EQ(entries[1].operator_summary, "Operational event");
    EXPECT_EQ(entries[1].action_plan.primary_action, "run_disk_scan");
    // Empty fields keep their captions, so the layout does not shift when a value is absent.
    EXPECT_EQ(
        event_detail_text(entries[1]),
        "Time: \nLog: \nLevel: Error\nSource: Ntfs\nEvent ID: 55\n\nOperator Summary: Operational event\n"
        "Recommended Review: Review the source, event ID, and message to determine whether this entry is "
        "informational, a warning, or an actionable fault.\n\nRaw Windows Message:\n");
    EXPECT_EQ(event_recommendation_text(entries[1].action_plan),
              "Recommended Response\nPrimary action: Run CHKDSK Scan\nSecondary action: Open Event Viewer\n\n"
              "This event is storage-related. Start with a disk scan and then review recurring controller or "
              "NTFS warnings in Event Viewer.");
}

TEST(EventMessages, CutAt400CharactersAndOnOneLine) {
    // The dots come on top of the limit, so the result is 403 characters long; a message of
    // exactly 400 is left as it is.
    EXPECT_EQ(cut_event_message(std::string(1000, 'a')), std::string(400, 'a') + "...");
    EXPECT_EQ(cut_event_message(std::string(400, 'a')), std::string(400, 'a'));
    // A CR LF pair turns into one space, not two, and a lone LF into one; a lone CR is kept.
    EXPECT_EQ(cut_event_message("one\r\ntwo\nthree\rfour"), "one two three\rfour");
    // Characters, not bytes: 401 two-byte characters keep 400 of them whole.
    std::string accented;
    for (int i = 0; i < 401; ++i) {
        accented += "\xC3\xA9";
    }
    // 400 characters of 2 bytes each are 800 bytes. Cutting at 400 bytes would keep just 200 of
    // them, and with other text could split a character.
    EXPECT_EQ(cut_event_message(accented), accented.substr(0, 800) + "...");
}

TEST(EventJournal, ArgumentsPerLog) {
    const std::vector<std::string> common = {"journalctl", "--output=json", "--no-pager", "--reverse",
                                             "--lines=40"};
    // Appends to a copy, so the common arguments stay unchanged for the next comparison. Vectors
    // compare in order, so the arguments that pick the log must come after the shared ones.
    auto with = [&](std::vector<std::string> extra) {
        auto all = common;
        all.insert(all.end(), extra.begin(), extra.end());
        return all;
    };
    EXPECT_EQ(journal_arguments("System"), with({"--system"}));
    EXPECT_EQ(journal_arguments("Application"), with({"--user"}));
    // Two matches on the same journal field are alternatives to journalctl, so entries from either
    // facility are returned.
    EXPECT_EQ(journal_arguments("Security"), with({"SYSLOG_FACILITY=4", "SYSLOG_FACILITY=10"}));
}

TEST(EventJournal, LinesBecomeEntries) {
    // One JSON object per line, with a blank line in the middle that has to be skipped: four
    // objects give four entries. Each one carries a different oddity, namely a line break in the
    // text, a message given as bytes, a null message with a bad timestamp, and a priority outside
    // the syslog range of 0 to 7.
    const std::string output =
        R"({"PRIORITY":"2","SYSLOG_IDENTIFIER":"kernel","_COMM":"ignored","MESSAGE":"a\r\nb"})"
        "\n"
        R"({"PRIORITY":"5","_COMM":"smartd","MESSAGE":[72,105,255]})"
        "\n\n"
        R"({"PRIORITY":"7","MESSAGE":null,"__REALTIME_TIMESTAMP":"x"})"
        "\n"
        R"({"PRIORITY":"9","MESSAGE":"odd"})"
        "\n";
    const auto load = parse_journal_output(output, "System", "");
    ASSERT_EQ(load.entries.size(), 4u);
    EXPECT_EQ(load.entries[0].level, "Critical");
    // SYSLOG_IDENTIFIER wins over _COMM, which is the fallback used by the next entry.
    EXPECT_EQ(load.entries[0].source, "kernel");
    EXPECT_EQ(load.entries[0].message, "a b");
    EXPECT_EQ(load.entries[0].log, "System");
    EXPECT_EQ(load.entries[0].event_id, "");
    EXPECT_EQ(load.entries[1].level, "Information");
    EXPECT_EQ(load.entries[1].source, "smartd");
    // The journal sends text that is not plain UTF-8 as an array of byte values: 72 and 105 are
    // "Hi", and 255 cannot occur in UTF-8, so it becomes U+FFFD.
    EXPECT_EQ(load.entries[1].message, "Hi\xEF\xBF\xBD");
    EXPECT_EQ(load.entries[2].level, "Verbose");
    EXPECT_EQ(load.entries[2].message, "");
    // A timestamp that is not a number leaves the time empty instead of failing the whole load.
    EXPECT_EQ(load.entries[2].time, "");
    // Priority 9 has no mapping, so the level stays empty but the entry is kept.
    EXPECT_EQ(load.entries[3].level, "");
    EXPECT_TRUE(load.notice.empty());
    // A line that is not JSON fails the whole parse, unlike an odd field inside a valid object,
    // which costs just that field.
    EXPECT_THROW(parse_journal_output("not json\n", "System", ""), PowerShellError);
}

}  // namespace
}  // namespace tarvenix::systools
