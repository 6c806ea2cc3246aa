// Live protection in the real window against a loopback VirusTotal and a real Downloads folder under the
// test home: the panel, the watcher's road to the results, threat views and the one live alert, the
// watch list and its settings, and stops that never wait on the service.
#include <chrono>
#include <filesystem>
#include <regex>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/shell/paths.h"
#include "engine/quarantine_store.h"
#include "security/live_monitor.h"
#include "security/sha256.h"
#include "security/ui/live_monitor_worker.h"
#include "security/ui/live_protection.h"
#include "security/ui/quarantine_page.h"
#include "security/ui/security_center_page.h"
#include "security/ui/threat_alert_dialog.h"
#include "support/gui/live_protection_probe.h"
#include "support/gui/quarantine_probe.h"
#include "support/gui/results_probe.h"
#include "support/gui/window_under_test.h"
#include "support/loopback_https_server.h"
#include "support/temp_dir.h"
#include "support/vt_replies.h"
#include "tests/support/gui/security_center_probe.h"

namespace tarvenix::test {

using namespace tarvenix::shell;
using namespace tarvenix::security;
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Kind = ScriptedPrompts::Kind;

constexpr const char* KEY = "live-window-key";

// Clears what an earlier fixture left: the paths under the test home are the same for each
// fixture, and a leftover file would change what a test counts.
fs::path fresh_folder(const fs::path& folder) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// Gives the engine part of a reply to go with the counts. Malicious wins over suspicious, one
// engine is named however high the count is, and two zeros give an empty string.
std::string report_for(long long malicious, long long suspicious) {
    if (malicious > 0) {
        return "{" + vt_engine("E", "malicious", "Trojan.Live") + "}";
    }
    return suspicious > 0 ? "{" + vt_engine("E", "suspicious", "Grey.Live") + "}" : "";
}

// Gives a test a window with a key, an empty Downloads folder and a loopback service. With quick
// set, the watcher's waits shrink to fractions of a second; pass false to run with its own
// timings. The watcher is not started here, so a test can first script the server's replies and
// put files in place.
struct LiveFixture {
    explicit LiveFixture(bool quick = true) {
        fs::remove_all(test_home() / "Downloads");
        fresh_folder(downloads);
        // With the variable unset, the key set below is the one the fixture supplies, and a test
        // can take it away with an empty string.
        t.environment.unset("VT_API_KEY");
        t.window->workspace().set_vt_api_key(QString::fromLatin1(KEY));
        t.window->workspace().set_backup_folder(path_to_qstring(backup));
        if (quick) {
            // Set before a test can click Start, so the watcher's first listing already runs at
            // this pace.
            LiveMonitorTimings timings;
            timings.poll = 200ms;
            timings.step = 20ms;
            timings.settle = 150ms;
            timings.verdict_checks = {300ms, 600ms, 900ms};
            live().set_timings(timings);
        }
    }

    // Static because it runs while the members are still being initialised, and it needs nothing
    // from the fixture but the server.
    static app::WindowServices services(const LoopbackHttpsServer& server) {
        app::WindowServices services;
        services.virus_total = loopback_vt_service(server, 90s);
        return services;
    }

    SecurityCenterPage& page() {
        return *t.window->find_page<SecurityCenterPage>(QStringLiteral("security"));
    }
    LiveProtection& live() { return page().live_protection(); }
    // The tab's widgets (the view is built by the call, as on the tab's first show).
    SecurityCenterWidgets view() { return security_center_widgets(page().widget()); }
    LiveProtectionWidgets w() { return live_protection_widgets(page().widget()); }
    ResultsProbe results() { return ResultsProbe(*t.window); }
    QString feed() { return w().live_monitor_feed->toPlainText(); }
    bool started() {
        return wait_until([&] { return w().live_monitor_status_label->text() == "Live protection active"; });
    }
    fs::path write(const std::string& name, const std::string& bytes) {
        const fs::path path = resolved_path(downloads) / name;
        write_bytes(path, bytes);
        return path;
    }

