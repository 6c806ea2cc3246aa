// The Security Center's Scan sub-tab in the real window against a loopback VirusTotal: choosing a target,
// the scan as the window's task, the one-shot check and the digest actions on the selected finding.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>

#include "app/shell/paths.h"
#include "engine/quarantine_store.h"
#include "platform/path_compare.h"
#include "security/detection.h"
#include "security/sha256.h"
#include "security/ui/security_center_page.h"
#include "security/vt_reply.h"
#include "security_window_fixture.h"
#include "support/gui/opened_urls.h"
#include "support/gui/responsiveness.h"
#include "support/gui/results_probe.h"
#include "support/gui/window_under_test.h"
#include "support/loopback_https_server.h"
#include "support/skip_under_wine.h"
#include "support/temp_dir.h"
#include "support/vt_replies.h"

namespace tarvenix::test {

using namespace tarvenix::shell;
using namespace tarvenix::security;
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Kind = ScriptedPrompts::Kind;

// Checks the captions, object names and sizes of the sub-tab, then the page ids that lead to each
// sub-tab.
TEST(SecurityCenter, ScanSubTabIsLaidOutWithItsTextsAndActions) {
    SecurityFixture f;
    f.t.window->show_page(QStringLiteral("security"));
    const SecurityCenterWidgets& w = f.view();
    ASSERT_EQ(w.security_tabs->count(), 3);
    EXPECT_EQ(w.security_tabs->tabText(0), "Scan");
    EXPECT_EQ(w.security_tabs->tabText(1), "Overview");
    EXPECT_EQ(w.security_tabs->tabText(2), "Threats");
    EXPECT_EQ(f.t.window->frame().tabs->indexOf(f.t.window->frame().tabs->currentWidget()), 4);
    EXPECT_EQ(w.live_protection_badge->text(), "LIVE PROTECTION READY");
    EXPECT_EQ(w.live_protection_badge->objectName(), "chip");
    EXPECT_GE(w.live_protection_badge->minimumWidth(), 190);
    EXPECT_TRUE(w.vt_file_edit->isReadOnly());
    EXPECT_EQ(w.vt_file_edit->placeholderText(), "No antivirus target selected");
    for (const QPushButton* picker : {w.btn_pick_vt_file, w.btn_pick_vt_folder}) {
        // 96 wide, or as wide as the caption needs in the font at hand; never stretched by the layout.
        EXPECT_GE(picker->width(), 96);
        EXPECT_EQ(picker->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    }
    // Object names such as "primary" and "danger" are part of what is checked here, so changing
    // one needs a change in this test.
    EXPECT_EQ(w.btn_run_vt_scan->objectName(), "primary");
    EXPECT_EQ(w.btn_stop_vt_scan->objectName(), "danger");
    EXPECT_EQ(w.scan_scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(w.scan_scroll->frameShape(), QFrame::NoFrame);

    // Each sub-page id brings its sub-tab forward.
    const char* ids[] = {"security/threats", "security/overview", "security/scan"};
    // Visited as 2, 1, 0, so each step has to change the sub-tab and cannot pass because the right
    // one was already in front.
    const int indexes[] = {2, 1, 0};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(f.t.window->show_page(QString::fromLatin1(ids[i])));
        EXPECT_EQ(w.security_tabs->currentIndex(), indexes[i]) << ids[i];
    }
}

// Without a target the run button must not fail silently: it explains, leads to the place where a
// target is chosen, and starts neither a task nor a request.
TEST(SecurityCenter, RunWithoutTargetExplainsAndOpensTheSetup) {
    SecurityFixture f;
    // Starts on another main tab, so the switch to the Security Center can be seen.
    f.t.window->show_page(QStringLiteral("console"));
    f.view().btn_run_vt_scan->click();
    EXPECT_EQ(f.t.prompts->texts(Kind::Information),
              QStringList{"Select a file or folder in the Antivirus tab first."});
    EXPECT_EQ(f.current_tab(), "Security Center");
    EXPECT_EQ(f.view().security_tabs->currentIndex(), 0);
    EXPECT_EQ(f.t.window->frame().status_label->text(), "Antivirus center ready");
    EXPECT_FALSE(f.t.window->is_task_running());
    EXPECT_TRUE(f.server.requests().empty());
}

// Five files to check, beside everything a scan must leave alone: the quarantine (also through a link),
// the backups, a "$" folder and a FIFO.
TEST(SecurityCenter, FolderScanQuarantinesTheMaliciousFileAndSendsNothingOfItsOwn) {
    TARVENIX_SKIP_UNDER_WINE("its CreateSymbolicLinkW is a stub that makes no link");
    SecurityFixture f;
    // The name holds spaces, a "$" and non-ASCII letters. A "$" inside a name must not exclude the
    // folder, while "$Recycle.Bin" below, which begins with one, is left alone.
    const fs::path root = fresh_folder("scan target $ äöü");
    const fs::path clean = root / "notes-ünï.txt";
    const fs::path suspicious = root / "tools" / "grey tool.exe";
    const fs::path malicious = root / "downloads" / "évil.exe";
    const fs::path unknown = root / "new.bin";
    const fs::path fails = root / "broken.txt";
    // Each file gets contents of its own, because the server's replies are keyed by digest and
    // equal files would share one reply.
    write(clean, "clean");
    write(suspicious, "grey");
    write(malicious, "evil");
    write(unknown, "new");
    write(fails, "lookup fails");
    write(root / "$Recycle.Bin" / "old.exe", "dollar");
#ifndef _WIN32
    // Windows has no FIFO in a folder.
    ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
#endif
    // The backup folder lies inside the scanned tree; its quarantine holds a stored file, and a link
    // elsewhere in the tree points at it.
    f.backup = root / "backups";
    // The fixture's field and the window's setting must name the same folder, since the checks
    // below read the store through `f.backup`.
    f.t.window->workspace().set_backup_folder(path_to_qstring(f.backup));
    write(f.backup / "report.txt.bak", "backup copy");
    // Written by hand without an index entry, so it counts as a file in the store's folder but not
    // as a quarantined entry.
    write(f.backup / "quarantine" / "20260101-000000_x.exe.txq", "stored");
    fs::create_symlink(f.backup / "quarantine" / "20260101-000000_x.exe.txq", root / "into-quarantine");

    // Replies are registered before the scan, while the files are all in place to be hashed.
    f.server.answer("GET", vt_lookup_target(sha256_file(clean)), vt_report(0, 0));
    f.server.answer("GET", vt_lookup_target(sha256_file(suspicious)),
                    vt_report(0, 3, "{" + vt_engine("E1", "suspicious", "Grey.Tool") + "}"));
    f.server.answer("GET", vt_lookup_target(sha256_file(malicious)),
                    vt_report(9, 1, "{" + vt_engine("E2", "malicious", "Trojan.Evil") + "}"));
    // An unknown digest is what leads to an upload, so this reply goes together with the accepted
    // POST below.
    f.server.answer("GET", vt_lookup_target(sha256_file(unknown)), vt_not_found());
    // A server error for one file must be reported without ending the scan of the others.
    f.server.answer("GET", vt_lookup_target(sha256_file(fails)), CannedReply{500, "down", false, {}});
    f.server.answer("POST", vt_upload_accepted());
    // Kept in a variable because the scan moves this file into the quarantine, after which it can
    // no longer be hashed at its path.
    const std::string malicious_digest = sha256_file(malicious);

    f.choose_folder(root);
    EXPECT_EQ(f.view().vt_file_edit->text(), path_to_qstring(root));
    EXPECT_TRUE(f.t.console().contains("[i] Antivirus target selected: " + path_to_qstring(root)));
    f.view().btn_run_vt_scan->click();
    // The name and the kind of progress are read before the wait, while the scan is still the
    // window's current task.
    EXPECT_EQ(f.t.window->current_task_name(), "Antivirus Folder Scan");
    EXPECT_TRUE(f.t.window->current_task_has_determinate_progress());
    ASSERT_TRUE(f.t.wait_for_end());

    // Exactly the five digests. The backup copy, the stored file and the one in "$Recycle.Bin"
    // would each add a sixth if they were looked up. A set ignores the order of the requests.
    EXPECT_EQ(f.looked_up(),
              (std::set<std::string>{sha256_file(clean), sha256_file(suspicious), malicious_digest,
                                     sha256_file(unknown), sha256_file(fails)}));
    EXPECT_FALSE(fs::exists(malicious));
    // A suspicious file is reported but stays where it is; the malicious one is moved.
    EXPECT_TRUE(fs::exists(suspicious));
    const auto entries = load_quarantine_entries(f.backup / "quarantine");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].original_path, malicious);

