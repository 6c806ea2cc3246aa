// The workspace settings file in the real window: what a save writes byte for byte, how a load reads
// every key, the key protected for the user, older and damaged files, the reset and the open operations.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <chrono>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/shell/constants.h"
#include "app/shell/paths.h"
#include "app/shell/settings_text.h"
#include "app/workspace_settings.h"
#include "maintenance/ui/scan_setup_page.h"
#include "network/ui/live_network_page.h"
#include "platform/data_protection.h"
#include "platform/utf8_path.h"
#include "security/ui/live_protection.h"
#include "security/ui/security_center_page.h"
#include "support/gui/opened_urls.h"
#include "support/gui/scan_setup_probe.h"
#include "support/gui/window_under_test.h"
#include "support/temp_dir.h"
#include "support/test_protection.h"
#include "tests/support/gui/security_center_probe.h"

namespace tarvenix::test {
namespace {

namespace fs = std::filesystem;
using namespace tarvenix::shell;
using Kind = ScriptedPrompts::Kind;

// Binary mode keeps line ends and stray bytes as they are on disk, which the byte-for-byte
// comparisons rely on. A file that cannot be opened reads as an empty text, so a missing file and
// an empty one look the same here.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces whatever the file held. The stream is a temporary, so it is flushed and closed at the
// end of the statement and the window can read the file straight after the call.
void write_text(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The resident memory now and the peak since the last reset_peak_memory, in KiB (Linux's own counts).
long memory_kib(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // A search from the end limited to position 0 is a test for a prefix, so "VmRSS:" matches
        // the line that starts with it and no other mention of it.
        if (line.rfind(field, 0) == 0) {
            // std::stol skips the blanks after the field name and stops before the unit, so
            // "VmRSS:    5120 kB" gives 5120.
            return std::stol(line.substr(std::string(field).size()));
        }
    }
    // Also the result where there is no /proc; a caller has to know that the counts exist before
    // it compares them, which reset_peak_memory tells it.
    return -1;
}
// On Linux, writing 5 to clear_refs sets the process's peak resident size (VmHWM) back to what it
// holds now. The result is false where the file cannot be opened or written, and the caller then
// leaves out its memory check.
bool reset_peak_memory() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    // The stream buffers the one character, so a refused write shows in the stream's state only
    // after the flush; without it the return value would say too little.
    clear.flush();
    return static_cast<bool>(clear);
}

// A path's UTF-8 text escaped for a JSON string (the test's paths have no control characters).
std::string json_escaped(const fs::path& path) {
    std::string text;
    for (const char c : platform::path_to_utf8(path)) {
        // The backslash goes in front of the character, which is then added as usual: C:\a becomes
        // C:\\a. Other bytes, those of multi-byte UTF-8 characters included, pass unchanged.
        if (c == '\\' || c == '"') {
            text += '\\';
        }
        text += c;
    }
    return text;
}

// A path as the settings file writes it: a JSON string.
std::string json_text(const fs::path& path) {
    return "\"" + json_escaped(path) + "\"";
}

// A JSON list of `count` texts made by `entry`, on one line.
template <typename Entry>
std::string json_list(std::size_t count, Entry entry) {
    // The entries are put between quotes as they come, so `entry` must return text already escaped
    // for JSON. A count of 0 gives "[]"; a count of 2 with entries a and b gives ["a","b"].
    std::string list = "[";
    for (std::size_t i = 0; i < count; ++i) {
        list += (i == 0 ? "\"" : ",\"") + entry(i) + "\"";
    }
    return list + "]";
}

// Each test starts without a settings file or a damaged copy, and with no key in the environment.
struct SettingsFixture {
    // The order matters: old files go first, then the environment and the settings file are set
    // up, and the window is built last, because building it already loads the settings. A test
    // that passes `saved` can therefore check the outcome of a load without calling load_settings.
    explicit SettingsFixture(std::optional<std::string> saved = std::nullopt,
                             platform::DataProtection* protection = nullptr) {
        clean();
        // This value is what the key field shows when a load leaves the key alone, so tests can
        // tell "kept" (key-from-env) from "replaced" (the file's key) and "emptied".
        environment.set("VT_API_KEY", "key-from-env");
        // No value means no file at all, while an empty string writes a file of zero bytes, which
        // the load treats as damaged.
        if (saved) {
            write_text(SETTINGS_FILE(), *saved);
        }
        app::WindowServices services;
        services.data_protection = protection;
        t = std::make_unique<WindowUnderTest>(false, std::vector<std::string>{"C:", "D:"}, services);
    }
    ~SettingsFixture() { clean(); }
    // Static, so a test can also take the file away from under a living window and load again. The
    // prefix covers the settings file itself, its damaged copies and the temporaries of saves, as
    // their names all begin with it.
    static void clean() {
        std::error_code error;
        // With the error code a folder that does not exist yet gives an empty walk instead of an
        // exception, as on the very first run.
        for (const auto& entry : fs::directory_iterator(SETTINGS_FILE().parent_path(), error)) {
            if (entry.path().filename().string().rfind("tarvenix_settings.json", 0) == 0) {
                fs::remove(entry.path());
            }
        }
    }
    Workspace& workspace() { return t->window->workspace(); }
    app::WorkspaceSettings& settings() { return t->window->workspace_settings(); }
    // Read from disk at each call, so a text taken before an operation can be compared with the
    // one after it; empty when there is no file.
    std::string saved() const { return read_text(SETTINGS_FILE()); }
    // The damaged copies kept beside the settings file.
    std::vector<fs::path> damaged() const {
        // A directory walk has no fixed order, so callers check that there is exactly one copy
        // before they take the first element. Unlike clean(), this throws if the folder is
        // missing.
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(SETTINGS_FILE().parent_path())) {
            if (entry.path().filename().string().rfind("tarvenix_settings.json.damaged-", 0) == 0) {
                found.push_back(entry.path());
            }
        }
        return found;
    }

