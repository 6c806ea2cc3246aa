// The restore-point and startup logic without a shell: the scripts as they reach it (literals, limits,
// errors not silenced, the registry API), what a creation's output says, the startup locations and
// counts, the saved copies of removed values, and the XDG autostart stand-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/local_time.h"
#include "platform/process.h"
#include "support/fake_tools.h"
#include "support/powershell_quotes.h"
#include "support/temp_dir.h"
#include "systools/restore_point_text.h"
#include "systools/restore_points.h"
#include "systools/startup_backup.h"
#include "systools/startup_items.h"

namespace tarvenix::systools {
namespace {

namespace fs = std::filesystem;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The value of the single-quoted literal after `assignment`, which must end its line.
std::string literal_line(const std::string& script, const std::string& assignment) {
    const std::size_t at = script.find(assignment);
    EXPECT_NE(at, std::string::npos) << assignment;
    if (at == std::string::npos) {
        return {};
    }
    const auto read = test::read_single_quoted(script, at + assignment.size());
    EXPECT_TRUE(read.has_value());
    if (!read) {
        return {};
    }
    EXPECT_EQ(script.substr(read->second, 1), "\n") << "the literal does not end its statement";
    return read->first;
}

PowerShellRecord restore_record(int sequence) {
    PowerShellRecord record;
    record.set("sequence", std::to_string(sequence));
    record.set("description", "point " + std::to_string(sequence));
    return record;
}

platform::TimedRun finished(const std::string& out, int code = 0, const std::string& err = {}) {
    platform::TimedRun run;
    run.outcome = platform::TimedRun::Outcome::finished;
    run.exit_code = code;
    run.output = out;
    run.error_output = err;
    return run;
}

const std::string APOSTROPHES = "Tarvenix's \xE2\x80\x99quoted\xE2\x80\x99 $env:TEMP `n";

TEST(RestorePointText, ListingScriptReadsWithoutSilencingErrors) {
    const std::string script = restore_point_script();
    EXPECT_EQ(script.front(), '\n');
    EXPECT_EQ(script.back(), '\n');
    EXPECT_TRUE(contains(script,
                         "Get-ComputerRestorePoint -ErrorAction Stop | Sort-Object SequenceNumber "
                         "-Descending | Select-Object -First 20\n"));
    EXPECT_FALSE(contains(script, "SilentlyContinue"));
    EXPECT_TRUE(contains(script, "        created = [string]$item.CreationTime\n"));
    EXPECT_TRUE(contains(script, "$rows | ConvertTo-Json -Depth 4 -Compress\n"));
    EXPECT_TRUE(contains(restore_point_script(5), "Select-Object -First 5\n"));
}

TEST(RestorePointText, TheHighestSequenceNumbersComeFirstAndAtMostTheLimit) {
    std::vector<PowerShellRecord> records;
    for (int sequence :
         {3, 25, 7, 1, 12, 19, 2, 24, 5, 8, 11, 23, 4, 6, 22, 9, 10, 21, 13, 14, 15, 16, 17, 18, 20}) {
        records.push_back(restore_record(sequence));
    }
    const auto points = restore_points_from(records);
    ASSERT_EQ(points.size(), 20u);
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(points[i].sequence, std::to_string(25 - i));
    }
    EXPECT_EQ(points.front().description, "point 25");
    // Members the shell left out read as empty; a sequence that is no number goes last.
    PowerShellRecord odd;
    odd.set("sequence", "n/a");
    const auto mixed = restore_points_from({odd, restore_record(4)});
    ASSERT_EQ(mixed.size(), 2u);
    EXPECT_EQ(mixed[0].sequence, "4");
    EXPECT_EQ(mixed[1].sequence, "n/a");
    EXPECT_EQ(mixed[1].created, "");
}

TEST(RestorePointText, DescriptionIsTrimmedOrTheDefault) {
    const struct {
        std::string field;
        std::string description;
    } cases[] = {{"", "Tarvenix Manual Restore Point"},
                 {"   \t ", "Tarvenix Manual Restore Point"},
                 {"  Before driver update  ", "Before driver update"}};
    for (const auto& c : cases) {
        EXPECT_EQ(restore_description(c.field), c.description) << c.field;
    }
}

TEST(RestorePointText, CreationScriptQuotesTheDescriptionAndReadsTheNewestBeforeAndAfter) {
    const std::string script = restore_point_creation_script(APOSTROPHES);
    const std::string call = "Checkpoint-Computer -Description ";
    const std::size_t at = script.find(call);
    ASSERT_NE(at, std::string::npos);
    const auto literal = test::read_single_quoted(script, at + call.size());
    ASSERT_TRUE(literal.has_value());
    EXPECT_EQ(literal->first, APOSTROPHES);
    EXPECT_EQ(script.substr(literal->second, 36), " -RestorePointType 'MODIFY_SETTINGS'");
    const std::size_t before = script.find("$before = Get-ComputerRestorePoint -ErrorAction Stop");
    const std::size_t after = script.find("$after = Get-ComputerRestorePoint -ErrorAction Stop");
    EXPECT_LT(before, at);
    EXPECT_GT(after, at);
    EXPECT_NE(after, std::string::npos);
    EXPECT_TRUE(contains(script, "$ErrorActionPreference = 'Stop'\n"));
}

TEST(RestorePointText, CreationOutcomes) {
    const std::string marker(RESTORE_RESULT_MARKER);
    const std::string warning =
        "WARNING: A new system restore point cannot be created because one has already been created within "
        "the past 1440 minutes. The frequency of restore point creation can be changed by creating the DWORD "
        "value 'SystemRestorePointCreationFrequency'";
    const struct {
        const char* name;
        platform::TimedRun run;
        RestorePointOutcome outcome;
        std::string console;
        std::string newest;
    } cases[] = {
        {"a new newest",
         finished(marker + R"({"before":"41","after":"42","created":"01/01/2027 14:00:00"})"
                           "\r\n"),
         RestorePointOutcome::created, "", "42"},
        {"the first one", finished(marker + R"({"before":"","after":"1","created":"x"})"),
         RestorePointOutcome::created, "", "1"},
        {"skipped within 24 hours",
         finished(warning + "\r\n" + marker +
                  R"({"before":"41","after":"41","created":"12/31/2026 09:15:02"})"
                  "\r\n"),
         RestorePointOutcome::skipped_recent, warning, "41"},
        {"none listed after", finished(marker + R"({"before":"","after":"","created":""})"),
         RestorePointOutcome::not_confirmed, "", ""},
        {"no result line", finished("done\r\n"), RestorePointOutcome::not_confirmed, "done", ""},
        {"a result line that is not JSON", finished(marker + "{\"after\":"),
         RestorePointOutcome::not_confirmed, "", ""},
        {"refused", finished("", 1, "Checkpoint-Computer : This command can only be run as administrator.\n"),
         RestorePointOutcome::refused, "Checkpoint-Computer : This command can only be run as administrator.",
         ""},
    };
    for (const auto& c : cases) {
        const RestorePointCreation creation = read_restore_point_creation(c.run);
        EXPECT_EQ(creation.outcome, c.outcome) << c.name;
        EXPECT_EQ(creation.console, c.console) << c.name;
        EXPECT_EQ(creation.newest_sequence, c.newest) << c.name;
    }
    const auto skipped = read_restore_point_creation(cases[2].run);
    EXPECT_EQ(skipped.newest_created, "12/31/2026 09:15:02");
    // Standard error follows the output on the next line.
    EXPECT_EQ(read_restore_point_creation(finished("out\n", 0, "err\n")).console, "out\nerr");

    platform::TimedRun not_started;
    not_started.outcome = platform::TimedRun::Outcome::could_not_start;
    not_started.error = "powershell: not found";
    const auto failed = read_restore_point_creation(not_started);
    EXPECT_EQ(failed.outcome, RestorePointOutcome::failed);
    EXPECT_EQ(failed.error, "powershell: not found");
}

TEST(StartupText, ListingScriptReadsWithoutSilencingErrors) {
    const std::string script = startup_script();
    EXPECT_EQ(script.front(), '\n');
    EXPECT_EQ(script.back(), '\n');
    EXPECT_TRUE(
        contains(script, "Get-CimInstance Win32_StartupCommand -ErrorAction Stop | Sort-Object Name"));
    EXPECT_FALSE(contains(script, "SilentlyContinue"));
    EXPECT_TRUE(contains(script, "        location = [string]$_.Location\n"));
}

TEST(StartupText, LocationsMapToRegistryKeysInExactCase) {
    const struct {
        std::string location;
        bool registry;
        RegistryHive hive;
        std::string provider;
    } cases[] = {
        {"HKCU\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", true, RegistryHive::current_user,
         "Registry::HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"},
        {"HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run", true,
         RegistryHive::local_machine,
         "Registry::HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run"},
        {"HKU\\S-1-5-21-1004\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", true, RegistryHive::users,
         "Registry::HKEY_USERS\\S-1-5-21-1004\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"},
        {"hkcu\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", false, {}, ""},
        {"Hklm\\SOFTWARE\\Run", false, {}, ""},
        {"Startup", false, {}, ""},
        {"Common Startup", false, {}, ""},
        {"HKCU\\", false, {}, ""},
        {"xHKCU\\SOFTWARE\\Run", false, {}, ""},
    };
    for (const auto& c : cases) {
        const auto key = registry_key_path(c.location);
        ASSERT_EQ(key.has_value(), c.registry) << c.location;
        if (key) {
            EXPECT_EQ(key->hive, c.hive) << c.location;
            EXPECT_EQ(registry_provider_path(*key), c.provider) << c.location;
        }
    }
}

TEST(StartupText, RegistryAndUserScopeCounts) {
    const struct {
        std::string location;
        std::string user;
        bool registry;
        bool user_scope;
    } cases[] = {
        {"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", "PC\\operator", true, true},
        {"HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", "Public", true, true},
        {"HKU\\S-1-5-21-1004\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", "PC\\operator", true, true},
        {"Startup", "<ALL USERS>", false, false},
        {"Common Startup", "<All Users>", false, false},
        {"hkcu\\Software\\Run", "", false, false},
        {"Startup", "<all users> ", false, true},
    };
    for (const auto& c : cases) {
        const StartupItem item{"n", "c", c.location, c.user};
        EXPECT_EQ(is_registry_item(item), c.registry) << c.location;
        EXPECT_EQ(is_user_scope_item(item), c.user_scope) << c.user;
    }
}

TEST(StartupText, RemovalNamesTheValueLiterallyThroughTheRegistryApi) {
    const RegistryKeyPath key{RegistryHive::current_user,
                              "Software\\Microsoft\\Windows\\CurrentVersion\\Run"};
    for (const std::string& name : {std::string("*"), APOSTROPHES, std::string("[a-z]?")}) {
        const std::string script = registry_value_delete_script(key, name);
        EXPECT_EQ(literal_line(script, "$valueName = "), name);
        EXPECT_EQ(literal_line(script, "$keyPath = "), key.subkey);
        EXPECT_TRUE(contains(script,
                             "[Microsoft.Win32.RegistryKey]::OpenBaseKey([Microsoft.Win32.RegistryHive]::"
                             "CurrentUser, [Microsoft.Win32.RegistryView]::Registry64)"));
        EXPECT_TRUE(contains(script, "$key = $base.OpenSubKey($keyPath, $true)\n"));
        EXPECT_TRUE(contains(script, "-notcontains $valueName"));
        EXPECT_TRUE(contains(script, "$key.DeleteValue($valueName)\n"));
        EXPECT_FALSE(contains(script, "Remove-ItemProperty"));
        // The data is written out before the value goes.
        EXPECT_LT(script.find("Value data: "), script.find("DeleteValue"));
        EXPECT_TRUE(contains(script, "DoNotExpandEnvironmentNames"));
    }
    EXPECT_TRUE(contains(registry_value_delete_script({RegistryHive::users, "S-1\\Run"}, "x"),
                         "[Microsoft.Win32.RegistryHive]::Users,"));
    EXPECT_TRUE(contains(registry_value_read_script({RegistryHive::local_machine, "S\\Run"}, "x"),
                         "[Microsoft.Win32.RegistryHive]::LocalMachine,"));
}

TEST(StartupText, ReadScriptKeepsEnvironmentNamesAndNamesTheValueLiterally) {
    const RegistryKeyPath key{RegistryHive::current_user, "Software\\Run"};
    const std::string script = registry_value_read_script(key, "*");
    EXPECT_EQ(literal_line(script, "$valueName = "), "*");
    EXPECT_TRUE(contains(script, "$base.OpenSubKey($keyPath, $false)"));
    EXPECT_TRUE(contains(script, "[Microsoft.Win32.RegistryValueOptions]::DoNotExpandEnvironmentNames"));
    EXPECT_FALSE(contains(script, "Get-ItemProperty"));
}

TEST(StartupText, WriteScriptPutsEachKindBack) {
    const RegistryKeyPath key{RegistryHive::current_user, "Software\\Run"};
    const struct {
        RegistryValue value;
        std::string data_line;
    } cases[] = {
        {{"Tool", "ExpandString", "\"%ProgramFiles%\\Tool\\tool.exe\" --tray", {}},
         "$data = '\"%ProgramFiles%\\Tool\\tool.exe\" --tray'\n"},
        {{"Plain", "String", "it's", {}}, "$data = 'it''s'\n"},
        {{"List", "MultiString", "", {"a", "b'c"}}, "$data = [string[]]@('a', 'b''c')\n"},
        {{"Empty list", "MultiString", "", {}}, "$data = [string[]]@()\n"},
        {{"Flag", "DWord", "-5", {}}, "$data = [int]'-5'\n"},
        {{"Big", "QWord", "9000000000", {}}, "$data = [long]'9000000000'\n"},
        {{"Blob", "Binary", "AAEC/w==", {}}, "$data = [Convert]::FromBase64String('AAEC/w==')\n"},
    };
    for (const auto& c : cases) {
        const std::string script = registry_value_write_script(key, c.value);
        EXPECT_TRUE(contains(script, c.data_line)) << c.value.kind << "\n" << script;
        EXPECT_TRUE(contains(
            script,
            "$key.SetValue($valueName, $data, [Microsoft.Win32.RegistryValueKind]::" + c.value.kind + ")\n"))
            << c.value.kind;
        EXPECT_EQ(literal_line(script, "$valueName = "), c.value.name);
    }
    const RegistryValue refused[] = {{"n", "DWord", "12a", {}}, {"n", "DWord", "4294967296", {}},
                                     {"n", "QWord", "", {}},    {"n", "Binary", "not base64!", {}},
                                     {"n", "None", "", {}},     {"n", "Binary') ; rm -r C:\\ #", "", {}}};
    for (const RegistryValue& value : refused) {
        EXPECT_THROW(registry_value_write_script(key, value), PowerShellError)
            << value.kind << " " << value.data;
    }
}

TEST(StartupText, ValueRecordsIncludingListValues) {
    EXPECT_FALSE(registry_value_from({}).has_value());
    PowerShellRecord list;
    list.set("name", "List");
    list.set("kind", "MultiString");
    list.set("data", "");
    list.set("strings", R"(["one","t\u00e9"])");
    const auto value = registry_value_from({list});
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->strings, (std::vector<std::string>{"one", "t\xC3\xA9"}));
    list.set("strings", "not json");
    EXPECT_THROW(registry_value_from({list}), PowerShellError);
}