    const QString console = f.t.console();
    // The two are the backup copy and the stored file. The link is not part of that count and has
    // a line of its own.
    EXPECT_TRUE(console.contains("[i] Skipped 2 file(s) in Tarvenix's own folders."))
        << console.toStdString();
    EXPECT_TRUE(console.contains("[i] Link not followed: " + path_to_qstring(root / "into-quarantine")))
        << console.toStdString();
    EXPECT_TRUE(console.contains("[-] VirusTotal failed for " + path_to_qstring(fails)))
        << console.toStdString();
    // Detections bring the threat view forward and reach the results.
    EXPECT_EQ(f.current_tab(), "Security Center");
    EXPECT_EQ(f.view().security_tabs->currentIndex(), 2);
    // The two issues are the malicious and the suspicious file. The clean, the unknown and the
    // failed one add none, and the single repaired file is the quarantined one.
    ASSERT_EQ(f.results().issue_count(), 2u);
    EXPECT_EQ(f.results().total_repaired_files(), 1);
    EXPECT_EQ(f.results().pending_antivirus_stats().dangerous, 1);
    EXPECT_EQ(f.results().pending_antivirus_stats().suspicious, 1);
}

// What an engine calls its finding is outside text of any length: it is cut before it enters a text, and
// a line break in it shows as an escape rather than starting a console line of its own.
TEST(SecurityCenter, EngineResultNamesAreCutAndEscapedInTheConsole) {
    struct Case {
        const char* name;
        std::string result_json;  // the name as the reply's JSON writes it
        QString label_line;       // the summary's label line as the console shows it
    };
    // The first name is 1,048,576 letters long and must come out as `VT_RESULT_NAME_LIMIT` letters
    // and an ellipsis. In the second, the C++ text holds a backslash and an n, which JSON reads as
    // a line break; the console must show it as those two characters again.
    const Case cases[] = {
        {"one MiB name", std::string(1024 * 1024, 'A'),
         QStringLiteral("Threat label: ") + QString(int(security::VT_RESULT_NAME_LIMIT), QLatin1Char('A')) +
             QStringLiteral("\u2026")},
        {"line break", "x\\n[+] forged", QStringLiteral("Threat label: x\\n[+] forged")},
    };
    for (const auto& c : cases) {
        // A new fixture for each case, so the console and the results hold nothing from the case
        // before.
        SecurityFixture f;
        const fs::path root = fresh_folder("named threat");
        write(root / "sample.exe", c.name);
        f.server.answer("GET", vt_lookup_target(sha256_file(root / "sample.exe")),
                        vt_report(0, 1, "{" + vt_engine("E1", "suspicious", c.result_json) + "}"));
        f.choose_folder(root);
        // The window is really shown, so the cost of laying out and painting the text is part of
        // the measured time.
        f.t.window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f.t.window.get()));
        // Started just before the click, to leave the setup out of the measurement.
        Heartbeat heartbeat;
        f.view().btn_run_vt_scan->click();
        ASSERT_TRUE(f.t.wait_for_end()) << c.name;
        // Gives the window a little more time after the task's end, so a late stall while showing
        // the results is still measured.
        QTest::qWait(100);
        EXPECT_LT(heartbeat.longest_gap(), 1s) << c.name;

        const QStringList lines = f.t.console().split(QLatin1Char('\n'));
        // `contains` on a string list compares whole lines, so a label cut too late or followed by
        // extra text fails. The dump is limited to 2000 characters in case the name was not cut.
        EXPECT_TRUE(lines.contains(c.label_line)) << c.name << "\n" << f.t.console().left(2000).toStdString();
        for (const QString& line : lines) {
            EXPECT_FALSE(line.startsWith("[+] forged")) << c.name;
            // Holds for every console line, so the long name cannot slip through uncut in some
            // other message either.
            EXPECT_LE(line.size(), 1000) << c.name;
        }
        ASSERT_EQ(f.results().issue_count(), 1u) << c.name;
    }
}