    // Declared before the window, so it is destroyed after it: the window still sees the test's
    // environment while it is torn down.
    ScopedEnvironment environment;
    std::unique_ptr<WindowUnderTest> t;
};

// Pins the whole file, so a changed key order, indentation or default shows up here. A new setting
// that is saved has to be added to the expected text.
TEST(WorkspaceSettings, SaveWritesTheExactFormAndSaysWhere) {
    SettingsFixture f;
    f.workspace().set_target_folder(QStringLiteral("  /data/scan ü  "));
    f.workspace().set_report_file(QStringLiteral("~/reports/r.txt"));
    f.workspace().set_backup_folder(QStringLiteral("/backups"));
    f.workspace().set_drive(QStringLiteral("D:"));
    ASSERT_TRUE(f.settings().save_settings(false));
    // With the key's box not ticked there is no entry for a key at all, just save_vt_key as false.
    // The watch folders are the two defaults of a new window, and the text ends at the brace
    // without a line end.
    EXPECT_EQ(
        f.saved(),
        "{\n  \"target_folder\": \"/data/scan \\u00fc\",\n  \"report_file\": \"~/reports/r.txt\",\n"
        "  \"backup_folder\": \"/backups\",\n  \"drive\": \"D:\",\n  \"save_vt_key\": false,\n"
        "  \"live_monitor_auto_start\": false,\n  \"live_monitor_roots\": [\n    " +
            json_text(test_home() / "Downloads") + ",\n    " +
            json_text(test_home() / "Downloads" / "Telegram Desktop") +
            "\n  ],\n"
            "  \"live_network_auto_start\": false,\n  \"live_network_allowlist\": [],\n"
            "  \"live_network_auto_block_enabled\": false,\n  \"live_network_auto_block_threshold\": 2\n}");
    EXPECT_TRUE(f.t->console().contains("[+] Workspace saved to: " + path_to_qstring(SETTINGS_FILE())));
    EXPECT_EQ(f.t->window->frame().status_label->text(), "Workspace saved");
    EXPECT_EQ(f.t->window->frame().detail_label->text(), "Configuration stored in tarvenix_settings.json");
    // Has to stop the test on failure, since the next line takes the last prompt shown and there
    // would be none.
    ASSERT_EQ(f.t->prompts->texts(Kind::Workspace).size(), 1);
    EXPECT_EQ(f.t->prompts->shown.back().title, "Workspace Saved");

    // A silent save logs and sets the status too, without the dialog.
    f.t->prompts->clear();
    ASSERT_TRUE(f.settings().save_settings(true));
    EXPECT_TRUE(f.t->prompts->shown.empty());
#ifndef _WIN32
    // On Windows the profile's inherited access list keeps others out; there are no mode bits to look at.
    EXPECT_EQ(fs::status(SETTINGS_FILE()).permissions() & fs::perms::others_read, fs::perms::none);
#endif
}

// Follows one key through two windows: the first saves it without and then with the box ticked,
// the second starts from the same bytes and must show the same key.
TEST(WorkspaceSettings, TheKeyIsSavedOnlyProtectedAndReadBackByTheSameUser) {
    {
        SettingsFixture f;
        // The blank in front and the ü are part of the check: the key must come back exactly as
        // typed, whereas the target folder loses its outer blanks in a save.
        f.workspace().set_vt_api_key(QStringLiteral(" typed key ü "));
        ASSERT_TRUE(f.settings().save_settings(true));
        EXPECT_EQ(f.saved().find("vt_api_key_protected"), std::string::npos) << "the box is not ticked";
        f.workspace().set_include_vt_key(true);
        ASSERT_TRUE(f.settings().save_settings(true));
        const std::string text = f.saved();
        EXPECT_NE(text.find("\"vt_api_key_protected\": \""), std::string::npos) << text;
        // Only the ASCII part is searched for, because the ü would be written as an escape and a
        // search for the full key could miss a plain copy.
        EXPECT_EQ(text.find("typed key"), std::string::npos);
        // The closing quote belongs to the search text; without it the entry vt_api_key_protected
        // would match too.
        EXPECT_EQ(text.find("\"vt_api_key\""), std::string::npos);
        // Kept for the next window.
        write_text(test_home() / "kept-settings.json", text);
    }
    SettingsFixture next(read_text(test_home() / "kept-settings.json"));
    EXPECT_EQ(next.workspace().vt_api_key(), " typed key ü ");
    EXPECT_TRUE(next.workspace().include_vt_key());
}

TEST(WorkspaceSettings, LoadReadsEachKeyByItsRules) {
    struct Case {
        const char* name;
        std::string file;
        QString target;  // the target field afterwards
        QString key;     // the key field afterwards
        bool include;
    };
    // The target folder of a new window, expected wherever the file has no usable target_folder.
    const QString home_target = QDir::toNativeSeparators(path_to_qstring(test_home()));
    // save_vt_key is judged by its truth value whatever its JSON kind: zero, null, an empty text
    // and an empty list are false, the other values here are true. So "no" ticks the box and the
    // key field takes "old", while 0 leaves key-from-env in place. A ticked box with no stored key
    // empties the field, the environment's key included.
    const Case cases[] = {
        {"texts replace the fields", R"({"target_folder": "/t", "drive": "Q:"})", "/t", "key-from-env",
         false},
        {"null empties a field", R"({"target_folder": null})", "", "key-from-env", false},
        {"another kind leaves it", R"({"target_folder": 12})", home_target, "key-from-env", false},
        {"unticked keeps the environment's key", R"({"save_vt_key": false, "vt_api_key": "old"})",
         home_target, "key-from-env", false},
        {"a text is true", R"({"save_vt_key": "no", "vt_api_key": "old"})", home_target, "old", true},
        {"a list is true", R"({"save_vt_key": [0], "vt_api_key": "old"})", home_target, "old", true},
        {"an object is true", R"({"save_vt_key": {"a": 0}, "vt_api_key": "old"})", home_target, "old", true},
        {"a number is true", R"({"save_vt_key": 2.5, "vt_api_key": "old"})", home_target, "old", true},
        {"zero is false", R"({"save_vt_key": 0, "vt_api_key": "old"})", home_target, "key-from-env", false},
        {"an empty text is false", R"({"save_vt_key": "", "vt_api_key": "old"})", home_target, "key-from-env",
         false},
        {"an empty list is false", R"({"save_vt_key": [], "vt_api_key": "old"})", home_target, "key-from-env",
         false},
        {"null is false", R"({"save_vt_key": null, "vt_api_key": "old"})", home_target, "key-from-env",
         false},
        {"ticked without a key empties it", R"({"save_vt_key": true})", home_target, "", true},
    };
    for (const Case& c : cases) {
        // A new window for each row, so no field carries a value over from the row before.
        SettingsFixture f(c.file);
        EXPECT_EQ(f.workspace().target_folder(), c.target) << c.name;
        EXPECT_EQ(f.workspace().vt_api_key(), c.key) << c.name;
        EXPECT_EQ(f.workspace().include_vt_key(), c.include) << c.name;
        EXPECT_TRUE(f.t->prompts->texts(Kind::Warning).isEmpty()) << c.name;
        EXPECT_TRUE(f.t->console().contains("[+] Workspace loaded from: ")) << c.name;
        EXPECT_EQ(f.t->window->frame().status_label->text(), "Workspace loaded") << c.name;
    }
}

// The pages' keys reach them through the window's load, and no file at all gives their start values.
TEST(WorkspaceSettings, PagesReadTheirOwnKeys) {
    // The values are untidy on purpose of the check: the hosts are trimmed, the empty one and the
    // repeat dropped and the rest sorted, so four entries become a and b. The threshold 3.7 is cut
    // to 3, not rounded to 4, and the text "yes" counts as true.
    SettingsFixture f(
        std::string(R"({"live_network_auto_start": "yes", "live_network_allowlist": [" b ", "a", "", "a"],
        "live_network_auto_block_enabled": 1, "live_network_auto_block_threshold": 3.7})"));
    auto* live = f.t->window->find_page<network::LiveNetworkPage>(QStringLiteral("live_network"));
    EXPECT_EQ(live->live_network_allowlist(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(live->live_network_auto_block_threshold(), 3);
    EXPECT_TRUE(live->live_network_auto_start());
    // Deletes the file while the window lives. The load that follows must put the pages back to
    // their start values rather than keep what the earlier file had set.
    SettingsFixture::clean();
    f.settings().load_settings(false);
    EXPECT_TRUE(live->live_network_allowlist().empty());
    EXPECT_EQ(live->live_network_auto_block_threshold(), 2);
    EXPECT_FALSE(live->live_network_auto_start());
}

TEST(WorkspaceSettings, WatchFoldersKeepToDownloads) {
    const fs::path downloads = test_home() / "Downloads";
    fs::create_directories(downloads / "inner");
    // Builds a window for the given file and returns a copy of its watch folders; the window is
    // gone when the lambda returns, so a reference into it would dangle.
    const auto roots_after = [&](const std::string& file) {
        SettingsFixture f(file);
        return f.t->window->find_page<security::SecurityCenterPage>(QStringLiteral("security"))
            ->live_protection()
            .live_monitor_roots();
    };
    const std::vector<fs::path> defaults = roots_after("{}");
    ASSERT_FALSE(defaults.empty());
    // /etc lies outside Downloads, and ~/DownloadsX merely shares the first letters of its name,
    // so a comparison of plain text prefixes would wrongly let it in. With no entry left the
    // defaults are used.
    EXPECT_EQ(roots_after(R"({"live_monitor_roots": ["/etc", "~/DownloadsX"]})"), defaults);
    // The ~ is expanded to the home folder and the repeated folder is kept once.
    EXPECT_EQ(roots_after(R"({"live_monitor_roots": ["~/Downloads/inner", "~/Downloads/inner"]})"),
              std::vector<fs::path>{downloads / "inner"});
    // A text is no list: the folders stay as they were (the defaults of a new window).
    EXPECT_EQ(roots_after(R"({"live_monitor_roots": "~/Downloads/inner"})"), defaults);
}

// Long lists load within their limits at once (each repeat is found in a set, not by a search of all that
// came before), the rest is left out with one console line, and the file stays as it is until a save.
TEST(WorkspaceSettings, LongListsLoadUpToTheirLimitsWithOneWarning) {
    const fs::path downloads = test_home() / "Downloads";
    struct Case {
        const char* name;
        std::size_t roots;  // distinct watch folders below Downloads
        std::size_t hosts;  // trusted hosts: distinct addresses, or `letters` of one letter in turn
        // Single letters keep the row of a million hosts below the file's size limit: each takes 4
        // bytes with quotes and comma, about 4,000,000 in all, where addresses would need at least
        // 11 bytes each.
        bool letters;
        std::size_t kept_roots;
        std::size_t kept_hosts;
        QString warning;  // the one warning line, or empty for none
    };
    // The limits count the entries read, not the distinct ones kept. In the last row the first
    // 10000 entries are the alphabet over and over, so 26 hosts remain, yet 990000 entries are
    // reported as left out. Some rows give just the start of the warning, which is why it is
    // compared as a prefix.
    const Case cases[] = {
        {"at both limits", 1000, 10000, false, 1000, 10000, {}},
        {"10,000 watch folders", 10000, 0, false, 1000, 0,
         "[!] The settings file lists 10000 watch folders; live protection reads the first 1000 and left out "
         "9000. The file stays as it is until the workspace is saved."},
        {"100,000 watch folders", 100000, 0, false, 1000, 0,
         "[!] The settings file lists 100000 watch folders; live protection reads the first 1000 and left "
         "out "
         "99000."},
        {"100,000 trusted hosts", 0, 100000, false, 0, 10000,
         "[!] The settings file lists 100000 trusted hosts; the live network monitor reads the first 10000 "
         "and left out 90000. The file stays as it is until the workspace is saved."},
        {"1,000,000 trusted hosts", 0, 1000000, true, 0, 26,
         "[!] The settings file lists 1000000 trusted hosts; the live network monitor reads the first 10000 "
         "and left out 990000."},
    };
    for (const Case& c : cases) {
        const std::string text =
            "{\"live_monitor_roots\":" +
            json_list(c.roots, [](std::size_t i) { return "~/Downloads/f" + std::to_string(i); }) +
            ",\"live_network_allowlist\":" +
            json_list(c.hosts,
                      [&](std::size_t i) {
                          return c.letters
                                     ? std::string(1, static_cast<char>('a' + i % 26))
                                     : "10." + std::to_string(i >> 16) + "." +
                                           std::to_string((i >> 8) & 255) + "." + std::to_string(i & 255);
                      }) +
            "}";
        // A larger text would be refused for its size before the limits on the lists came into
        // play, and the row would test something else.
        ASSERT_LE(text.size(), SETTINGS_FILE_MAX_BYTES) << c.name;
        SettingsFixture f(text);
        EXPECT_TRUE(f.t->console().contains("[+] Workspace loaded from: ")) << c.name;
        const auto& roots = f.t->window->find_page<security::SecurityCenterPage>(QStringLiteral("security"))
                                ->live_protection()
                                .live_monitor_roots();
        auto* live = f.t->window->find_page<network::LiveNetworkPage>(QStringLiteral("live_network"));
        // In the rows without folders kept_roots is not compared, so they say nothing about which
        // folders are watched then.
        if (c.roots > 0) {
            ASSERT_EQ(roots.size(), c.kept_roots) << c.name;
            EXPECT_EQ(roots.front(), downloads / "f0") << c.name;
            // The watch folders stay in the file's order, so the limit cuts off the end: with 1000
            // kept the last is f999. The trusted hosts below are sorted instead.
            EXPECT_EQ(roots.back(), downloads / ("f" + std::to_string(c.kept_roots - 1))) << c.name;
        }
        ASSERT_EQ(live->live_network_allowlist().size(), c.kept_hosts) << c.name;
        EXPECT_TRUE(
            std::is_sorted(live->live_network_allowlist().begin(), live->live_network_allowlist().end()))
            << c.name;
        const QStringList lines = f.t->console().split(QLatin1Char('\n'));
        const QStringList warnings = lines.filter(QStringLiteral("[!] The settings file lists"));
        if (c.warning.isEmpty()) {
            EXPECT_TRUE(warnings.isEmpty()) << c.name << warnings.join('\n').toStdString();
        } else {
            ASSERT_EQ(warnings.size(), 1) << c.name;
            EXPECT_TRUE(warnings[0].startsWith(c.warning)) << c.name << warnings[0].toStdString();
        }
        EXPECT_TRUE(f.t->prompts->texts(Kind::Warning).isEmpty()) << c.name;
        EXPECT_EQ(f.saved(), text) << c.name << ": the load writes nothing";
        // A save stores what was read.
        ASSERT_TRUE(f.settings().save_settings(true)) << c.name;
        // The argument is read before the new fixture's constructor deletes the file, so the
        // second window gets exactly what the first one saved. The lists are within their limits
        // now, hence no warning.
        SettingsFixture reread(f.saved());
        EXPECT_EQ(reread.t->console().split(QLatin1Char('\n')).filter("[!] The settings file lists").size(),
                  0)
            << c.name;
    }
}

// Fills the list to its limit through the file, then takes the way a user would to add one more
// folder.
TEST(WorkspaceSettings, AFolderOrHostBeyondTheLimitIsNotAdded) {
    const fs::path downloads = test_home() / "Downloads";
    // The folder exists and lies below Downloads, so the limit is the one reason left for turning
    // it down.
    fs::create_directories(downloads / "one more");
    SettingsFixture f(
        "{\"live_monitor_roots\":" +
        json_list(1000, [&](std::size_t i) { return json_escaped(downloads / ("f" + std::to_string(i))); }) +
        "}");
    auto& live =
        f.t->window->find_page<security::SecurityCenterPage>(QStringLiteral("security"))->live_protection();
    // The answer must be queued before the call, which asks for a folder and takes it from here.
    f.t->prompts->path_answers.push_back(path_to_qstring(downloads / "one more"));
    live.add_live_monitor_folder();
    EXPECT_EQ(f.t->prompts->texts(Kind::Information),
              QStringList{"Live protection watches at most 1000 folders; remove one before adding another."});
    EXPECT_EQ(live.live_monitor_roots().size(), 1000u);
}

// Settings files longer than the limit are refused unread, kept aside as damaged files are, never written
// over; one just at the limit loads.
TEST(WorkspaceSettings, ASettingsFileOverTheSizeLimitIsRefusedUnreadAndKeptAside) {
    struct Case {
        const char* name;
        std::string bytes;
        bool loads;
    };
    // 27 bytes of valid JSON. Blanks after the object are allowed, so the padded rows differ in
    // size alone: 4194277 blanks reach the limit of 4194304 bytes and load, one more is refused.
    const std::string object = R"({"target_folder": "/sized"})";
    const Case cases[] = {
        {"5 MiB of [", std::string(5u << 20, '['), false},
        {"one byte over", object + std::string(SETTINGS_FILE_MAX_BYTES + 1 - object.size(), ' '), false},
        {"at the limit", object + std::string(SETTINGS_FILE_MAX_BYTES - object.size(), ' '), true},
    };
    for (const Case& c : cases) {
        // The window is built without a file and the large one is written afterwards, so the
        // memory measured below is that of the load and not of building the window.
        SettingsFixture f;
        write_text(SETTINGS_FILE(), c.bytes);
        // The peak is reset first, then the present size is read as the base, and nothing but the
        // load runs before the peak is read. Another order would count memory that the load did
        // not use.
        const bool measured = reset_peak_memory();
        const long before = memory_kib("VmRSS:");
        f.settings().load_settings(false);
        const long peak = memory_kib("VmHWM:");
        if (c.loads) {
            EXPECT_EQ(f.workspace().target_folder(), "/sized") << c.name;
            EXPECT_TRUE(f.damaged().empty()) << c.name;
            // The file at the limit is read in full, so neither the memory bound nor the checks of
            // the kept copy apply to it.
            continue;
        }
        const QStringList warnings = f.t->prompts->texts(Kind::Warning);
        ASSERT_EQ(warnings.size(), 1) << c.name;
        const std::vector<fs::path> kept = f.damaged();
        ASSERT_EQ(kept.size(), 1u) << c.name;
        EXPECT_EQ(warnings[0],
                  QStringLiteral("Could not load settings: the file is %1 bytes long; a settings "
                                 "file may hold at most 4194304 bytes (4 MiB)\n\nThe damaged file "
                                 "was kept as %2.")
                      .arg(c.bytes.size())
                      .arg(path_to_qstring(kept[0].filename())))
            << c.name;
        // The refused file was moved, not copied: its old path is free and the copy has its full
        // size.
        EXPECT_FALSE(fs::exists(SETTINGS_FILE())) << c.name;
        EXPECT_EQ(fs::file_size(kept[0]), c.bytes.size()) << c.name;
        EXPECT_EQ(f.workspace().target_folder(), QDir::toNativeSeparators(path_to_qstring(test_home())))
            << c.name;
        // Not read, let alone parsed: the load's peak stays within a few MiB of what the process held.
        if (measured) {
            // The counts are in KiB, so the bound is 4 MiB. Each refused file is larger than that,
            // so holding its bytes in memory would be expected to push the peak past it.
            EXPECT_LT(peak - before, 4 * 1024) << c.name << ": peak " << peak << " KiB from " << before;
        }
        // A save puts a new file in its place and leaves the kept one alone.
        write_text(SETTINGS_FILE(), c.bytes);
        // The save finds another oversized file in its way and moves it aside as well before it
        // writes, which makes two kept copies. The first must not be replaced even if both are
        // named within the same second.
        ASSERT_TRUE(f.settings().save_settings(true)) << c.name;
        EXPECT_EQ(f.damaged().size(), 2u) << c.name;
        EXPECT_EQ(fs::file_size(kept[0]), c.bytes.size()) << c.name;
    }
}

// JSON sets no range on numbers: one too small for a double reads as 0, one too large as the largest
// double of its sign, in a checked field and in a key the window does not know alike.
TEST(WorkspaceSettings, EveryNumberJsonAllowsIsRead) {
    struct Case {
        const char* number;
        bool include;  // save_vt_key holding the number
        int threshold;
    };
    // 1e-400 reads as 0, so the box is not ticked, but 2.5e-320 still fits a double as a tiny
    // value above 0 and ticks it. For the threshold both are cut to 0, and like the huge values
    // they end as 2; the spellings of three all give 3.
    const Case cases[] = {
        {"1e-400", false, 2},  {"-1e-400", false, 2}, {"1e400", true, 2}, {"-1e400", true, 2},
        {"2.5e-320", true, 2}, {"3.0", true, 3},      {"3E0", true, 3},   {"0.3e1", true, 3},
    };
    for (const Case& c : cases) {
        const std::string number = c.number;
        // Each number is tried in two files: in the known keys alone, and also inside an unknown
        // key, in a list and in an object within it. A number there must not make the whole file
        // count as damaged.
        for (const std::string& text : {R"({"target_folder": "/n", "save_vt_key": )" + number +
                                            R"(, "live_network_auto_block_threshold": )" + number + "}",
                                        R"({"target_folder": "/n", "save_vt_key": )" + number +
                                            R"(, "unknown": [)" + number + R"(, {"deep": )" + number +
                                            R"(}], "live_network_auto_block_threshold": )" + number + "}"}) {
            SettingsFixture f(text);
            EXPECT_TRUE(f.t->prompts->texts(Kind::Warning).isEmpty()) << text;
            EXPECT_TRUE(f.damaged().empty()) << text;
            EXPECT_EQ(f.workspace().target_folder(), "/n") << text;
            EXPECT_EQ(f.workspace().include_vt_key(), c.include) << text;
            auto* live = f.t->window->find_page<network::LiveNetworkPage>(QStringLiteral("live_network"));
            EXPECT_EQ(live->live_network_auto_block_threshold(), c.threshold) << text;
            EXPECT_EQ(f.saved(), text) << text;
        }
    }

    // The plain key's rewrite keeps such a key of its own as a number JSON can hold.
    SettingsFixture f(
        std::string(R"({"save_vt_key": true, "vt_api_key": "k", "big": -1e400, "small": 1e-400})"));
    EXPECT_EQ(f.workspace().vt_api_key(), "k");
    // The rewrite goes through doubles, so -1e400 comes out as the lowest double and 1e-400 as
    // 0.0. The comma after the last of them shows that a further entry follows, the protected key.
    EXPECT_NE(f.saved().find("\"big\": -1.7976931348623157e+308,\n  \"small\": 0.0,\n"), std::string::npos)
        << f.saved();
    EXPECT_TRUE(
        f.t->console().contains("[i] The saved VirusTotal key is now stored protected for this user."));
}

TEST(SettingsText, NumbersBeyondADoubleBecomeTheLargestOfTheirSign) {
    // Works on the text, before any parsing. The value decides, not the exponent:
    // 0.00000000001e319 is 1e308 and stays, with e320 it is 1e309 and is replaced. Tiny numbers
    // and 0e99999 keep their spelling. Digits inside strings are left alone, also after an escaped
    // quote. Malformed text may have a part replaced, as in 01e400, but it stays malformed, so the
    // parser still refuses it.
    const struct {
        const char* text;
        const char* kept;
    } cases[] = {
        {"[1e400, -1e400, 1E+309, 1.8e308]",
         "[1.7976931348623157e308, -1.7976931348623157e308, 1.7976931348623157e308, 1.7976931348623157e308]"},
        {"[1e-400, -1e-400, 0.0001e-320, 1.7976931348623157e308, 0e99999, 12]",
         "[1e-400, -1e-400, 0.0001e-320, 1.7976931348623157e308, 0e99999, 12]"},
        {"[0.00000000001e319]", "[0.00000000001e319]"},
        {"[0.00000000001e320]", "[1.7976931348623157e308]"},
        {R"({"1e400": "1e400 \" 1e400", "k": 1e400})",
         R"({"1e400": "1e400 \" 1e400", "k": 1.7976931348623157e308})"},
        {"[1e400", "[1.7976931348623157e308"},
        {"[01e400, -x, 1e, 1.e400]", "[01.7976931348623157e308, -x, 1e, 1.e400]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json_numbers_in_range(c.text), c.kept) << c.text;
    }
}

// The load takes any text for the drive; the check comes at the point of use. chkdsk would take a
// text like /F as a switch, so the scan must answer with a message and start no task.
TEST(WorkspaceSettings, AnyDriveTextLoadsButChkdskRefusesANonDrive) {
    SettingsFixture f(std::string(R"({"drive": "/F"})"));
    auto* setup = f.t->window->find_page<maintenance::ScanSetupPage>(QStringLiteral("scan_setup"));
    EXPECT_EQ(test::scan_setup_widgets(setup).drive_edit->currentText(), "/F");
    EXPECT_EQ(f.workspace().drive(), "/F");
    test::scan_setup_widgets(setup).btn_disk_scan->click();
    ASSERT_EQ(f.t->prompts->texts(Kind::Information).size(), 1);
    EXPECT_FALSE(f.t->window->is_task_running());
}

TEST(WorkspaceSettings, AnOlderPlainKeyIsRewrittenProtectedAtOnce) {
    // No save is called in this test: the load made while the window is built must itself replace
    // the plain key in the file.
    SettingsFixture f(std::string(
        R"({"target_folder": "/kept", "save_vt_key": true, "vt_api_key": "plain-key", "drive": "C:"})"));
    EXPECT_EQ(f.workspace().vt_api_key(), "plain-key");
    const std::string text = f.saved();
    EXPECT_EQ(text.find("plain-key"), std::string::npos) << text;
    EXPECT_EQ(text.find("\"vt_api_key\""), std::string::npos) << text;
    // Only the start is compared, because the protected text that follows is not known beforehand.
    // The other entries keep their order and values, vt_api_key is gone and the protected entry
    // comes last.
    EXPECT_EQ(
        text.rfind("{\n  \"target_folder\": \"/kept\",\n  \"save_vt_key\": true,\n  \"drive\": \"C:\",\n"
                   "  \"vt_api_key_protected\": \"",
                   0),
        0u)
        << text;
    // The rewritten file loads the same key.
    SettingsFixture again(text);
    EXPECT_EQ(again.workspace().vt_api_key(), "plain-key");

    // Unticked, the plain key is only removed.
    SettingsFixture unticked(std::string(R"({"save_vt_key": false, "vt_api_key": "plain-key"})"));
    // The rewrite touches the key's entries alone. A save would have written the full set of
    // settings, so this exact text also shows that none took place.
    EXPECT_EQ(unticked.saved(), "{\n  \"save_vt_key\": false\n}");
}

// The console says the key is stored protected only when the file, read again, holds a protected key
// that gives back the key in the field.
TEST(WorkspaceSettings, ThePlainKeysRewriteSaysWhatTheFileHolds) {
    const QString stored =
        QStringLiteral("[i] The saved VirusTotal key is now stored protected for this user.");
    const QString not_text =
        QStringLiteral("[!] The saved VirusTotal key was not text and was removed from the saved workspace.");
    const QString removed =
        QStringLiteral("[i] The plain VirusTotal key was removed from the saved workspace.");
    struct Case {
        std::string entries;  // after "save_vt_key"
        QString said;
        bool protected_text;  // the file holds a protected text afterwards
    };
    // A plain key that is not text has nothing to protect and is dropped. If the file already has
    // a protected entry it is left as it is, even one that is a number or cannot be read, and the
    // message then says removed and not stored. In the last row that entry is still a text, so
    // protected_text is true although the key was not stored.
    const Case cases[] = {
        {R"("vt_api_key": "plain")", stored, true},
        {R"("vt_api_key": 5)", not_text, false},
        {R"("vt_api_key": true)", not_text, false},
        {R"("vt_api_key": null)", not_text, false},
        {R"("vt_api_key": {})", not_text, false},
        {R"("vt_api_key": [])", not_text, false},
        {R"("vt_api_key": 5, "vt_api_key_protected": 5)", not_text, false},
        {R"("vt_api_key": "plain", "vt_api_key_protected": 5)", removed, false},
        {R"("vt_api_key": "plain", "vt_api_key_protected": "AAAAforeignAAAA=")", removed, true},
    };
    for (const Case& c : cases) {
        const std::string text = R"({"save_vt_key": true, )" + c.entries + "}";
        SettingsFixture f(text);
        const QString console = f.t->console();
        EXPECT_TRUE(console.contains(c.said)) << text << "\n" << console.toStdString();
        // Checked in both directions: the message about a protected key must appear in the row
        // that expects it and be absent in the others.
        EXPECT_EQ(console.contains(stored), c.said == stored) << text << "\n" << console.toStdString();
        // Reads the file from disk again, so the message is held against what was written and not
        // against the window's fields.
        const SettingsFileRead written = read_settings_file(SETTINGS_FILE());
        ASSERT_EQ(written.state, SettingsFileRead::State::Loaded) << text;
        EXPECT_FALSE(written.settings.contains("vt_api_key")) << text;
        EXPECT_EQ(written.settings.value("vt_api_key_protected").isString(), c.protected_text) << text;
    }
}

TEST(WorkspaceSettings, WithoutProtectionTheOlderFileAndThePreviousSaveStay) {
    // Declared before the fixture because the window gets a pointer to it; it has to outlive the
    // window.
    RefusingProtection refusing;
    const std::string legacy = R"({"save_vt_key": true, "vt_api_key": "plain-key"})";
    SettingsFixture f(legacy, &refusing);
    // The plain key cannot be protected: the file stays and the console says the key is still in the clear.
    EXPECT_EQ(f.saved(), legacy);
    EXPECT_TRUE(
        f.t->console().contains("[!] The saved workspace still holds the VirusTotal key in plain text"));
    // A save that cannot protect the key fails whole: the previous file is left as it was.
    f.t->prompts->clear();
    // The box is ticked by the file, so this save must protect the key and cannot. It has to
    // return false without leaving out the key or writing it plain, either of which would change
    // the file compared below.
    EXPECT_FALSE(f.settings().save_settings(false));
    const QStringList critical = f.t->prompts->texts(Kind::Critical);
    ASSERT_EQ(critical.size(), 1);
    EXPECT_TRUE(critical[0].startsWith("Could not save workspace settings:\n\n"))
        << critical[0].toStdString();
    EXPECT_EQ(f.saved(), legacy);
    EXPECT_FALSE(f.t->console().contains("[+] Workspace saved to:"));
}

TEST(WorkspaceSettings, AStoredKeyThisUserCannotReadIsKeptUntilReplaced) {
    // Stands for a value protected for someone else: it is a text, but it cannot be turned back
    // into a key here.
    const std::string foreign = R"({"save_vt_key": true, "vt_api_key_protected": "AAAAforeignAAAA="})";
    SettingsFixture f(foreign);
    // Empty and not key-from-env: the box is ticked, so the environment's key does not fill in for
    // the one that cannot be read.
    EXPECT_EQ(f.workspace().vt_api_key(), "");
    EXPECT_TRUE(f.t->console().contains("[!] The saved VirusTotal key cannot be read for this user."));
    // Saves, silent ones too, write the stored value back unchanged.
    ASSERT_TRUE(f.settings().save_settings(true));
    EXPECT_NE(f.saved().find("\"vt_api_key_protected\": \"AAAAforeignAAAA=\""), std::string::npos);
    // Asked again with the window up, the warning is a box.
    f.settings().load_settings(false);
    // Exactly one, so the load during the window's start left its warning to the console and
    // showed no box.
    EXPECT_EQ(f.t->prompts->texts(Kind::Warning).size(), 1);
    // A typed key replaces it.
    f.workspace().set_vt_api_key(QStringLiteral("new key"));
    ASSERT_TRUE(f.settings().save_settings(true));
    EXPECT_EQ(f.saved().find("AAAAforeignAAAA="), std::string::npos);
    SettingsFixture reread(f.saved());
    EXPECT_EQ(reread.workspace().vt_api_key(), "new key");
}

TEST(WorkspaceSettings, ADamagedFileIsKeptAsideAndNeverWrittenOver) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Each row fails for its own reason: a cut-off object, bytes that cannot occur in UTF-8, valid
    // JSON whose top level is a list, no content, and a nesting of 1025 levels counting the outer
    // object.
    const Case cases[] = {
        {"not JSON", "{\"target_folder\": \"/x\","},
        {"not UTF-8", "{\"target_folder\": \"/x\xff\xfe\"}"},
        {"not an object", "[\"/x\"]"},
        {"empty", ""},
        {"nested too deep", "{\"a\": " + std::string(1024, '[') + std::string(1024, ']') + "}"},
    };
    for (const Case& c : cases) {
        SettingsFixture f(c.bytes);
        EXPECT_EQ(f.workspace().target_folder(), QDir::toNativeSeparators(path_to_qstring(test_home())))
            << c.name;
        EXPECT_FALSE(fs::exists(SETTINGS_FILE())) << c.name;
        const std::vector<fs::path> kept = f.damaged();
        ASSERT_EQ(kept.size(), 1u) << c.name;
        EXPECT_EQ(read_text(kept[0]), c.bytes) << c.name;
        const QStringList warnings = f.t->prompts->texts(Kind::Warning);
        ASSERT_EQ(warnings.size(), 1) << c.name;
        // The beginning and the end are checked apart because the reason between them differs from
        // row to row.
        EXPECT_TRUE(warnings[0].startsWith("Could not load settings: ")) << c.name;
        EXPECT_TRUE(warnings[0].endsWith("\n\nThe damaged file was kept as " +
                                         path_to_qstring(kept[0].filename()) + "."))
            << c.name << warnings[0].toStdString();
        EXPECT_TRUE(f.t->console().contains("The damaged file was kept as")) << c.name;
        ASSERT_TRUE(f.settings().save_settings(true)) << c.name;
        // The save creates a new settings file; the damaged one must still have its original
        // bytes, so that its content can be recovered by hand.
        EXPECT_EQ(read_text(kept[0]), c.bytes) << c.name;
    }

