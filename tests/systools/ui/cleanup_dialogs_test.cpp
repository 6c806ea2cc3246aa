// The privacy cleanup in the real window: each confirmation dialog previews what its run removes, the
// buttons decide, and the run reports on the console, the status line and the result dialog.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

#include <sqlite3.h>

#include "app/shell/constants.h"
#include "support/gui/window_under_test.h"
#include "support/temp_dir.h"
#include "systools/cookie_keep_list.h"
#include "systools/ui/cleanup_dialogs.h"
#include "systools/ui/cleanup_page.h"

namespace tarvenix::test {

using namespace tarvenix::systools;
using Kind = shell::ScriptedPrompts::Kind;
namespace fs = std::filesystem;

namespace {

// What one shown cleanup dialog held, and what the test did there.
struct SeenDialog {
    QString name;
    QString title;
    QSize size;
    QString body;
    QString preview;
    QStringList options;  // "text=ticked"
    QStringList metric_values;
    QStringList metric_captions;
    QString details;
    QString subtitle;
};

class CleanupDialogs : public ::testing::Test {
protected:
    explicit CleanupDialogs(bool admin = false) : t(admin) {
        write_bytes(dir / "home/Tarvenix/tarvenix_settings.json", "{}");
        write_bytes(dir / "outside/sentinel.txt", "keep");
        environment.home = dir / "home";
        environment.own_folders = {dir / "home/Tarvenix"};
        environment.windows_profile = false;
        environment.shared_temp = {dir / "shared"};
        environment.variable = [this](const std::string& name) -> std::optional<std::string> {
            const auto it = variables.find(name);
            return it == variables.end() ? std::nullopt : std::optional<std::string>(it->second);
        };
        environment.browser_running = [](const fs::path&) { return false; };
        page().set_cleanup_environment(environment);
        console_start = t.console().size();
        t.prompts->on_shown = [this](const shell::ScriptedPrompts::Shown& shown) {
            if (shown.kind != Kind::Dialog) {
                return;
            }
            auto* dialog = t.window->findChild<QDialog*>(shown.text);
            ASSERT_NE(dialog, nullptr);
            SeenDialog seen;
            seen.name = shown.text;
            seen.title = dialog->windowTitle();
            seen.size = dialog->size();
            if (auto* box = dialog->findChild<QTextEdit*>("cleanupBody")) {
                seen.body = box->toPlainText();
            }
            if (auto* box = dialog->findChild<QTextEdit*>("cleanupPreview")) {
                seen.preview = box->toPlainText();
            }
            for (auto* box : dialog->findChildren<QCheckBox*>()) {
                seen.options << box->text() + "=" + (box->isChecked() ? "1" : "0");
            }
            for (auto* label : dialog->findChildren<QLabel*>("metricValue")) {
                seen.metric_values << label->text();
            }
            for (auto* label : dialog->findChildren<QLabel*>("metricCaption")) {
                seen.metric_captions << label->text();
            }
            if (auto* box = dialog->findChild<QTextEdit*>("cleanupDetails")) {
                seen.details = box->toPlainText();
            }
            seen.subtitle = dialog->findChild<QLabel*>("cleanupSubtitle")->text();
            seen_dialogs.push_back(seen);
            if (act) {
                act(*dialog);
            }
        };
    }

    CleanupPage& page() { return *t.window->find_page<CleanupPage>(QStringLiteral("privacy_cleanup")); }
    QStringList lines() const { return t.console().mid(console_start).split('\n', Qt::SkipEmptyParts); }
    std::pair<QString, QString> status() const {
        return {t.window->frame().status_label->text(), t.window->frame().detail_label->text()};
    }
    // Acts on the confirmation only (the result dialog is left to close by itself).
    void on_confirmation(std::function<void(QDialog&)> action) {
        act = [action](QDialog& dialog) {
            if (dialog.objectName() == "cleanupActionDialog") {
                action(dialog);
            }
        };
    }
    static void click(QDialog& dialog, const char* name) { dialog.findChild<QPushButton*>(name)->click(); }
    static void tick(QDialog& dialog, const char* name, bool on) {
        dialog.findChild<QCheckBox*>(name)->setChecked(on);
    }

