// The workspace settings file in the real window: what a save writes byte for byte, how a load reads
// every key, the key protected for the user, older and damaged files, the reset and the open operations.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/shell/constants.h"
#include "app/shell/paths.h"
#include "app/workspace_settings.h"
#include "maintenance/ui/scan_setup_page.h"
#include "network/ui/live_network_page.h"
#include "platform/data_protection.h"
#include "security/ui/live_protection.h"
#include "security/ui/security_center_page.h"
#include "support/gui/opened_urls.h"
#include "support/gui/window_under_test.h"
#include "support/temp_dir.h"
#include "support/test_protection.h"

namespace tarvenix::test {
namespace {

namespace fs = std::filesystem;
using namespace tarvenix::shell;
using Kind = ScriptedPrompts::Kind;

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_text(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Each test starts without a settings file or a damaged copy, and with no key in the environment.
struct SettingsFixture {
    explicit SettingsFixture(std::optional<std::string> saved = std::nullopt,
                             platform::DataProtection* protection = nullptr) {
        clean();
        environment.set("VT_API_KEY", "key-from-env");
        if (saved) {
            write_text(SETTINGS_FILE(), *saved);
        }
        app::WindowServices services;
        services.data_protection = protection;
        t = std::make_unique<WindowUnderTest>(false, std::vector<std::string>{"C:", "D:"}, services);
    }
    ~SettingsFixture() { clean(); }
    static void clean() {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(SETTINGS_FILE().parent_path(), error)) {
            if (entry.path().filename().string().rfind("tarvenix_settings.json", 0) == 0) {
                fs::remove(entry.path());
            }
        }
    }
    Workspace& workspace() { return t->window->workspace(); }
    app::WorkspaceSettings& settings() { return t->window->workspace_settings(); }
    std::string saved() const { return read_text(SETTINGS_FILE()); }
    // The damaged copies kept beside the settings file.
    std::vector<fs::path> damaged() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(SETTINGS_FILE().parent_path())) {
            if (entry.path().filename().string().rfind("tarvenix_settings.json.damaged-", 0) == 0) {
                found.push_back(entry.path());
            }
        }
        return found;
    }

    ScopedEnvironment environment;
    std::unique_ptr<WindowUnderTest> t;
};

TEST(WorkspaceSettings, SaveWritesTheExactFormAndSaysWhere) {
    SettingsFixture f;
    f.workspace().set_target_folder(QStringLiteral("  /data/scan ü  "));
    f.workspace().set_report_file(QStringLiteral("~/reports/r.txt"));
    f.workspace().set_backup_folder(QStringLiteral("/backups"));
    f.workspace().set_drive(QStringLiteral("D:"));
    ASSERT_TRUE(f.settings().save_settings(false));
    EXPECT_EQ(
        f.saved(),
        "{\n  \"target_folder\": \"/data/scan \\u00fc\",\n  \"report_file\": \"~/reports/r.txt\",\n"
        "  \"backup_folder\": \"/backups\",\n  \"drive\": \"D:\",\n  \"save_vt_key\": false,\n"
        "  \"live_monitor_auto_start\": false,\n  \"live_monitor_roots\": [\n    \"" +
            test_home().string() + "/Downloads\",\n    \"" + test_home().string() +
            "/Downloads/Telegram Desktop\"\n  ],\n"
            "  \"live_network_auto_start\": false,\n  \"live_network_allowlist\": [],\n"
            "  \"live_network_auto_block_enabled\": false,\n  \"live_network_auto_block_threshold\": 2\n}");
    EXPECT_TRUE(f.t->console().contains("[+] Workspace saved to: " + path_to_qstring(SETTINGS_FILE())));
    EXPECT_EQ(f.t->window->frame().status_label->text(), "Workspace saved");
    EXPECT_EQ(f.t->window->frame().detail_label->text(), "Configuration stored in tarvenix_settings.json");
    ASSERT_EQ(f.t->prompts->texts(Kind::Workspace).size(), 1);
    EXPECT_EQ(f.t->prompts->shown.back().title, "Workspace Saved");

    // A silent save logs and sets the status too, without the dialog.
    f.t->prompts->clear();
    ASSERT_TRUE(f.settings().save_settings(true));
    EXPECT_TRUE(f.t->prompts->shown.empty());
    EXPECT_EQ(fs::status(SETTINGS_FILE()).permissions() & fs::perms::others_read, fs::perms::none);
}