    // A second damaged file on the same second gets a counter.
    const fs::path first = app::damaged_settings_path(SETTINGS_FILE(), "20270101-000000");
    // damaged_settings_path picks a free name and creates nothing, so the file must be put there
    // for the second call to find the name taken and add -2.
    write_text(first, "x");
    EXPECT_EQ(app::damaged_settings_path(SETTINGS_FILE(), "20270101-000000").filename().string(),
              "tarvenix_settings.json.damaged-20270101-000000-2");
    fs::remove(first);
}

TEST(WorkspaceSettings, ASettingsPathThatIsNoFileIsNeitherLoadedNorReplaced) {
    SettingsFixture f;
    // A folder takes the settings file's place. Unlike a damaged file it is not moved aside: the
    // load warns, the save fails with an error box, and the folder is still there after both.
    fs::create_directories(SETTINGS_FILE());
    f.settings().load_settings(false);
    EXPECT_EQ(f.t->prompts->texts(Kind::Warning).size(), 1);
    EXPECT_TRUE(f.damaged().empty());
    EXPECT_FALSE(f.settings().save_settings(false));
    EXPECT_EQ(f.t->prompts->texts(Kind::Critical).size(), 1);
    EXPECT_TRUE(fs::is_directory(SETTINGS_FILE()));
    fs::remove(SETTINGS_FILE());
}