RemovedStartupEntry saved_entry(const std::string& name, const std::string& data) {
    return {{name, "ExpandString", data, {}},
            "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
            "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
            data,
            "PC\\operator",
            "2027-01-01 14:00:00"};
}

TEST(StartupBackup, SavedCopiesRoundTripInEscapedTwoSpaceJson) {
    test::TempDir dir;
    const fs::path file = dir / STARTUP_REMOVED_FILE;
    EXPECT_TRUE(load_removed_entries(file).empty());
    const RemovedStartupEntry first = saved_entry("Caf\xC3\xA9 Sync", "%LOCALAPPDATA%\\Sync\\sync.exe");
    RemovedStartupEntry list = saved_entry("*", "");
    list.value.kind = "MultiString";
    list.value.strings = {"a", "b"};
    save_removed_entry(file, first);
    save_removed_entry(file, list);
    save_removed_entry(file, first);
    const auto entries = load_removed_entries(file);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], first);
    EXPECT_EQ(entries[1], list);

    const std::vector<std::string> lines = test::read_lines(file);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "{");
    EXPECT_EQ(lines[1], "  \"entries\": [");
    EXPECT_EQ(lines[2], "    {");
    EXPECT_EQ(lines[3], "      \"name\": \"Caf\\u00e9 Sync\",");

    // Dropping takes one equal copy out and keeps the rest in order.
    EXPECT_TRUE(drop_removed_entry(file, first));
    const auto left = load_removed_entries(file);
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0], list);
    EXPECT_EQ(left[1], first);
    EXPECT_FALSE(drop_removed_entry(file, saved_entry("other", "")));
}