// Runs the scan into two conditions that stop it at the start, a missing target and a missing key.
// Both end as a task with an error box.
TEST(SecurityCenter, StartFailuresEndTheTaskWithAnErrorBox) {
    SecurityFixture f;
    const fs::path root = fresh_folder("vanishing target");
    f.choose_folder(root);
    // Removed after it was chosen, so the scan itself has to notice when it starts.
    fs::remove_all(root);
    f.view().btn_run_vt_scan->click();
    ASSERT_TRUE(f.t.wait_for_end());
    EXPECT_EQ(f.t.prompts->texts(Kind::Critical),
              QStringList{"The selected antivirus target does not exist anymore."});

    // The same path is made again, so the earlier choice is valid once more and the key is the one
    // thing missing.
    fs::create_directories(root);
    // Drops the first error, as the next check compares the whole list of error boxes.
    f.t.prompts->clear();
    // A key made of spaces counts as no key at all.
    f.t.window->workspace().set_vt_api_key(QStringLiteral("   "));
    f.view().btn_run_vt_scan->click();
    ASSERT_TRUE(f.t.wait_for_end());
    EXPECT_EQ(f.t.prompts->texts(Kind::Critical),
              QStringList{"Add a VirusTotal API key in the dedicated field or in VT_API_KEY."});
    // Covers both attempts: neither got as far as asking the service.
    EXPECT_TRUE(f.server.requests().empty());
}

