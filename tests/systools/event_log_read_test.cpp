// Loading entries end to end: the script through the fake "powershell" and the journal through the fake
// "journalctl" of tests/fakebin.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/fake_tools.h"
#include "support/powershell_fake.h"
#include "support/temp_dir.h"
#include "systools/event_log.h"
#include "systools/powershell_runner.h"

namespace tarvenix::systools {
namespace {

// The system journal is a Linux facility: its cases run only there.
#ifdef _WIN32
constexpr bool JOURNAL_HERE = false;
#else
constexpr bool JOURNAL_HERE = true;
#endif

// Puts the fake tools ahead of the real ones on the path and gives each test its own log file. A
// test sets the fakes' replies through environment variables, calls the loader, then checks both
// the returned entries and the command lines or scripts that the fakes logged.
class EventLogReadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp skips the test body, so a missing fake cannot let the real tool
        // be run instead.
        ASSERT_TRUE(std::filesystem::exists(test::fake_tool_file("journalctl")))
            << "build the fakebin_tools target first";
        environment.prepend_path(test::fakebin_dir());
        environment.set("FAKEBIN_LOG", log.string());
    }

    // Replaces all three parts of the reply, so nothing from an earlier call in the same test
    // lingers. Hex carries line breaks and non-ASCII text through the environment intact.
    void answer(const std::string& out, const std::string& err = {}, int code = 0) {
        environment.set("FAKEBIN_POWERSHELL_STDOUT_HEX", test::to_hex(out));
        environment.set("FAKEBIN_POWERSHELL_STDERR_HEX", test::to_hex(err));
        environment.set("FAKEBIN_POWERSHELL_EXIT", std::to_string(code));
    }

    // Returns everything logged so far in the test, across several runs, or an empty string when
    // no tool has written yet.
    std::string logged() const {
        std::ifstream file(log);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    test::TempDir dir;
    // Built from dir, so dir has to stay declared above it.
    std::filesystem::path log = dir / "fake.log";
    test::ScopedEnvironment environment;
};

TEST_F(EventLogReadTest, ScriptStopsOnErrorsAndQuotesBothValues) {
    answer("");
    // An empty reply with exit code 0 is an empty log, not a failure. The apostrophe in the name
    // has to arrive doubled in the script, or it would end the quoted string early.
    EXPECT_TRUE(event_log_inventory("Sys'tem", "Error").empty());
    const auto scripts = test::recorded_scripts(log);
    ASSERT_EQ(scripts.size(), 1u);
    const std::string& script = scripts[0];
    EXPECT_NE(script.find("$logName = 'Sys''tem'\n"), std::string::npos);
    EXPECT_NE(script.find("$levelFilter = 'Error'\n"), std::string::npos);
    EXPECT_NE(script.find("Get-WinEvent -LogName $logName -MaxEvents 40 -ErrorAction Stop"),
              std::string::npos);
    // Suppressed errors would make an unreadable log look like an empty one, so neither form may
    // appear in the script.
    EXPECT_EQ(script.find("SilentlyContinue\n$rows"), std::string::npos);
    EXPECT_EQ(script.find("-ErrorAction SilentlyContinue"), std::string::npos);
    EXPECT_NE(script.find("NoMatchingEventsFound"), std::string::npos);
    EXPECT_NE(script.find("level_id = [string]$entry.Level"), std::string::npos);
    EXPECT_NE(script.find("[Globalization.CultureInfo]::InvariantCulture"), std::string::npos);
    EXPECT_NE(script.find("ConvertTo-Json -Depth 4 -Compress\n"), std::string::npos);
}

TEST_F(EventLogReadTest, RepliesBecomeEntries) {
    const struct {
        std::string name;
        std::string reply;
        std::vector<std::string> levels;  // as read, before review
    } cases[] = {
        {"nothing", "", {}},
        {"bare object",
         R"({"time":"2026-12-15 10:00:00","log":"System","level":"Error","level_id":"2",)"
         R"("source":"Disk","event_id":"51","message":"m"})",
         {"Error"}},
        {"array",
         R"([{"level":"Advertencia"},{"level":"Información"},{"level":"Crítico"}])",
         {"Advertencia", "Información", "Crítico"}},
    };
    for (const auto& c : cases) {
        answer(c.reply);
        const auto entries = event_log_inventory("System", "All");
        // Stops the test on a size mismatch, which keeps the indexing below in range.
        ASSERT_EQ(entries.size(), c.levels.size()) << c.name;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].level, c.levels[i]) << c.name;
        }
    }
    // A localized level keeps its number: "Fehler" with level_id 2 resolves to Error.
    answer(R"({"time":"2026-12-15 10:00:00","log":"System","level":"Fehler","level_id":"2",)"
           R"("source":"Disk","event_id":"51","message":"m"})");
    const auto german = event_log_inventory("System", "All");
    ASSERT_EQ(german.size(), 1u);
    EXPECT_EQ(german[0].level_id, "2");
    EXPECT_EQ(entry_level(german[0]), "Error");
    EXPECT_EQ(german[0].event_id, "51");
    EXPECT_EQ(german[0].time, "2026-12-15 10:00:00");
}