TEST(WorkspaceSettings, TheKeyIsSavedOnlyProtectedAndReadBackByTheSameUser) {
    {
        SettingsFixture f;
        f.workspace().set_vt_api_key(QStringLiteral(" typed key ü "));
        ASSERT_TRUE(f.settings().save_settings(true));
        EXPECT_EQ(f.saved().find("vt_api_key_protected"), std::string::npos) << "the box is not ticked";
        f.workspace().set_include_vt_key(true);
        ASSERT_TRUE(f.settings().save_settings(true));
        const std::string text = f.saved();
        EXPECT_NE(text.find("\"vt_api_key_protected\": \""), std::string::npos) << text;
        EXPECT_EQ(text.find("typed key"), std::string::npos);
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
    const QString home_target = QDir::toNativeSeparators(QDir::homePath());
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
    SettingsFixture f(
        std::string(R"({"live_network_auto_start": "yes", "live_network_allowlist": [" b ", "a", "", "a"],
        "live_network_auto_block_enabled": 1, "live_network_auto_block_threshold": 3.7})"));
    auto* live = f.t->window->find_page<network::LiveNetworkPage>(QStringLiteral("live_network"));
    EXPECT_EQ(live->live_network_allowlist(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(live->live_network_auto_block_threshold(), 3);
    EXPECT_TRUE(live->widgets().auto_start_check->isChecked());
    SettingsFixture::clean();
    f.settings().load_settings(false);
    EXPECT_TRUE(live->live_network_allowlist().empty());
    EXPECT_EQ(live->live_network_auto_block_threshold(), 2);
    EXPECT_FALSE(live->widgets().auto_start_check->isChecked());
}

TEST(WorkspaceSettings, WatchFoldersKeepToDownloads) {
    const fs::path downloads = test_home() / "Downloads";
    fs::create_directories(downloads / "inner");
    const auto roots_after = [&](const std::string& file) {
        SettingsFixture f(file);
        return f.t->window->find_page<security::SecurityCenterPage>(QStringLiteral("security"))
            ->live_protection()
            .live_monitor_roots();
    };
    const std::vector<fs::path> defaults = roots_after("{}");
    ASSERT_FALSE(defaults.empty());
    EXPECT_EQ(roots_after(R"({"live_monitor_roots": ["/etc", "~/DownloadsX"]})"), defaults);
    EXPECT_EQ(roots_after(R"({"live_monitor_roots": ["~/Downloads/inner", "~/Downloads/inner"]})"),
              std::vector<fs::path>{downloads / "inner"});
    // A text is no list: the folders stay as they were (the defaults of a new window).
    EXPECT_EQ(roots_after(R"({"live_monitor_roots": "~/Downloads/inner"})"), defaults);
}

TEST(WorkspaceSettings, AnyDriveTextLoadsButChkdskRefusesANonDrive) {
    SettingsFixture f(std::string(R"({"drive": "/F"})"));
    auto* setup = f.t->window->find_page<maintenance::ScanSetupPage>(QStringLiteral("scan_setup"));
    EXPECT_EQ(setup->widgets().drive_edit->currentText(), "/F");
    EXPECT_EQ(f.workspace().drive(), "/F");
    setup->widgets().btn_disk_scan->click();
    ASSERT_EQ(f.t->prompts->texts(Kind::Information).size(), 1);
    EXPECT_FALSE(f.t->window->is_task_running());
}

TEST(WorkspaceSettings, AnOlderPlainKeyIsRewrittenProtectedAtOnce) {
    SettingsFixture f(std::string(
        R"({"target_folder": "/kept", "save_vt_key": true, "vt_api_key": "plain-key", "drive": "C:"})"));
    EXPECT_EQ(f.workspace().vt_api_key(), "plain-key");
    const std::string text = f.saved();
    EXPECT_EQ(text.find("plain-key"), std::string::npos) << text;
    EXPECT_EQ(text.find("\"vt_api_key\""), std::string::npos) << text;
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
    EXPECT_EQ(unticked.saved(), "{\n  \"save_vt_key\": false\n}");
}

TEST(WorkspaceSettings, WithoutProtectionTheOlderFileAndThePreviousSaveStay) {
    RefusingProtection refusing;
    const std::string legacy = R"({"save_vt_key": true, "vt_api_key": "plain-key"})";
    SettingsFixture f(legacy, &refusing);
    // The plain key cannot be protected: the file stays and the console says the key is still in the clear.
    EXPECT_EQ(f.saved(), legacy);
    EXPECT_TRUE(
        f.t->console().contains("[!] The saved workspace still holds the VirusTotal key in plain text"));
    // A save that cannot protect the key fails whole: the previous file is left as it was.
    f.t->prompts->clear();
    EXPECT_FALSE(f.settings().save_settings(false));
    const QStringList critical = f.t->prompts->texts(Kind::Critical);
    ASSERT_EQ(critical.size(), 1);
    EXPECT_TRUE(critical[0].startsWith("Could not save workspace settings:\n\n"))
        << critical[0].toStdString();
    EXPECT_EQ(f.saved(), legacy);
    EXPECT_FALSE(f.t->console().contains("[+] Workspace saved to:"));
}

TEST(WorkspaceSettings, AStoredKeyThisUserCannotReadIsKeptUntilReplaced) {
    const std::string foreign = R"({"save_vt_key": true, "vt_api_key_protected": "AAAAforeignAAAA="})";
    SettingsFixture f(foreign);
    EXPECT_EQ(f.workspace().vt_api_key(), "");
    EXPECT_TRUE(f.t->console().contains("[!] The saved VirusTotal key cannot be read for this user."));
    // Saves, silent ones too, write the stored value back unchanged.
    ASSERT_TRUE(f.settings().save_settings(true));
    EXPECT_NE(f.saved().find("\"vt_api_key_protected\": \"AAAAforeignAAAA=\""), std::string::npos);
    // Asked again with the window up, the warning is a box.
    f.settings().load_settings(false);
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
    const Case cases[] = {
        {"not JSON", "{\"target_folder\": \"/x\","},
        {"not UTF-8", "{\"target_folder\": \"/x\xff\xfe\"}"},
        {"not an object", "[\"/x\"]"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SettingsFixture f(c.bytes);
        EXPECT_EQ(f.workspace().target_folder(), QDir::toNativeSeparators(QDir::homePath())) << c.name;
        EXPECT_FALSE(fs::exists(SETTINGS_FILE())) << c.name;
        const std::vector<fs::path> kept = f.damaged();
        ASSERT_EQ(kept.size(), 1u) << c.name;
        EXPECT_EQ(read_text(kept[0]), c.bytes) << c.name;
        const QStringList warnings = f.t->prompts->texts(Kind::Warning);
        ASSERT_EQ(warnings.size(), 1) << c.name;
        EXPECT_TRUE(warnings[0].startsWith("Could not load settings: ")) << c.name;
        EXPECT_TRUE(warnings[0].endsWith("\n\nThe damaged file was kept as " +
                                         path_to_qstring(kept[0].filename()) + "."))
            << c.name << warnings[0].toStdString();
        EXPECT_TRUE(f.t->console().contains("The damaged file was kept as")) << c.name;
        ASSERT_TRUE(f.settings().save_settings(true)) << c.name;
        EXPECT_EQ(read_text(kept[0]), c.bytes) << c.name;
    }

    // A second damaged file on the same second gets a counter.
    const fs::path first = app::damaged_settings_path(SETTINGS_FILE(), "20270101-000000");
    write_text(first, "x");
    EXPECT_EQ(app::damaged_settings_path(SETTINGS_FILE(), "20270101-000000").filename().string(),
              "tarvenix_settings.json.damaged-20270101-000000-2");
    fs::remove(first);
}

TEST(WorkspaceSettings, ASettingsPathThatIsNoFileIsNeitherLoadedNorReplaced) {
    SettingsFixture f;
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
    f.workspace().set_include_vt_key(true);
    f.t->window->page_action(QStringLiteral("load_settings"))->trigger();
    EXPECT_TRUE(f.t->prompts->shown.empty());
    EXPECT_FALSE(f.workspace().include_vt_key());
    EXPECT_EQ(f.t->window->frame().status_label->text(), "Workspace settings");
    EXPECT_EQ(f.t->window->frame().detail_label->text(), "No saved settings file found yet");
    EXPECT_FALSE(f.t->console().contains("Workspace loaded"));
}

TEST(WorkspaceSettings, ResetPutsTheFormBackAndWritesNothing) {
    SettingsFixture f(
        std::string(R"({"target_folder": "/elsewhere", "save_vt_key": true, "vt_api_key": "k"})"));
    const std::string before = f.saved();
    auto* security = f.t->window->find_page<security::SecurityCenterPage>(QStringLiteral("security"));
    f.t->prompts->path_answers.push_back(path_to_qstring(test_home()));
    security->pick_vt_folder();
    ASSERT_TRUE(security->vt_selected_target().has_value());

    f.t->prompts->yes_no_answers.push_back(false);
    f.settings().reset_workspace_defaults();
    EXPECT_EQ(f.workspace().target_folder(), "/elsewhere");

    f.t->prompts->yes_no_answers.push_back(true);
    f.settings().reset_workspace_defaults();
    EXPECT_EQ(
        f.t->prompts->texts(Kind::Question).last(),
        "Reset the workspace fields to the default Tarvenix values?\n\nThis will update the current form "
        "fields but will not delete any files.");
    EXPECT_EQ(f.workspace().target_folder(), QDir::toNativeSeparators(QDir::homePath()));
    EXPECT_EQ(path_from_qstring(f.workspace().report_file()), USER_DATA_DIR() / "tarvex_report.txt");
    EXPECT_EQ(path_from_qstring(f.workspace().backup_folder()), USER_DATA_DIR() / "tarvex_backups");
    EXPECT_FALSE(f.workspace().include_vt_key());
    EXPECT_EQ(f.workspace().vt_api_key(), "k");
    EXPECT_FALSE(security->vt_selected_target().has_value());
    EXPECT_TRUE(security->widgets().vt_file_edit->text().isEmpty());
    EXPECT_EQ(f.t->window->frame().status_label->text(), "Workspace reset");
    EXPECT_TRUE(f.t->console().contains("[i] Workspace fields reset to default values."));
    EXPECT_EQ(f.saved(), before);
}

TEST(WorkspaceSettings, OpenOperations) {
    SettingsFixture f;
    OpenedUrls opened;
    // The settings file is saved first when there is none, then opened.
    f.t->window->page_action(QStringLiteral("open_workspace_settings_file"))->trigger();
    EXPECT_TRUE(fs::exists(SETTINGS_FILE()));
    EXPECT_EQ(f.t->prompts->shown.back().title, "Workspace Saved");
    EXPECT_EQ(opened.paths, QStringList{path_to_qstring(SETTINGS_FILE())});
    EXPECT_EQ(f.t->window->frame().detail_label->text(), "Configuration file opened: tarvenix_settings.json");

    f.workspace().set_target_folder(path_to_qstring(test_home() / "no such target"));
    f.settings().open_target_folder();
    EXPECT_EQ(f.t->prompts->texts(Kind::Information),
              QStringList{"The configured target folder does not exist yet."});
    f.workspace().set_target_folder(QStringLiteral("~"));
    f.settings().open_target_folder();
    EXPECT_EQ(opened.paths.last(), path_to_qstring(test_home()));
    EXPECT_EQ(f.t->window->frame().status_label->text(), "Target folder opened");

    const fs::path reports = test_home() / "new reports" / "deep";
    fs::remove_all(test_home() / "new reports");
    f.workspace().set_report_file(path_to_qstring(reports / "r.txt"));
    f.settings().open_report_folder();
    EXPECT_TRUE(fs::is_directory(reports));
    EXPECT_EQ(opened.paths.last(), path_to_qstring(reports));
    EXPECT_EQ(f.t->window->frame().detail_label->text(),
              "Report output folder opened: " + path_to_qstring(reports));

    f.settings().open_workspace_data_folder();
    EXPECT_EQ(opened.paths.last(), path_to_qstring(USER_DATA_DIR()));
    EXPECT_EQ(f.t->window->frame().status_label->text(), "Workspace data folder opened");
}

}  // namespace
}  // namespace tarvenix::test