TEST(SecurityCenter, StopEndsAScanWaitingOnTheServiceAndRefreshesTheQuarantine) {
    SecurityFixture f;
    const fs::path root = fresh_folder("stop target");
    write(root / "a.exe", "a");
    write(root / "b.exe", "b");
    // The scan has to be still waiting on this answer when Stop is pressed; a normal reply could
    // let it finish first.
    f.server.answer("GET", CannedReply{200, "", true, {}});
    int quarantine_reloads = 0;
    // Subscribed before the scan starts, so a reload at any point of it is counted.
    const auto reloads =
        f.t.window->news().security.quarantine_changed.subscribe([&] { ++quarantine_reloads; });
    f.choose_folder(root);
    f.view().btn_run_vt_scan->click();
    // Waits for the first request, so Stop meets a lookup under way and not a scan that has yet to
    // begin.
    ASSERT_TRUE(wait_until([&] { return !f.server.requests().empty(); }));
    const auto pressed = std::chrono::steady_clock::now();
    f.view().btn_stop_vt_scan->click();
    ASSERT_TRUE(f.t.wait_for_end(5000));
    // The 5000 ms above merely bound the wait; the requirement is this one, that Stop takes effect
    // within 2 s although the service has not answered.
    EXPECT_LT(std::chrono::steady_clock::now() - pressed, 2s);
    EXPECT_TRUE(f.t.console().contains("[i] The antivirus scan was stopped by the user."));
    // The list is reloaded once even though this scan quarantined nothing.
    EXPECT_EQ(quarantine_reloads, 1);
    // The folder holds two files, so a single request shows that the scan did not go on to the
    // second.
    EXPECT_EQ(f.server.requests().size(), 1u);
}