TEST(WorkspaceSettings, ReloadWithoutAFileOnlySaysSo) {
    SettingsFixture f;
    // Ticked by hand so that the reload has something to undo: with no file the fields go back to
    // their start values, and the status line, not a box, says why.
    f.workspace().set_include_vt_key(true);
    f.t->window->page_action(QStringLiteral("load_settings"))->trigger();
    EXPECT_TRUE(f.t->prompts->shown.empty());
    EXPECT_FALSE(f.workspace().include_vt_key());
    EXPECT_EQ(f.t->window->frame().status_label->text(), "Workspace settings");
    EXPECT_EQ(f.t->window->frame().detail_label->text(), "No saved settings file found yet");
    EXPECT_FALSE(f.t->console().contains("Workspace loaded"));
}

TEST(WorkspaceSettings, AnInterruptedSavesTemporaryGoesAtTheNextLoad) {
    SettingsFixture f;
    fs::create_directories(SETTINGS_FILE().parent_path());
    const fs::path leftover = SETTINGS_FILE().parent_path() / "tarvenix_settings.json.tmp-k1ll3d";
    const fs::path fresh = SETTINGS_FILE().parent_path() / "tarvenix_settings.json.tmp-n0w0n3";
    // Half an object, as a save cut short would leave it. It must be deleted and not be taken for
    // settings.
    write_bytes(leftover, "{\"target_folder\": \"half a save");
    write_bytes(fresh, "{");
    // The times are set after the writes, as writing would set them to now. The age against the
    // start of this process decides: 48 hours back is surely before it and an hour ahead surely
    // after it, however long the tests have been running.
    fs::last_write_time(leftover, fs::file_time_type::clock::now() - std::chrono::hours(48));
    fs::last_write_time(fresh, fs::file_time_type::clock::now() + std::chrono::hours(1));
    f.t->window->page_action(QStringLiteral("load_settings"))->trigger();
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_TRUE(fs::exists(fresh)) << "written after this process started: maybe another's save";
    EXPECT_TRUE(f.t->console().contains("[i] Removed the temporary of an interrupted settings save: " +
                                        path_to_qstring(leftover)));
}