TEST(StartupBackup, ADamagedFileIsReportedAndNeverWrittenOver) {
    test::TempDir dir;
    const fs::path file = dir / STARTUP_REMOVED_FILE;
    for (const std::string text : {"{\"entries\": [", "[]", "{\"entries\": [{\"name\": 5}]}", ""}) {
        test::write_bytes(file, text);
        EXPECT_THROW(load_removed_entries(file), std::runtime_error) << text;
        EXPECT_THROW(save_removed_entry(file, saved_entry("x", "y")), std::runtime_error) << text;
        EXPECT_EQ(test::read_lines(file),
                  text.empty() ? std::vector<std::string>{} : std::vector<std::string>{text});
    }
}

void write_desktop(const fs::path& folder, const std::string& file, const std::string& text) {
    fs::create_directories(folder);
    test::write_bytes(folder / file, text);
}

TEST(Autostart, UserEntriesStandForSystemOnesAndHiddenOnesAreLeftOut) {
    test::TempDir dir;
    const AutostartFolders folders{dir / "user", {dir / "sys1", dir / "sys2"}};
    write_desktop(folders.user, "alpha.desktop",
                  "# comment\n[Desktop Entry]\r\nType=Application\r\nName=alpha tool\r\nName[de]=Alpha "
                  "Werkzeug\r\nExec=alpha --tray\\s--quiet\r\n");
    // The user's file hides the system one of the same name.
    write_desktop(folders.user, "masked.desktop",
                  "[Desktop Entry]\nType=Application\nName=Masked\nHidden=true\n");
    write_desktop(folders.system[0], "masked.desktop", "[Desktop Entry]\nName=Masked\nExec=masked\n");
    write_desktop(folders.system[0], "Beta.desktop", "[Desktop Entry]\nName=Beta\nExec=beta\n");
    write_desktop(folders.system[1], "Beta.desktop", "[Desktop Entry]\nName=Beta Two\nExec=beta2\n");
    write_desktop(folders.system[1], "off.desktop",
                  "[Desktop Entry]\nName=Off\nExec=off\nX-GNOME-Autostart-enabled=false\n");
    write_desktop(folders.system[1], "link.desktop", "[Desktop Entry]\nType=Link\nName=Link\nURL=x\n");
    write_desktop(folders.system[1], "noname.desktop",
                  "[Other Group]\nName=Ignored\n[Desktop Entry]\nExec=nn\n");
    write_desktop(folders.system[1], "notes.txt", "[Desktop Entry]\nName=Not an entry\n");

    const auto items = autostart_inventory(folders, "operator");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].name, "alpha tool");
    EXPECT_EQ(items[0].command, "alpha --tray --quiet");
    EXPECT_EQ(items[0].user, "operator");
    EXPECT_EQ(fs::path(items[0].location), folders.user);
    EXPECT_EQ(items[1].name, "Beta");
    EXPECT_EQ(items[1].command, "beta");
    EXPECT_EQ(items[1].user, "<All Users>");
    EXPECT_EQ(fs::path(items[1].location), folders.system[0]);
    EXPECT_EQ(items[2].name, "noname");
    EXPECT_EQ(items[2].command, "nn");
    // Folder locations are never registry-backed.
    for (const StartupItem& item : items) {
        EXPECT_FALSE(registry_key_path(item.location).has_value()) << item.location;
        EXPECT_FALSE(is_registry_item(item));
    }
    // Folders that do not exist hold nothing.
    EXPECT_TRUE(autostart_inventory({dir / "none", {dir / "none2"}}, "operator").empty());
}