TEST(SecurityCenter, VirusTotalSelectedChecksTheSelectedFileAndOpensItsReport) {
    SecurityFixture f;
    const fs::path file = fresh_folder("one-shot") / "sample.exe";
    write(file, "sample");
    const std::string digest = sha256_file(file);
    // Registered without a target, so it answers whichever digest is looked up.
    f.server.answer("GET", vt_report(0, 0));
    // A finding that is no threat: the check works on an ordinary read error as well.
    f.select_result(FileIssue{file, IssueKind::ReadError, "unreadable", false});
    f.results().widgets().btn_vt_selected->click();
    // The check is a short task, not the window's main task, so it has a wait of its own.
    ASSERT_TRUE(f.short_tasks_done());
    EXPECT_TRUE(f.t.console().contains("VirusTotal existing report for sample.exe"));
    EXPECT_EQ(f.opened.urls,
              QStringList{"https://www.virustotal.com/gui/file/" + QString::fromStdString(digest)});
    EXPECT_TRUE(f.t.prompts->texts(Kind::Critical).isEmpty());

    // The quota is never waited for on the window's thread: the wait is told in an error box.
    f.server.answer("GET", vt_quota_exceeded("30"));
    f.results().widgets().btn_vt_selected->click();
    ASSERT_TRUE(f.short_tasks_done());
    ASSERT_EQ(f.t.prompts->texts(Kind::Critical).size(), 1);
    EXPECT_TRUE(f.t.prompts->texts(Kind::Critical)[0].contains("Try again in 30 s"));

    f.t.window->workspace().set_vt_api_key(QString());
    // Without a key the check is refused at once, so no wait is needed before looking at the box.
    // It is a warning here, whereas the folder scan reports the same text as an error.
    f.results().widgets().btn_vt_selected->click();
    EXPECT_EQ(f.t.prompts->texts(Kind::Warning),
              QStringList{"Add a VirusTotal API key in the dedicated field or in VT_API_KEY."});
}

TEST(SecurityCenter, QuarantinedCopyStandsForTheOriginalAndIsNeverUploaded) {
    SecurityFixture f;
    const fs::path file = fresh_folder("quarantined original") / "Payload.exe";
    write(file, "original bytes");
    // Hashed before quarantining, since afterwards nothing is left at the path.
    const std::string original_digest = sha256_file(file);
    quarantine_file(file, f.backup / "quarantine");
    f.server.answer("GET", vt_not_found());
    // An upload would be accepted here, so a wrong one would show up as a recorded POST in the
    // loop below.
    f.server.answer("POST", vt_upload_accepted());

    // A finding without a recorded digest: the original's is read back from the protected copy.
    f.select_result(FileIssue{file, IssueKind::ZipCorruption, "bad archive", true});
    f.t.window->find_page<SecurityCenterPage>(QStringLiteral("security"))->virus_total_selected();
    ASSERT_TRUE(f.short_tasks_done());
    EXPECT_TRUE(f.t.console().contains("[i] Using quarantined copy for security action:"));
    // The lookup uses the digest of the original bytes, not that of the protected copy as it lies
    // on disk.
    EXPECT_EQ(f.looked_up(), std::set<std::string>{original_digest});
    for (const auto& request : f.server.requests()) {
        EXPECT_NE(request.method, "POST");
    }
    EXPECT_TRUE(f.t.console().contains("VirusTotal has no report for Payload.exe"));

    // The selection is unchanged, so the digest action has to find the quarantined copy by the
    // original path on its own.
    f.page().show_selected_hash();
    ASSERT_TRUE(f.short_tasks_done());
    EXPECT_EQ(f.t.prompts->texts(Kind::Information).last(),
              "SHA256\n\nFile: Payload.exe\n\n" + QString::fromStdString(original_digest));
    EXPECT_TRUE(
        f.t.console().contains("[i] SHA256 for Payload.exe: " + QString::fromStdString(original_digest)));

    // Letter case tells paths apart here, as the file system does.
    const fs::path other_case = file.parent_path() / "payload.exe";
    // "payload.exe" differs from the quarantined "Payload.exe" by one capital. It must be found
    // where the platform ignores case in paths and must not be found elsewhere.
    EXPECT_EQ(f.page().find_quarantine_entry_by_original_path(other_case).has_value(),
              platform::paths_ignore_case());
    EXPECT_TRUE(f.page().find_quarantine_entry_by_original_path(file).has_value());
}