TEST(WorkspaceSettings, ResetPutsTheFormBackAndWritesNothing) {
    SettingsFixture f(
        std::string(R"({"target_folder": "/elsewhere", "save_vt_key": true, "vt_api_key": "k"})"));
    // Taken after the window has loaded, so it already has the key in its protected form and not
    // the text passed above.
    const std::string before = f.saved();
    auto* security = f.t->window->find_page<security::SecurityCenterPage>(QStringLiteral("security"));
    // Picks a target on the security page first, so that the reset has something to clear there
    // beyond the workspace's own fields.
    f.t->prompts->path_answers.push_back(path_to_qstring(test_home()));
    security->pick_vt_folder();
    ASSERT_TRUE(security->vt_selected_target().has_value());

    // Answering no must leave the form alone; the same call with yes follows, so the question is
    // asked twice.
    f.t->prompts->yes_no_answers.push_back(false);
    f.settings().reset_workspace_defaults();
    EXPECT_EQ(f.workspace().target_folder(), "/elsewhere");

    f.t->prompts->yes_no_answers.push_back(true);
    f.settings().reset_workspace_defaults();
    EXPECT_EQ(
        f.t->prompts->texts(Kind::Question).last(),
        "Reset the workspace fields to the default Tarvenix values?\n\nThis will update the current form "
        "fields but will not delete any files.");
    EXPECT_EQ(f.workspace().target_folder(), QDir::toNativeSeparators(path_to_qstring(test_home())));
    EXPECT_EQ(path_from_qstring(f.workspace().report_file()), USER_DATA_DIR() / "tarvex_report.txt");
    EXPECT_EQ(path_from_qstring(f.workspace().backup_folder()), USER_DATA_DIR() / "tarvex_backups");
    EXPECT_FALSE(f.workspace().include_vt_key());
    // The box is cleared but the key stays in its field; a reset does not throw away what the user
    // entered.
    EXPECT_EQ(f.workspace().vt_api_key(), "k");
    EXPECT_FALSE(security->vt_selected_target().has_value());
    EXPECT_TRUE(test::security_center_widgets(security->widget()).vt_file_edit->text().isEmpty());
    EXPECT_EQ(f.t->window->frame().status_label->text(), "Workspace reset");
    EXPECT_TRUE(f.t->console().contains("[i] Workspace fields reset to default values."));
    // The reset changes the form alone. Until a save the file keeps the old values, and a load
    // would bring them back.
    EXPECT_EQ(f.saved(), before);
}