    TempDir dir;
    WindowUnderTest t;
    CleanupEnvironment environment;
    std::map<std::string, std::string> variables;
    std::vector<SeenDialog> seen_dialogs;
    std::function<void(QDialog&)> act;
    qsizetype console_start = 0;
};

class AdminCleanupDialogs : public CleanupDialogs {
protected:
    AdminCleanupDialogs() : CleanupDialogs(true) {}
};

TEST_F(CleanupDialogs, TempPreviewListsWhatTheRunRemovesAndTheResultReportsIt) {
    write_bytes(dir / "temp/a.tmp", std::string(1024, 'a'));
    write_bytes(dir / "temp/sub/b.tmp", std::string(512, 'b'));
    write_bytes(dir / "shared/keep.tmp", "shared");
    variables["TEMP"] = (dir / "temp").string();
    // The root of the drive the test folder is on: "/" on POSIX, "C:\\" on Windows.
    const std::string drive_root = dir.path().root_path().string();
    variables["TMP"] = drive_root;
    on_confirmation([](QDialog& dialog) { click(dialog, "cleanupAction"); });

    page().open_temp_cleanup_dialog();

    ASSERT_EQ(seen_dialogs.size(), 2u);
    const SeenDialog& confirm = seen_dialogs[0];
    EXPECT_EQ(confirm.title, "Temporary Files Cleanup");
    EXPECT_EQ(confirm.size, QSize(740, 520));
    EXPECT_TRUE(confirm.body.startsWith("Targets typically include:\n- Current user TEMP folder"));
    // Not an administrator: the shared folder is neither ticked nor previewed.
    EXPECT_EQ(confirm.options, QStringList{"Include Windows Temp (system protected)=0"});
    const QString temp_root = QString::fromStdString(fs::canonical(dir / "temp").string());
    EXPECT_EQ(confirm.preview, temp_root + " - 2 file(s), 1 folder(s), 1.5 KB\n" +
                                   QString::fromStdString(drive_root) +
                                   " - refused: the root of a drive or of the file system");

    const SeenDialog& result = seen_dialogs[1];
    EXPECT_EQ(result.title, "Temporary Cleanup Complete");
    EXPECT_EQ(result.size, QSize(760, 560));
    EXPECT_EQ(result.metric_values, (QStringList{"2", "1", "0", "0", "1.5 KB"}));
    EXPECT_EQ(result.metric_captions, (QStringList{"Files Removed", "Folders Removed", "Locked Skipped",
                                                   "Admin Required", "Space Recovered"}));
    EXPECT_TRUE(result.details.contains("Windows Temp included: No"));
    EXPECT_TRUE(result.details.contains("Other temporary cleanup warnings:\n- " +
                                        QString::fromStdString(drive_root) + ": refused"));
    EXPECT_EQ(
        lines().last(),
        "[i] Temporary files cleanup completed: files removed=2, folders removed=1, space recovered=1.5 KB, "
        "locked=0, admin_required=0, other_warnings=1");
    EXPECT_EQ(status(), (std::pair<QString, QString>{"Temporary files cleanup completed",
                                                     "Recovered 1.5 KB from temporary locations"}));
    EXPECT_TRUE(fs::is_empty(dir / "temp"));
    EXPECT_TRUE(fs::exists(dir / "shared/keep.tmp"));
    EXPECT_TRUE(fs::exists(dir / "outside/sentinel.txt"));
}

TEST_F(AdminCleanupDialogs, AdministratorGetsTheSharedFolderTickedAndPreviewed) {
    write_bytes(dir / "shared/mine.tmp", "m");
    on_confirmation([](QDialog& dialog) { click(dialog, "cleanupAction"); });
    page().open_temp_cleanup_dialog();
    ASSERT_EQ(seen_dialogs.size(), 2u);
    EXPECT_EQ(seen_dialogs[0].options, QStringList{"Include Windows Temp (system protected)=1"});
    EXPECT_TRUE(seen_dialogs[0].preview.contains("1 file(s)"));
    EXPECT_FALSE(fs::exists(dir / "shared/mine.tmp"));
}

TEST_F(CleanupDialogs, ClosingAConfirmationRunsNothing) {
    write_bytes(dir / "temp/a.tmp", "a");
    variables["TEMP"] = (dir / "temp").string();
    const std::function<void(QDialog&)> closers[] = {
        [](QDialog& dialog) { click(dialog, "cleanupClose"); }, [](QDialog& dialog) { dialog.close(); },
        [](QDialog&) {},  // the operator never answers: the prompt object closes it
    };
    for (const auto& closer : closers) {
        seen_dialogs.clear();
        on_confirmation(closer);
        page().open_temp_cleanup_dialog();
        page().open_browser_cookie_cleanup_dialog();
        page().open_registry_cleanup_dialog();
        EXPECT_EQ(seen_dialogs.size(), 3u);  // the three confirmations, no result
    }
    EXPECT_TRUE(fs::exists(dir / "temp/a.tmp"));
    EXPECT_TRUE(lines().isEmpty());
}

TEST_F(CleanupDialogs, BrowserDialogStaysOpenWithoutAnOptionAndRunsTheChosenScope) {
    const fs::path chrome = dir / "home/.config/google-chrome/Default";
    write_bytes(chrome / "Cookies", "cc");
    write_bytes(chrome / "History", "hhh");
    bool refused_then_open = false;
    on_confirmation([&](QDialog& dialog) {
        tick(dialog, "cleanCookies", false);
        tick(dialog, "cleanHistory", false);
        click(dialog, "cleanupAction");
        refused_then_open = dialog.result() != QDialog::Accepted &&
                            t.prompts->texts(Kind::Information) ==
                                QStringList{"Select at least one browser cleanup option first."};
        tick(dialog, "cleanCookies", true);
        click(dialog, "cleanupAction");
    });

    page().open_browser_cookie_cleanup_dialog();

    EXPECT_TRUE(refused_then_open);
    ASSERT_EQ(seen_dialogs.size(), 2u);
    EXPECT_EQ(seen_dialogs[0].title, "Browser Cleanup Center");
    EXPECT_EQ(seen_dialogs[0].size, QSize(760, 560));
    EXPECT_EQ(seen_dialogs[0].options, (QStringList{"Clean Cookies=1", "Clean History=1"}));
    EXPECT_EQ(seen_dialogs[0].preview,
              QString::fromStdString("Google Chrome: " + (chrome / "Cookies").string() +
                                     " - 1 file(s), 0 folder(s), 2 B\nGoogle Chrome: " +
                                     (chrome / "History").string() + " - 1 file(s), 0 folder(s), 3 B"));
    EXPECT_FALSE(fs::exists(chrome / "Cookies"));
    EXPECT_TRUE(fs::exists(chrome / "History"));
    EXPECT_TRUE(
        lines().last().startsWith("[i] Browser data cleanup completed: files removed=1, folders removed=0, "
                                  "space recovered=2 B, detected=Google Chrome, cleaned=Google Chrome"));
    EXPECT_EQ(status(), (std::pair<QString, QString>{"Browser cleanup completed",
                                                     "Removed cookies across 1 browser family(s)"}));
    EXPECT_TRUE(
        seen_dialogs[1].details.startsWith("Tarvenix completed the browser cleanup routine for: cookies."));
    EXPECT_EQ(seen_dialogs[1].metric_captions,
              (QStringList{"Files Removed", "Folders Removed", "Browsers Detected", "Browsers Cleaned",
                           "Space Recovered"}));
}

std::vector<std::string> cookie_hosts(const fs::path& database) {
    std::vector<std::string> hosts;
    sqlite3* db = nullptr;
    sqlite3_open_v2(database.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT host_key FROM cookies ORDER BY host_key", -1, &select, nullptr);
    while (sqlite3_step(select) == SQLITE_ROW) {
        hosts.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)));
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    return hosts;
}

// A Chrome cookie database with one cookie of example.com and one of tracker.test.
void write_two_site_cookies(const fs::path& database) {
    fs::create_directories(database.parent_path());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database.string().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE cookies (host_key TEXT, name TEXT);"
                           "INSERT INTO cookies VALUES ('.example.com', 'a'), ('.tracker.test', 'b');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

TEST_F(CleanupDialogs, KeepListEditedInTheBrowserDialogIsSavedAndKeepsThoseCookies) {
    const fs::path chrome = dir / "home/.config/google-chrome/Default";
    ASSERT_NO_FATAL_FAILURE(write_two_site_cookies(chrome / "Cookies"));
    const fs::path keep_file = shell::USER_DATA_DIR() / COOKIE_KEEP_LIST_FILE;
    fs::remove(keep_file);
    QString preview_after_edit;
    on_confirmation([&](QDialog& dialog) {
        tick(dialog, "cleanHistory", false);
        dialog.findChild<QPlainTextEdit*>("cookieKeepList")->setPlainText("https://www.Example.com/login\n");
        preview_after_edit = dialog.findChild<QTextEdit*>("cleanupPreview")->toPlainText();
        click(dialog, "cleanupAction");
    });

    page().open_browser_cookie_cleanup_dialog();

    // The site's cookie on its parent domain ".example.com" is the one that keeps it logged in.
    EXPECT_EQ(preview_after_edit,
              QString::fromStdString("Google Chrome: " + (chrome / "Cookies").string() +
                                     " - 1 cookie(s) of other sites, 1 of kept sites stay"));
    EXPECT_EQ(read_bytes(keep_file), "www.example.com\n");
    EXPECT_EQ(cookie_hosts(chrome / "Cookies"), std::vector<std::string>{".example.com"});
    // The result counts the cookie rows, not the files that stayed.
    ASSERT_EQ(seen_dialogs.size(), 2u);
    const SeenDialog& result = seen_dialogs[1];
    EXPECT_EQ(result.title, "Browser Cleanup Complete");
    EXPECT_EQ(result.metric_captions,
              (QStringList{"Cookies Removed", "Cookies Kept", "Browsers Detected", "Browsers Cleaned"}));
    EXPECT_EQ(result.metric_values, (QStringList{"1", "1", "1", "1"}));
    EXPECT_TRUE(result.details.contains("Cookies removed: 1\nCookies kept for the keep-list sites: 1"))
        << result.details.toStdString();
    EXPECT_EQ(result.subtitle,
              "Cookies of sites not on the keep-list were removed where the browsers allowed access.");
    EXPECT_TRUE(lines().last().endsWith(", cookies removed=1, cookies kept=1"))
        << lines().last().toStdString();
    fs::remove(keep_file);
}

TEST_F(CleanupDialogs, KeepListKeepsItsSitesCookiesThroughTheRun) {
    const fs::path chrome = dir / "home/.config/google-chrome/Default";
    ASSERT_NO_FATAL_FAILURE(write_two_site_cookies(chrome / "Cookies"));
    const fs::path keep_file = shell::USER_DATA_DIR() / COOKIE_KEEP_LIST_FILE;
    fs::create_directories(keep_file.parent_path());
    write_bytes(keep_file, "example.com\n");
    on_confirmation([](QDialog& dialog) {
        EXPECT_EQ(dialog.findChild<QPlainTextEdit*>("cookieKeepList")->toPlainText(), "example.com\n");
        click(dialog, "cleanupAction");
    });
    page().open_browser_cookie_cleanup_dialog();
    EXPECT_EQ(cookie_hosts(chrome / "Cookies"), std::vector<std::string>{".example.com"});
    EXPECT_TRUE(lines().last().contains("cleaned=Google Chrome"));
    // Cookies and history: the cookie rows lead the cards, the files that went follow.
    ASSERT_EQ(seen_dialogs.size(), 2u);
    EXPECT_EQ(seen_dialogs[1].metric_captions,
              (QStringList{"Cookies Removed", "Cookies Kept", "Files Removed", "Browsers Cleaned",
                           "Space Recovered"}));
    EXPECT_EQ(seen_dialogs[1].metric_values, (QStringList{"1", "1", "0", "1", "0 B"}));

    // A keep-list that cannot be read stops the cleanup before anything is shown.
    fs::remove(keep_file);
    fs::create_directory(keep_file);
    seen_dialogs.clear();
    page().open_browser_cookie_cleanup_dialog();
    EXPECT_TRUE(seen_dialogs.empty());
    ASSERT_EQ(t.prompts->texts(Kind::Warning).size(), 1);
    EXPECT_TRUE(t.prompts->texts(Kind::Warning)[0].startsWith("The cookie keep-list could not be read: "));
    fs::remove(keep_file);
}

TEST_F(CleanupDialogs, RegistryRunReportsItsWarnings) {
    on_confirmation([](QDialog& dialog) { click(dialog, "cleanupAction"); });
    page().open_registry_cleanup_dialog();
    ASSERT_EQ(seen_dialogs.size(), 2u);
    EXPECT_EQ(seen_dialogs[0].title, "Registry Cleanup Center");
    EXPECT_EQ(seen_dialogs[0].size, QSize(720, 520));
    EXPECT_TRUE(seen_dialogs[0].body.contains("- Open/Save dialog MRU history"));
    EXPECT_EQ(seen_dialogs[0].preview.count('\n'), 4);  // one line per history key
    EXPECT_EQ(seen_dialogs[1].title, "Registry Cleanup Complete");
    EXPECT_EQ(seen_dialogs[1].metric_captions, (QStringList{"Registry Areas", "Values Cleared", "Warnings"}));
    if (!platform::UserRegistry::available()) {
        EXPECT_EQ(seen_dialogs[1].metric_values, (QStringList{"0", "0", "1"}));
        EXPECT_TRUE(seen_dialogs[1].details.contains(
            "Items not cleaned:\n- Registry access is not available on this platform."));
        EXPECT_EQ(lines().last(),
                  "[i] Registry cleanup completed: keys reset=0, values removed=0, failures=1");
    }
}

TEST_F(CleanupDialogs, MenuActionsArePublished) {
    for (const char* name :
         {"open_registry_cleanup_dialog", "open_temp_cleanup_dialog", "open_browser_cookie_cleanup_dialog"}) {
        EXPECT_NE(t.window->page_action(QString::fromLatin1(name)), nullptr) << name;
    }
}

}  // namespace
}  // namespace tarvenix::test