TEST(Autostart, FoldersFollowTheXdgVariablesWhenAbsolute) {
    if (!fs::path("/etc").is_absolute()) {
        GTEST_SKIP() << "the XDG folders are POSIX paths";
    }
    test::ScopedEnvironment environment;
    const fs::path home = "/home/operator";
    environment.unset("XDG_CONFIG_HOME");
    environment.unset("XDG_CONFIG_DIRS");
    AutostartFolders folders = autostart_folders(home);
    EXPECT_EQ(folders.user, home / ".config" / "autostart");
    EXPECT_EQ(folders.system, std::vector<fs::path>{fs::path("/etc/xdg") / "autostart"});

    environment.set("XDG_CONFIG_HOME", "relative/config");
    environment.set("XDG_CONFIG_DIRS", "/opt/xdg:relative:/usr/local/xdg");
    folders = autostart_folders(home);
    EXPECT_EQ(folders.user, home / ".config" / "autostart");
    EXPECT_EQ(folders.system, (std::vector<fs::path>{fs::path("/opt/xdg") / "autostart",
                                                     fs::path("/usr/local/xdg") / "autostart"}));

    environment.set("XDG_CONFIG_HOME", "/srv/config");
    EXPECT_EQ(autostart_folders(home).user, fs::path("/srv/config") / "autostart");
}