TEST(SecurityCenter, HashActionsOnTheSelectedFinding) {
    SecurityFixture f;
    const fs::path file = fresh_folder("hash") / "doc.pdf";
    write(file, "pdf bytes");
    const QString digest = QString::fromStdString(sha256_file(file));

    // Nothing is selected yet, so this is refused directly and no short task has to be awaited.
    f.page().show_selected_hash();
    EXPECT_EQ(f.t.prompts->texts(Kind::Information),
              QStringList{"Select a result or a detected threat first."});

    f.select_result(FileIssue{file, IssueKind::ReadError, "unreadable", false});
    f.page().copy_selected_hash();
    ASSERT_TRUE(f.short_tasks_done());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), digest);
    EXPECT_TRUE(f.t.console().contains("[+] SHA256 copied to clipboard for: " + path_to_qstring(file)));

    fs::remove(file);
    // The finding is still selected, but its file is neither on disk nor in the store, so there is
    // nothing to hash.
    f.page().show_selected_hash();
    EXPECT_EQ(f.t.prompts->texts(Kind::Warning),
              QStringList{"The selected file is no longer available on disk or in quarantine."});

    // A quarantined copy that cannot be read back is an error box, not the end of the program.
    write(file, "again");
    // The selected finding is not set again: it leads to this entry through the same original
    // path.
    const QuarantineEntry entry = quarantine_file(file, f.backup / "quarantine");
    write_bytes(entry.quarantined_path, "damaged");
    // Damage prevents reading back an encrypted copy; without encryption the changed bytes could
    // still be read, so the error is not expected there.
    if (entry.encrypted) {
        f.page().show_selected_hash();
        ASSERT_TRUE(f.short_tasks_done());
        EXPECT_EQ(f.t.prompts->texts(Kind::Critical).size(), 1);
    }
}