TEST_F(EventLogReadTest, AccessDeniedIsAFailureWithTheShellsMessage) {
    answer("", "Attempted to perform an unauthorized operation.\r\n", 1);
    try {
        event_log_inventory("Security", "All");
        FAIL() << "no failure";
    } catch (const PowerShellError& error) {
        EXPECT_EQ(std::string(error.what()), "Attempted to perform an unauthorized operation.");
    }
}

#ifndef _WIN32
// Linux only: the system journal.
TEST_F(EventLogReadTest, JournalEntriesWithMappedLevels) {
    const auto load = read_system_journal("System", "All");
    EXPECT_NE(logged().find("journalctl --output=json --no-pager --reverse --lines=40 --system\n"),
              std::string::npos);
    ASSERT_EQ(load.entries.size(), 8u);
    const std::vector<std::string> levels = {"Critical", "Critical",    "Critical",    "Error",
                                             "Warning",  "Information", "Information", "Verbose"};
    for (std::size_t i = 0; i < levels.size(); ++i) {
        EXPECT_EQ(load.entries[i].level, levels[i]) << i;
        EXPECT_EQ(load.entries[i].log, "System");
    }
    EXPECT_EQ(load.entries[2].source, "smartd");  // no SYSLOG_IDENTIFIER: the command's name
    EXPECT_EQ(load.entries[6].message, "Hi\xEF\xBF\xBD !");
    EXPECT_EQ(load.entries[7].message, "");
    EXPECT_EQ(load.entries[0].time.size(), 19u);
    EXPECT_TRUE(load.notice.empty());

    const auto errors = read_system_journal("Security", "Error");
    ASSERT_EQ(errors.entries.size(), 1u);
    EXPECT_EQ(errors.entries[0].source, "systemd");
    EXPECT_NE(logged().find("--lines=40 SYSLOG_FACILITY=4 SYSLOG_FACILITY=10\n"), std::string::npos);
}

TEST_F(EventLogReadTest, JournalPermissionTexts) {
    environment.set("FAKEBIN_JOURNALCTL_SCRIPT", "hidden");
    const auto load = read_system_journal("Application", "All");
    EXPECT_EQ(load.entries.size(), 8u);
    EXPECT_NE(load.notice.find("not seeing messages from other users and the system"), std::string::npos);

    environment.set("FAKEBIN_JOURNALCTL_SCRIPT", "denied");
    EXPECT_THROW(read_system_journal("System", "All"), PowerShellError);
    environment.set("FAKEBIN_JOURNALCTL_EXIT", "1");
    try {
        read_system_journal("System", "All");
        FAIL() << "no failure";
    } catch (const PowerShellError& error) {
        EXPECT_EQ(std::string(error.what()), "No journal files were opened due to insufficient permissions.");
    }
}
#endif