    // The order of these members matters. The server takes its folder from dir and the window
    // takes its services from server, so they are built in this order and torn down in reverse,
    // the window before the server it talks to.
    TempDir dir;
    LoopbackHttpsServer server{dir.path()};
    WindowUnderTest t{false, {"C:"}, services(server)};
    fs::path downloads = test_home() / "Downloads";
    fs::path backup = fresh_folder(test_home() / "live-backups");
};

TEST(LiveProtection, PanelStartsReadyWithTheDefaultFolders) {
    LiveFixture f;
    f.t.window->show_page(QStringLiteral("security/scan"));
    // w() returns a temporary; binding it to a const reference keeps it alive to the end of the
    // test.
    const LiveProtectionWidgets& w = f.w();
    EXPECT_TRUE(f.view().live_panel_slot->indexOf(w.panel) >= 0);
    EXPECT_EQ(w.live_monitor_status_label->text(), "Inactive");
    EXPECT_EQ(f.view().live_protection_badge->text(), "LIVE PROTECTION READY");
    const fs::path downloads = resolved_path(f.downloads);
    // Telegram Desktop is listed although the fixture does not create it, so a default folder need
    // not exist to be on the watch list.
    EXPECT_EQ(w.live_monitor_folder_box->toPlainText(),
              path_to_qstring(downloads) + "\n" + path_to_qstring(downloads / "Telegram Desktop"));
    for (const Card& card : {w.live_scanned_card, w.live_threats_card, w.live_quarantined_card}) {
        EXPECT_EQ(card.value->text(), "0");
    }
    EXPECT_EQ(f.feed(),
              "Live download protection ready.\n\nThis module watches your download folders and scans "
              "new files after the transfer finishes.");
    EXPECT_EQ(w.btn_start_live_monitor->objectName(), "primary");
    EXPECT_EQ(w.btn_stop_live_monitor->objectName(), "danger");
    EXPECT_FALSE(w.live_monitor_auto_start_check->isChecked());
    EXPECT_NE(f.t.window->page_action(QStringLiteral("start_live_protection")), nullptr);
    EXPECT_NE(f.t.window->page_action(QStringLiteral("stop_live_protection")), nullptr);
}

TEST(LiveProtection, StartWithoutAKeyWarnsAndOpensTheScanSetup) {
    LiveFixture f;
    f.t.window->workspace().set_vt_api_key(QString());
    // Starts from another page, so the checks below can see the jump to the scan setup: tab 4 of
    // the window and tab 0 inside the Security Center.
    f.t.window->show_page(QStringLiteral("results"));
    f.w().btn_start_live_monitor->click();
    EXPECT_EQ(f.t.prompts->texts(Kind::Warning),
              QStringList{"Add a VirusTotal API key before enabling live protection."});
    EXPECT_EQ(f.view().security_tabs->currentIndex(), 0);
    EXPECT_EQ(f.t.window->frame().tabs->currentIndex(), 4);
    EXPECT_EQ(f.live().live_monitor_worker(), nullptr);
}

// With the watcher's own timings (settling 0.8 s, listing 2 s): a malicious download is quarantined, the
// feed, cards, results and threat table follow, and three detections share one non-modal alert.
TEST(LiveProtection, DetectionsReachEveryViewAndShareOneAlert) {
    LiveFixture f(false);
    // Connected before Start, so no tray message can slip past the spy.
    QSignalSpy tray(&f.t.window->shell_signals(), &ShellSignals::tray_message_requested);
    write_bytes(f.downloads / "already-here.exe", "present at the start");
    // The general answer is clean, and the answer set further down for one lookup target applies
    // to that digest alone. A lookup of other content would therefore not count as a threat.
    f.server.answer("GET", vt_report(0, 0));
    f.w().btn_start_live_monitor->click();
    ASSERT_TRUE(f.started());
    EXPECT_EQ(f.view().live_protection_badge->text(), "LIVE PROTECTION ACTIVE");
    EXPECT_THAT(f.feed().toStdString(),
                ::testing::HasSubstr("] [INFO] Live download protection was enabled."));

    const std::string evil = "evil download bytes";
    f.server.answer("GET", vt_lookup_target(sha256_bytes(evil)), vt_report(3, 0, report_for(3, 0)));
    const fs::path evil_path = f.write("invoice.pdf.exe", evil);
    // The threat card is the signal to go on. What is checked after it without waiting, such as
    // the quarantined card, the results row and the tray message, must be up to date by the time
    // it shows 1.
    ASSERT_TRUE(wait_until([&] { return f.w().live_threats_card.value->text() == "1"; }));
    EXPECT_EQ(f.w().live_quarantined_card.value->text(), "1");
    // std::regex on every platform: GoogleTest's own regex on Windows knows no brackets or counts.
    const std::string feed = f.feed().toStdString();
    EXPECT_TRUE(std::regex_search(
        feed,
        std::regex(
            R"(\[[0-9]{2}:[0-9]{2}:[0-9]{2}\] \[DANGER\] Threat blocked and quarantined: invoice\.pdf\.exe)")))
        << feed;
    EXPECT_FALSE(fs::exists(evil_path));
    ASSERT_EQ(load_quarantine_entries(f.t.window->workspace().quarantine_dir()).size(), 1u);
    ASSERT_EQ(tray.size(), 1);
    EXPECT_EQ(tray.at(0).at(1).toString(), "Threat blocked and quarantined: invoice.pdf.exe");
    ASSERT_EQ(f.results().issue_count(), 1u);
    EXPECT_THAT(f.results().issue_rows()[0].message, ::testing::EndsWith(", source=live-download-monitor"));
    EXPECT_EQ(f.view().antivirus_threats_table->rowCount(), 1);
    EXPECT_EQ(f.t.window->frame().status_label->text(), "Live threat detected");
    // Asks for the open alert anew at each call and gives null when there is none. Once the alert
    // has closed, use this and not the saved pointer, which then refers to a deleted dialog.
    auto live_alert = [&] {
        return qobject_cast<ThreatAlertDialog*>(f.t.prompts->open_alert(QStringLiteral("live-threat")));
    };
    ThreatAlertDialog* alert = live_alert();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_FALSE(alert->isModal());
    EXPECT_EQ(alert->detected_value()->text(), "1");
    EXPECT_TRUE(f.t.prompts->texts(Kind::Dialog).isEmpty());  // never through the modal runner
    EXPECT_EQ(f.t.prompts->texts(Kind::Alert).size(), 1);

    // Replaces the general answer, so both files below come back with two suspicious verdicts and
    // none malicious. Their contents differ, which gives them different digests.
    f.server.answer("GET", vt_report(0, 2, report_for(0, 2)));
    f.write("grey-tool.zip", "grey one");
    f.write("grey-tool-2.zip", "grey two");
    ASSERT_TRUE(wait_until([&] { return f.w().live_threats_card.value->text() == "3"; }));
    EXPECT_EQ(live_alert(), alert);
    EXPECT_EQ(f.t.prompts->texts(Kind::Alert).size(), 1);  // refreshed in place, not shown again
    EXPECT_EQ(alert->detected_value()->text(), "3");
    EXPECT_EQ(alert->dangerous_value()->text(), "1");
    EXPECT_EQ(alert->suspicious_value()->text(), "2");
    EXPECT_THAT(
        alert->overview()->toPlainText().toStdString(),
        ::testing::HasSubstr("Automatically quarantined: 1\nDangerous files: 1\nSuspicious files: 2"));
    // Suspicious files are reported but stay on disk, so the quarantined count remains 1 while the
    // threats rise to 3.
    EXPECT_TRUE(fs::exists(resolved_path(f.downloads) / "grey-tool.zip"));
    EXPECT_EQ(f.w().live_quarantined_card.value->text(), "1");
    EXPECT_EQ(f.w().live_scanned_card.value->text(), "3");  // the file present at the start was left alone
    // Leaves the Security Center first, so that the button has to bring it back and select the
    // threats tab, index 2.
    f.t.window->show_page(QStringLiteral("results"));
    alert->open_threats_button()->click();
    EXPECT_EQ(f.t.window->frame().tabs->currentIndex(), 4);
    EXPECT_EQ(f.view().security_tabs->currentIndex(), 2);
    EXPECT_EQ(f.view().antivirus_threats_table->rowCount(), 3);
    EXPECT_TRUE(wait_until([&] { return live_alert() == nullptr; }));  // closed and gone

    f.w().btn_stop_live_monitor->click();
    // The badge changes with the click, but the watcher may still be winding down, so the end of
    // its run is awaited next.
    EXPECT_EQ(f.view().live_protection_badge->text(), "LIVE PROTECTION READY");
    ASSERT_TRUE(wait_until([&] { return !f.live().is_running(); }));
    // Gives the event loop time to deliver what the ended watcher may still have queued; none of
    // it may turn the label back.
    QTest::qWait(50);
    EXPECT_EQ(f.w().live_monitor_status_label->text(), "Inactive");

    // A new start counts its own scans; threats and quarantined keep counting from the window's opening.
    f.w().btn_start_live_monitor->click();
    ASSERT_TRUE(f.started());
    EXPECT_EQ(f.w().live_scanned_card.value->text(), "0");
    EXPECT_EQ(f.w().live_threats_card.value->text(), "3");
    EXPECT_EQ(f.w().live_quarantined_card.value->text(), "1");
    f.w().btn_start_live_monitor->click();
    EXPECT_EQ(f.t.prompts->texts(Kind::Information), QStringList{"Live protection is already running."});
}

// Runs once for each way out, the Stop button and closing the window, with a fresh fixture each
// time. Both must return within 2 seconds although the service has not answered.
TEST(LiveProtection, StopAndCloseNeverWaitOnAnUnansweredRequest) {
    for (const bool close_window : {false, true}) {
        LiveFixture f;
        f.server.answer("GET", CannedReply{200, "", true, {}});
        f.w().btn_start_live_monitor->click();
        ASSERT_TRUE(f.started());
        const fs::path file = f.write("stuck.exe", "a verdict that never comes");
        // Once the server has seen a request, the watcher has a lookup under way. Stopping before
        // that point would prove nothing about an open request.
        ASSERT_TRUE(wait_until([&] { return !f.server.requests().empty(); }));
        QElapsedTimer timer;
        timer.start();
        if (close_window) {
            // Destroys the window and the live protection with it. After this f.w(), f.live() and
            // the workspace can no longer be used, so the checks after the branch work on plain
            // paths.
            f.t.window.reset();
        } else {
            f.w().btn_stop_live_monitor->click();
            EXPECT_FALSE(f.live().is_running());
            EXPECT_THAT(f.feed().toStdString(),
                        ::testing::HasSubstr("[INFO] Live download protection was stopped."));
        }
        EXPECT_LT(timer.elapsed(), 2000) << (close_window ? "close" : "stop");
        // Without a verdict there is no action: the file stays where it is and nothing enters the
        // quarantine.
        EXPECT_TRUE(fs::exists(file));
        EXPECT_TRUE(load_quarantine_entries(test_home() / "live-backups" / "quarantine").empty());
    }
}

TEST(LiveProtection, WithoutAnyWatchedFolderTheWatcherEndsInactive) {
    LiveFixture f;
    // This removes both default folders, since Telegram Desktop would lie inside Downloads. Start
    // is still accepted; the watcher then finds nothing to watch, warns and ends by itself.
    fs::remove_all(f.downloads);
    f.w().btn_start_live_monitor->click();
    ASSERT_TRUE(wait_until([&] { return !f.live().is_running(); }));
    ASSERT_TRUE(wait_until([&] { return f.w().live_monitor_status_label->text() == "Inactive"; }));
    EXPECT_THAT(f.feed().toStdString(),
                ::testing::HasSubstr("[WARNING] No monitored download folders are available."));
    EXPECT_EQ(f.view().live_protection_badge->text(), "LIVE PROTECTION READY");
}

TEST(LiveProtection, WatchListKeepsToDownloadsAndIsSaved) {
    LiveFixture f;
    QSignalSpy saves(&f.t.window->shell_signals(), &ShellSignals::workspace_save_requested);
    const fs::path downloads = resolved_path(f.downloads);
    fs::create_directories(downloads / "Work");
    fs::create_directories(test_home() / "DownloadsX");
    // The name begins with Downloads but the folder does not lie inside it, so a plain comparison
    // of the path's first characters would wrongly accept it.
    const struct {
        fs::path chosen;
        const char* refusal;
    } cases[] = {
        {test_home() / "DownloadsX", "Live protection can monitor only Downloads and its subfolders."},
        {f.downloads, "That folder is already in the live protection watch list."},
        {downloads / "Work", nullptr},
    };
    for (const auto& each : cases) {
        // Forgets earlier prompts, so the texts compared below belong to this click. A null
        // refusal means that no message may appear.
        f.t.prompts->clear();
        f.t.prompts->path_answers.push_back(path_to_qstring(each.chosen));
        f.w().btn_add_live_monitor_folder->click();
        EXPECT_EQ(f.t.prompts->texts(Kind::Information),
                  each.refusal ? QStringList{QString::fromLatin1(each.refusal)} : QStringList{});
    }
    // Of the three attempts, just the accepted one asks for a save.
    EXPECT_EQ(saves.size(), 1);
    EXPECT_THAT(f.live().live_monitor_roots(),
                ::testing::ElementsAre(downloads, downloads / "Telegram Desktop", downloads / "Work"));
    EXPECT_THAT(f.feed().toStdString(),
                ::testing::HasSubstr("[INFO] Added watch folder: " + (downloads / "Work").string()));

    f.w().live_monitor_auto_start_check->setChecked(true);
    const QJsonObject payload = f.t.window->settings_payload();
    EXPECT_TRUE(payload.value("live_monitor_auto_start").toBool());
    EXPECT_EQ(payload.value("live_monitor_roots").toArray().size(), 3);

    // A saved list of folders outside Downloads only loads as the two defaults.
    f.page().load_settings(
        QJsonObject{{"live_monitor_auto_start", false},
                    {"live_monitor_roots", QJsonArray{path_to_qstring(test_home() / "DownloadsX"), "/etc"}}});
    EXPECT_THAT(f.live().live_monitor_roots(),
                ::testing::ElementsAre(downloads, downloads / "Telegram Desktop"));
    EXPECT_FALSE(f.w().live_monitor_auto_start_check->isChecked());

    f.page().load_settings(
        QJsonObject{{"live_monitor_roots", QJsonArray{path_to_qstring(downloads / "Work")}}});
    // One valid folder is enough to replace the defaults; they are not added to a saved list. The
    // reset that follows brings both back and drops Work.
    EXPECT_THAT(f.live().live_monitor_roots(), ::testing::ElementsAre(downloads / "Work"));
    f.w().btn_reset_live_monitor_folders->click();
    EXPECT_THAT(f.live().live_monitor_roots(),
                ::testing::ElementsAre(downloads, downloads / "Telegram Desktop"));
    EXPECT_THAT(
        f.feed().toStdString(),
        ::testing::HasSubstr("[INFO] Live protection folders were reset to default download locations."));
}

TEST(LiveProtection, AutoStartBeginsOnTheNextPassOfTheEventLoop) {
    LiveFixture f;
    f.page().load_settings(QJsonObject{{"live_monitor_auto_start", true}});
    f.t.window->ensure_runtime_services_ready();
    // There is no worker yet, because the start is put off to the event loop; started() runs that
    // loop and lets it happen.
    EXPECT_EQ(f.live().live_monitor_worker(), nullptr);
    ASSERT_TRUE(f.started());
    f.w().btn_stop_live_monitor->click();
}

TEST(LiveProtection, PendingVerdictResolvesToAQuarantine) {
    LiveFixture f;
    const std::string bytes = "brand new sample";
    // Plays a file the service does not know. The queued reply is used up by the first lookup,
    // which says not found and leads to the upload. Later lookups get the standing answer with one
    // malicious verdict, so the pending file ends up in the quarantine.
    f.server.queue("GET", vt_not_found());
    f.server.answer("GET", vt_report(1, 0, report_for(1, 0)));
    f.server.answer("POST", vt_upload_accepted());
    f.w().btn_start_live_monitor->click();
    ASSERT_TRUE(f.started());
    const fs::path file = f.write("sample.exe", bytes);
    ASSERT_TRUE(wait_until([&] { return f.w().live_quarantined_card.value->text() == "1"; }));
    const std::string feed = f.feed().toStdString();
    EXPECT_THAT(feed, ::testing::HasSubstr("[INFO] Submitted to VirusTotal, verdict pending: sample.exe"));
    EXPECT_THAT(feed, ::testing::HasSubstr("[DANGER] Threat blocked and quarantined: sample.exe"));
    // A pending verdict is not a clean one, so the feed may not have called the file clean on the
    // way.
    EXPECT_THAT(feed, ::testing::Not(::testing::HasSubstr("Clean download")));
    EXPECT_FALSE(fs::exists(file));
    f.w().btn_stop_live_monitor->click();
}

// A file the operator restored from the quarantine into a watched folder is the operator's decision: live
// protection leaves it alone while its content is the restored one, and checks it again once it changes.
TEST(LiveProtection, RestoredFileIsLeftAloneUntilItChanges) {
    LiveFixture f;
    const std::string evil = "false positive bytes";
    const std::string digest = sha256_bytes(evil);
    // The malicious verdict is tied to the digest of these bytes. Other content gets the clean
    // answer, so the changed file at the end is looked up without being taken again.
    f.server.answer("GET", vt_lookup_target(digest), vt_report(2, 0, report_for(2, 0)));
    f.server.answer("GET", vt_report(0, 0));
    f.w().btn_start_live_monitor->click();
    ASSERT_TRUE(f.started());
    const fs::path path = f.write("tool.exe", evil);
    ASSERT_TRUE(wait_until([&] { return f.w().live_quarantined_card.value->text() == "1"; }));
    ASSERT_FALSE(fs::exists(path));

    auto& quarantine = *f.t.window->find_page<QuarantinePage>(QStringLiteral("quarantine"));
    // Called for its effect: the view has to be built before its table can be looked up below.
    quarantine.widget();
    // Accepts the dialog at once in place of a person, so the restore does not stop in a modal
    // loop.
    quarantine.set_dialog_runner([](QDialog& dialog) {
        dialog.accept();
        return dialog.result();
    });
    ASSERT_TRUE(wait_until([&] { return quarantine.quarantine_entries().size() == 1u; }));
    quarantine_widgets(quarantine.widget()).table->selectRow(0);
    quarantine.restore_selected_quarantine();
    ASSERT_TRUE(f.t.wait_for_end());
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(f.t.window->frame().status_label->text(), "Quarantine restore completed");
    EXPECT_EQ(f.t.window->frame().detail_label->text(), "1 item(s) restored to their original paths");

    // Several listings and settle times later it is still there, and was never asked about again.
    QTest::qWait(2000);
    EXPECT_TRUE(fs::exists(path));
    EXPECT_TRUE(load_quarantine_entries(f.t.window->workspace().quarantine_dir()).empty());
    // Lookups go by digest, so counting the requests for one digest's target tells how often that
    // exact content was asked about, whatever the file was called.
    auto asked_about = [&](const std::string& wanted) {
        int count = 0;
        for (const auto& request : f.server.requests()) {
            count += request.target == vt_lookup_target(wanted) ? 1 : 0;
        }
        return count;
    };
    // The one request comes from the first download; the restore adds none.
    EXPECT_EQ(asked_about(digest), 1);
    EXPECT_EQ(f.w().live_quarantined_card.value->text(), "1");

    // Changed content is a new download.
    f.write("tool.exe", evil + " and more");
    // The longer content has a digest of its own, so the exemption for the restored bytes does not
    // cover it and one lookup must arrive.
    ASSERT_TRUE(wait_until([&] { return asked_about(sha256_bytes(evil + " and more")) == 1; }));
}

}  // namespace
}  // namespace tarvenix::test