// The one-shot check and the digest actions run off the GUI thread: against a service that answers after
// 3 s (and a large file to hash), the window keeps beating, the actions that would start another are
// disabled while one runs, and the result and its texts arrive as before.
TEST(SecurityCenter, ShortOperationsKeepTheWindowResponsive) {
    // Describes one action to trigger, and `check` looks at the outcome that belongs to that
    // action alone. What holds for all of them is checked in the loop.
    struct Case {
        const char* name;
        const char* action;  // the published action
        bool quarantined;    // the finding's file lies in the quarantine only
        std::function<void(SecurityFixture&, const std::string& digest)> check;
    };
    const Case cases[] = {
        {"VirusTotal Selected", "virustotal_selected", false,
         [](SecurityFixture& f, const std::string& digest) {
             EXPECT_TRUE(f.t.console().contains("VirusTotal existing report for slow.bin"));
             EXPECT_EQ(f.opened.urls,
                       QStringList{"https://www.virustotal.com/gui/file/" + QString::fromStdString(digest)});
             EXPECT_EQ(f.t.window->frame().status_label->text(), "VirusTotal check completed");
         }},
        {"VirusTotal Selected, quarantined copy", "virustotal_selected", true,
         [](SecurityFixture& f, const std::string& digest) {
             EXPECT_TRUE(f.t.console().contains("[i] Using quarantined copy for security action:"));
             EXPECT_EQ(f.looked_up(), std::set<std::string>{digest});
             EXPECT_EQ(f.t.window->frame().status_label->text(), "VirusTotal check completed");
         }},
        {"Calculate Selected SHA256", "calculate_selected_sha256", false,
         [](SecurityFixture& f, const std::string& digest) {
             EXPECT_EQ(f.t.prompts->texts(Kind::Information),
                       QStringList{"SHA256\n\nFile: slow.bin\n\n" + QString::fromStdString(digest)});
             EXPECT_TRUE(
                 f.t.console().contains("[i] SHA256 for slow.bin: " + QString::fromStdString(digest)));
             EXPECT_EQ(f.t.window->frame().status_label->text(), "SHA256 calculated");
         }},
        {"Copy Selected SHA256", "copy_selected_sha256", false,
         [](SecurityFixture& f, const std::string& digest) {
             EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdString(digest));
             EXPECT_EQ(f.t.window->frame().status_label->text(), "SHA256 copied");
         }},
    };
    // Each case has its own window and server, so console, opened pages and request counts start
    // empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SecurityFixture f;
        const fs::path file = fresh_folder("slow check") / "slow.bin";
        // Large enough that hashing it on the GUI thread would be felt.
        write(file, std::string(64 * 1024 * 1024, 's'));
        // Hashing 64 MiB takes time on this very thread, so it is done before the heartbeat
        // starts.
        const std::string digest = sha256_file(file);
        f.server.answer("GET", vt_report(0, 0));
        // Delays the reply on the server's side. A window that waited for it would miss its beat
        // for about 3 s, well over the limit of 1 s. The two digest actions have the large file as
        // their load instead.
        f.server.on_request([](const RecordedRequest&) { std::this_thread::sleep_for(3s); });
        if (c.quarantined) {
            quarantine_file(file, f.backup / "quarantine");
            // The finding carries its digest, unlike the one in the quarantined-copy test above.
            // The lambda is called on the spot to fill in the summary.
            f.select_result(detection_issue(file, [&] {
                VtScanSummary summary;
                summary.sha256 = digest;
                summary.suspicious = 1;
                summary.threat_label = "Grey";
                return summary;
            }()));
        } else {
            f.select_result(FileIssue{file, IssueKind::ReadError, "unreadable", false});
        }
        f.t.window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f.t.window.get()));
        QAction* action = f.t.window->page_action(QString::fromLatin1(c.action));
        ASSERT_NE(action, nullptr);
        Heartbeat heartbeat;
        const auto pressed = std::chrono::steady_clock::now();
        action->trigger();
        // `trigger()` has to return with the work still going on in the background; the reply
        // alone would take 3 s.
        EXPECT_LT(std::chrono::steady_clock::now() - pressed, 1s) << "the action waited on its work";
        // No events are processed between the trigger and these checks, so the actions must be
        // disabled by the trigger itself. All three are, including the one that was started.
        for (const char* other :
             {"virustotal_selected", "calculate_selected_sha256", "copy_selected_sha256"}) {
            EXPECT_FALSE(f.t.window->page_action(QString::fromLatin1(other))->isEnabled()) << other;
        }
        // The Results tab shows the same check on a button of its own, disabled with the action.
        QPushButton* results_button =
            button_captioned(f.t.window->page(QStringLiteral("results"))->widget(), "VirusTotal Selected");
        // The button is found by its caption, so a changed caption ends the test here and not in a
        // null pointer below.
        ASSERT_NE(results_button, nullptr);
        EXPECT_FALSE(results_button->isEnabled());
        // Up to 30 s, to leave room for the delayed reply and the hashing on a slow machine.
        ASSERT_TRUE(f.short_tasks_done(30000));
        // The heartbeat runs a little past the end, so a stall while the result is being shown
        // counts too.
        QTest::qWait(100);
        EXPECT_LT(heartbeat.longest_gap(), 1s);
        // The end of the work must enable the controls again, or no second check could be started.
        EXPECT_TRUE(action->isEnabled());
        EXPECT_TRUE(results_button->isEnabled());
        EXPECT_TRUE(f.t.prompts->texts(Kind::Critical).isEmpty());
        EXPECT_FALSE(f.t.window->frame().detail_label->text().isEmpty());
        // Comes last, when the task is over and its texts have arrived.
        c.check(f, digest);
    }
}

}  // namespace
}  // namespace tarvenix::test