// The calls build on each other: `opened` collects every path in turn, so each step looks at the
// last one.
TEST(WorkspaceSettings, OpenOperations) {
    SettingsFixture f;
    OpenedUrls opened;
    // The settings file is saved first when there is none, then opened.
    f.t->window->page_action(QStringLiteral("open_workspace_settings_file"))->trigger();
    EXPECT_TRUE(fs::exists(SETTINGS_FILE()));
    // The save made on the way is not a silent one, so its dialog is shown.
    EXPECT_EQ(f.t->prompts->shown.back().title, "Workspace Saved");
    ASSERT_EQ(opened.paths.size(), 1);
    EXPECT_EQ(path_from_qstring(opened.paths[0]), SETTINGS_FILE());
    EXPECT_EQ(f.t->window->frame().detail_label->text(), "Configuration file opened: tarvenix_settings.json");

    f.workspace().set_target_folder(path_to_qstring(test_home() / "no such target"));
    f.settings().open_target_folder();
    // The comparison covers the whole list, so this is the one information box of the test so far.
    // A missing target folder is reported and not created, unlike the report's folder below.
    EXPECT_EQ(f.t->prompts->texts(Kind::Information),
              QStringList{"The configured target folder does not exist yet."});
    f.workspace().set_target_folder(QStringLiteral("~"));
    f.settings().open_target_folder();
    EXPECT_EQ(path_from_qstring(opened.paths.last()), test_home());
    EXPECT_EQ(f.t->window->frame().status_label->text(), "Target folder opened");

    const fs::path reports = test_home() / "new reports" / "deep";
    // Removes what an earlier run may have left; otherwise the check that the folder was created
    // would pass without the call doing it.
    fs::remove_all(test_home() / "new reports");
    f.workspace().set_report_file(path_to_qstring(reports / "r.txt"));
    // Opens the folder that holds the report file, not the file, and creates the missing levels
    // first: both "new reports" and "deep" are absent here.
    f.settings().open_report_folder();
    EXPECT_TRUE(fs::is_directory(reports));
    EXPECT_EQ(path_from_qstring(opened.paths.last()), reports);
    EXPECT_EQ(f.t->window->frame().detail_label->text(),
              "Report output folder opened: " + path_to_qstring(reports));

    f.settings().open_workspace_data_folder();
    EXPECT_EQ(path_from_qstring(opened.paths.last()), USER_DATA_DIR());
    EXPECT_EQ(f.t->window->frame().status_label->text(), "Workspace data folder opened");
}

}  // namespace
}  // namespace tarvenix::test