TEST(RestorePointText, WmiDateTimesReadAsInstantsAndBadTextStaysAsItCame) {
    const struct {
        const char* text;
        std::optional<std::time_t> instant;  // seconds since 1970-01-01 UTC
    } cases[] = {
        {"20250104120000.000000-000", 1735992000},
        {"20250104120000.000000+060", 1735988400},  // an hour east of UTC: 11:00 UTC
        {"20250104120000.000000-300", 1736010000},  // five hours west: 17:00 UTC
        {"20240229235959.999999+000", 1709251199},  // a leap day, fractions dropped
        {"19700101000000.000000+000", 0},
        {"20250230120000.000000-000", std::nullopt},  // no 30 February
        {"20251301120000.000000-000", std::nullopt},
        {"20250104246000.000000-000", std::nullopt},
        {"20250104120000.000000*000", std::nullopt},
        {"2025010412000.000000-000", std::nullopt},
        {"20250104120000.000000-0000", std::nullopt},
        {"2025-01-04 12:00:00", std::nullopt},
        {"01/04/2025 12:00:00", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_wmi_datetime(c.text), c.instant) << c.text;
        const std::string shown = restore_point_time_text(c.text);
        if (c.instant) {
            const std::tm local = platform::local_time(*c.instant);
            char expected[32] = {};
            std::strftime(expected, sizeof expected, "%Y-%m-%d %H:%M:%S", &local);
            EXPECT_EQ(shown, expected) << c.text;
        } else {
            EXPECT_EQ(shown, c.text);
        }
    }
}

TEST(RestorePointText, TypesAndEventsCarryWindowsNames) {
    const struct {
        const char* value;
        std::string type;
        std::string event;
    } cases[] = {
        {"0", "APPLICATION_INSTALL (0)", "0"},
        {"1", "APPLICATION_UNINSTALL (1)", "1"},
        {"10", "DEVICE_DRIVER_INSTALL (10)", "10"},
        {"12", "MODIFY_SETTINGS (12)", "12"},
        {"13", "CANCELLED_OPERATION (13)", "13"},
        {"100", "100", "BEGIN_SYSTEM_CHANGE (100)"},
        {"101", "101", "END_SYSTEM_CHANGE (101)"},
        {"102", "102", "BEGIN_NESTED_SYSTEM_CHANGE (102)"},
        {"103", "103", "END_NESTED_SYSTEM_CHANGE (103)"},
        {"18", "18", "18"},
        {"", "", ""},
        {" 12", " 12", " 12"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(restore_point_type_text(c.value), c.type) << c.value;
        EXPECT_EQ(restore_point_event_text(c.value), c.event) << c.value;
    }
}

}  // namespace
}  // namespace tarvenix::systools