// A read that failed, one that gave nothing at all, and one whose entries the level filter left out, for
// both readers: only the last says something about the log's health.
TEST_F(EventLogReadTest, FailedEmptyAndFilteredReadsTellApart) {
    enum class Outcome { failed, nothing, filtered_out, entries };
    const std::string information = R"({"level":"Information","level_id":"4","source":"A","event_id":"1"})";
    const struct {
        std::string name;
        EventLogSource source;
        std::string journal_script;  // FAKEBIN_JOURNALCTL_SCRIPT
        std::string out, err;        // the fake powershell's reply
        int code;
        std::string log, level;
        Outcome outcome;
        std::string failure;
    } cases[] = {
        {"no journal on the machine", EventLogSource::system_journal, "none", "", "", 0, "System", "All",
         Outcome::failed, "No journal files were found."},
        {"journal denied", EventLogSource::system_journal, "denied", "", "", 0, "System", "All",
         Outcome::failed, "No journal files were opened due to insufficient permissions."},
        {"journal without entries", EventLogSource::system_journal, "empty", "", "", 0, "Security", "All",
         Outcome::nothing, ""},
        {"journal without entries, filtered", EventLogSource::system_journal, "empty", "", "", 0, "Security",
         "Error", Outcome::nothing, ""},
        {"journal entries of other levels", EventLogSource::system_journal, "entries", "", "", 0, "System",
         "Warning", Outcome::entries, ""},
        {"access denied", EventLogSource::windows_event_log, "", "",
         "Attempted to perform an unauthorized "
         "operation.\r\n",
         1, "Security", "All", Outcome::failed, "Attempted to perform an unauthorized operation."},
        {"channel gives nothing", EventLogSource::windows_event_log, "", "", "", 0, "Security", "All",
         Outcome::nothing, ""},
        {"channel gives nothing, filtered", EventLogSource::windows_event_log, "", "", "", 0, "Security",
         "Warning", Outcome::nothing, ""},
        {"unreadable reply", EventLogSource::windows_event_log, "", "{not json", "", 0, "System", "All",
         Outcome::failed, ""},
        {"no entry of the level", EventLogSource::windows_event_log, "",
         "[" + information + "," + information + "]", "", 0, "System", "Warning", Outcome::filtered_out, ""},
        {"entries of the level", EventLogSource::windows_event_log, "", information, "", 0, "System",
         "Information", Outcome::entries, ""},
    };
    for (const auto& c : cases) {
        if (c.source == EventLogSource::system_journal && !JOURNAL_HERE) {
            continue;
        }
        environment.set("FAKEBIN_JOURNALCTL_SCRIPT", c.journal_script);
        answer(c.out, c.err, c.code);
        if (c.outcome == Outcome::failed) {
            try {
                load_event_log(c.source, c.log, c.level);
                ADD_FAILURE() << c.name << ": no failure";
            } catch (const PowerShellError& error) {
                if (!c.failure.empty()) {
                    EXPECT_EQ(std::string(error.what()), c.failure) << c.name;
                }
            }
            continue;
        }
        const EventLogLoad load = load_event_log(c.source, c.log, c.level);
        EXPECT_EQ(load.read_nothing(), c.outcome == Outcome::nothing) << c.name;
        EXPECT_EQ(load.entries.empty(), c.outcome != Outcome::entries) << c.name;
        if (c.outcome == Outcome::filtered_out) {
            EXPECT_EQ(load.filtered_out, 2u) << c.name;
        }
    }
    // The script reads every level; the filter is applied to what it gave.
    const auto scripts = test::recorded_scripts(log);
    ASSERT_FALSE(scripts.empty());
    for (const auto& script : scripts) {
        EXPECT_NE(script.find("$levelFilter = 'All'\n"), std::string::npos);
    }
}

}  // namespace
}  // namespace tarvenix::systools
