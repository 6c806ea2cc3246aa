// The Security Center's Overview and Threats sub-tabs in the real window: the detections of the current
// results, the threat alert, the four actions on the selected detection and the security exports.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>

#include "app/shell/constants.h"
#include "app/shell/settings_text.h"
#include "engine/quarantine_store.h"
#include "security/detection.h"
#include "security/security_exports.h"
#include "security/sha256.h"
#include "security/ui/live_protection.h"
#include "security/ui/threat_alert_dialog.h"
#include "security_window_fixture.h"
#include "support/gui/live_protection_probe.h"
#include "support/vt_replies.h"

namespace tarvenix::test {

namespace {

using Kind = ScriptedPrompts::Kind;

// A detection as the scan records it, through the scan's own message builder.
FileIssue detection(const fs::path& path, const std::string& label, long long malicious, long long suspicious,
                    const std::string& digest = std::string(64, 'a')) {
    // The default digest has 64 characters, the length of a SHA-256 in hex, so a caller that does
    // not care about the report link can leave it out. The severity follows from the two counts: 7
    // and 1 gives "Dangerous", 0 and 2 gives "Warning".
    VtScanSummary summary;
    summary.sha256 = digest;
    summary.malicious = malicious;
    summary.suspicious = suspicious;
    summary.threat_label = label;
    return detection_issue(path, summary);
}

// Binary mode keeps line ends as they were written, so the CSV comparisons can see "\r\n". A file
// that cannot be opened gives an empty string, not an error.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct ThreatFixture : SecurityFixture {
    ThreatFixture() {
        // The texts are copied before the click because the dialog belongs to the caller and may
        // be gone once the runner returns.
        page().set_dialog_runner([this](QDialog& dialog) {
            // The cast is to a reference, so any other dialog handed to the runner throws
            // std::bad_cast instead of being passed over.
            auto& alert = dynamic_cast<ThreatAlertDialog&>(dialog);
            alerts.push_back(alert.banner()->text());
            alert_text = alert.overview()->toPlainText();
            (press_open_threats ? alert.open_threats_button() : alert.close_button())->click();
            // Read after the click, so the page gets the result that the pressed button left on
            // the dialog.
            return dialog.result();
        });
    }
    // Goes through view(), which builds the tab. A test about the state before the first show must
    // not call this, nor any helper that uses it.
    QTableWidget& table() { return *view().antivirus_threats_table; }
    // The item must exist, since a missing row or column would mean a null pointer here. Tests
    // therefore check the row count before they read cells.
    QString cell(int row, int column) { return table().item(row, column)->text(); }
    QString card(const shell::Card& card) const { return card.value->text(); }
    // Hands results straight to the results view, so no scan runs and the server is not asked.
    // Only the quarantined figure is passed on; nothing is stored by this call, and stored() stays
    // as it was.
    void show_results(const std::vector<FileIssue>& issues, long long quarantined = 0) {
        results().handle_results(issues, static_cast<long long>(issues.size()), quarantined);
    }
    void select_row(int row) { table().selectRow(row); }
    // The quarantine's entries, as its index lists them.
    std::size_t stored() const {
        // The folder may not exist before something is first quarantined, and that counts as zero
        // entries without an index being read.
        return fs::exists(backup / "quarantine") ? load_quarantine_entries(backup / "quarantine").size() : 0;
    }

    std::vector<QString> alerts;  // each alert's banner
    QString alert_text;
    // With true, the runner presses "Open Threats Center", so raising an alert also moves the
    // window to the Threats sub-tab.
    bool press_open_threats = true;
};

// Runs the whole path: folder choice, scan, lookup by digest, results, table, cards and alert. The
// accent and the space in the paths also take them through the conversions between fs::path and
// QString.
TEST(ThreatViews, AScanWithAMaliciousAndASuspiciousFileFillsTheViewsAndRaisesTheAlertOnce) {
    ThreatFixture f;
    const fs::path root = fresh_folder("threat scan");
    const fs::path malicious = root / "évil.exe";
    const fs::path suspicious = root / "grey.exe";
    write(malicious, "evil bytes");
    write(suspicious, "grey bytes");
    // The answer is keyed by the digest of the file's bytes, so the file has to be written first.
    // The different contents of the two files give two digests and so two separate answers.
    f.server.answer("GET", vt_lookup_target(sha256_file(malicious)),
                    vt_report(7, 1, "{" + vt_engine("E1", "malicious", "Trojan.Evil") + "}"));
    f.server.answer("GET", vt_lookup_target(sha256_file(suspicious)),
                    vt_report(0, 2, "{" + vt_engine("E2", "suspicious", "Grey.Tool") + "}"));
    f.choose_folder(root);
    f.view().btn_run_vt_scan->click();
    ASSERT_TRUE(f.t.wait_for_end());
    // The alert is waited for on its own, because the end of the scan does not promise that the
    // alert has already run.
    ASSERT_TRUE(wait_until([&] { return !f.alerts.empty(); }, 5000));

    ASSERT_EQ(f.table().rowCount(), 2);
    // The order of the two rows is left open. If the malicious file is in row 1, red is 1 and 1 -
    // red is 0, the grey file's row. The next check is still needed, since any mismatch in row 0
    // also yields 1.
    const int red = f.cell(0, 0) == path_to_qstring(malicious) ? 0 : 1;
    EXPECT_EQ(f.cell(red, 0), path_to_qstring(malicious));
    EXPECT_EQ(f.cell(red, 2), "Dangerous");
    EXPECT_EQ(f.cell(red, 3), "7");
    EXPECT_EQ(f.cell(1 - red, 2), "Warning");
    // The red has to cover all six columns with white text, not just the severity cell. NoBrush on
    // the other row means that no background was set there, which leaves the table's own row
    // colours visible.
    for (int column = 0; column < 6; ++column) {
        EXPECT_EQ(f.table().item(red, column)->background().color(), QColor("#b83b3b")) << column;
        EXPECT_EQ(f.table().item(red, column)->foreground().color(), QColor("#ffffff")) << column;
        EXPECT_EQ(f.table().item(1 - red, column)->background().style(), Qt::NoBrush) << column;
    }
    EXPECT_EQ(f.view().detections_counter->text(), "2 detected items");
    EXPECT_EQ(f.card(f.view().dangerous_card), "1");
    EXPECT_EQ(f.card(f.view().suspicious_card), "1");
    // The card is compared with the store itself, and the next line pins that number to 1: one of
    // the two detected files was quarantined by the scan, without a click.
    EXPECT_EQ(f.card(f.view().quarantined_card), QString::number(f.stored()));
    EXPECT_EQ(f.stored(), 1u);

    // Two detections share a single alert; its banner counts both.
    ASSERT_EQ(f.alerts.size(), 1u);
    EXPECT_TRUE(f.alerts[0].startsWith("Detected 2 threat item(s)."));
    EXPECT_TRUE(
        f.alert_text.contains("Automatically quarantined: 1\nDangerous files: 1\nSuspicious files: 1"));
    // "Open Threats Center" brings the Threats sub-tab of the Security Center forward.
    EXPECT_EQ(f.t.window->frame().tabs->currentIndex(), 4);
    // Index 2 is the Threats sub-tab, the same one that the page path "security/threats" opens.
    EXPECT_EQ(f.view().security_tabs->currentIndex(), 2);
}

TEST(ThreatViews, CardsCountTheWholeQuarantineAndOnlyDangerousRowsAreRed) {
    ThreatFixture f;
    const fs::path folder = fresh_folder("older quarantine");
    // These files go into the store through the engine and never appear as results, so a card
    // reading 2 can only have counted the quarantine itself.
    for (const char* name : {"old-1.exe", "old-2.exe"}) {
        write(folder / name, name);
        quarantine_file(folder / name, f.backup / "quarantine");
    }
    // A damaged archive is a result but not a detection, so it adds no row and leaves both
    // severity cards at 0.
    f.show_results({{folder / "a.zip", IssueKind::ZipCorruption, "CRC mismatch", true}});
    EXPECT_EQ(f.table().rowCount(), 0);
    EXPECT_EQ(f.view().detections_counter->text(), "0 detected items");
    EXPECT_EQ(f.card(f.view().dangerous_card), "0");
    EXPECT_EQ(f.card(f.view().suspicious_card), "0");
    EXPECT_EQ(f.card(f.view().quarantined_card), "2");
    // Even when asked for directly, the alert does not run while there are no detections.
    f.page().show_antivirus_alert();
    EXPECT_TRUE(f.alerts.empty());

    // Outside text is shown as it came, never as markup.
    const QString hostile = QStringLiteral("<b>Grey</b><img src x>");
    // No engine calls the file malicious and two call it suspicious, which makes it a "Warning"
    // without the red background.
    f.show_results({detection(folder / "grey.exe", hostile.toStdString(), 0, 2)});
    ASSERT_EQ(f.table().rowCount(), 1);
    EXPECT_EQ(f.cell(0, 1), hostile);
    EXPECT_EQ(f.cell(0, 2), "Warning");
    EXPECT_EQ(f.table().item(0, 0)->background().style(), Qt::NoBrush);
    EXPECT_EQ(f.card(f.view().dangerous_card), "0");
    EXPECT_EQ(f.card(f.view().suspicious_card), "1");
    // A suspicious-only result raises no alert; asked for, the alert shows the label as typed.
    EXPECT_TRUE(f.alerts.empty());
    f.page().show_antivirus_alert();
    ASSERT_EQ(f.alerts.size(), 1u);
    EXPECT_TRUE(f.alerts[0].contains(hostile));
    // The overview tallies detections by label, so the one file with this label reads as the label
    // followed by ": 1".
    EXPECT_TRUE(f.alert_text.contains(hostile + ": 1"));
    // A bare dialog shows that the widgets are set up this way before any text arrives. A QLabel
    // left at its default format would guess whether a text is markup.
    ThreatAlertDialog dialog;
    EXPECT_EQ(dialog.banner()->textFormat(), Qt::PlainText);
    EXPECT_FALSE(dialog.overview()->acceptRichText());
}

// The alert's sheet paints "Open Threats Center" red and "Close" in the dialog's blue.
TEST(ThreatViews, AlertButtonsWearTheirOwnColours) {
    ThreatAlertDialog dialog;
    dialog.show();
    // Lets the pending show, layout and style work happen before the picture is taken.
    QApplication::processEvents();
    const QImage image = dialog.grab().toImage();
    const auto colour_of = [&](QPushButton* button) {
        // The picture is of the whole dialog, so the button's point is mapped into dialog
        // coordinates. Six pixels above the lower edge, at half the width, lies on the button's
        // fill beneath its caption. The coordinates match image pixels at a device pixel ratio of
        // 1.
        return image.pixelColor(button->mapTo(&dialog, QPoint(button->width() / 2, button->height() - 6)))
            .name();
    };
    // QColor::name() gives lower-case "#rrggbb", so the expected colours must be written the same
    // way.
    EXPECT_EQ(colour_of(dialog.open_threats_button()), "#b83b3b");
    EXPECT_EQ(colour_of(dialog.close_button()), "#173249");
    EXPECT_EQ(dialog.windowTitle(), "Tarvenix Threat Alert");
    EXPECT_EQ(dialog.size(), QSize(680, 480));
}

TEST(ThreatViews, TableShapeAndLayout) {
    ThreatFixture f;
    QTableWidget& table = f.table();
    ASSERT_EQ(table.columnCount(), 6);
    const QStringList headers = {"Path", "Threat Type", "Severity", "Malicious", "Suspicious", "Details"};
    for (int column = 0; column < 6; ++column) {
        EXPECT_EQ(table.horizontalHeaderItem(column)->text(), headers[column]);
    }
    // Path and Details share the spare width, while a count column such as Malicious takes only
    // what its content needs.
    EXPECT_EQ(table.horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
    EXPECT_EQ(table.horizontalHeader()->sectionResizeMode(3), QHeaderView::ResizeToContents);
    EXPECT_EQ(table.horizontalHeader()->sectionResizeMode(5), QHeaderView::Stretch);
    EXPECT_EQ(table.selectionBehavior(), QAbstractItemView::SelectRows);
    // With editing off, a double click on a cell is free to open the detection's folder and cannot
    // change the text.
    EXPECT_EQ(table.editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(table.alternatingRowColors());
    EXPECT_EQ(table.verticalHeader()->defaultSectionSize(), 28);
    EXPECT_EQ(f.view().btn_delete_threat->objectName(), "danger");
    EXPECT_TRUE(f.view().antivirus_overview_box->toPlainText().startsWith(
        "How it works:\n1. Add or paste your VirusTotal API key in Scan Setup."));
}

TEST(ThreatViews, EachButtonAndTheDoubleClickActOncePerUse) {
    ThreatFixture f;
    const SecurityCenterWidgets& w = f.view();
    // No results have been shown yet, so nothing is selected. The prompts are cleared for each
    // button and the whole list is compared, so a click connected twice would show up as two
    // messages.
    for (QPushButton* button :
         {w.btn_open_threat, w.btn_quarantine_threat, w.btn_delete_threat, w.btn_open_vt_report}) {
        f.t.prompts->clear();
        button->click();
        EXPECT_EQ(f.t.prompts->texts(Kind::Information), QStringList{"Select a detection first."})
            << button->text().toStdString();
    }

    const fs::path file = fresh_folder("double click") / "x.exe";
    write(file, "x");
    f.show_results({detection(file, "Trojan.X", 2, 0)});
    // The window has to be shown with the Threats sub-tab in front, so that the table is laid out
    // and the cell has a real place to click.
    f.t.window->show();
    f.t.window->show_page(QStringLiteral("security/threats"));
    // visualRect() answers in viewport coordinates, which is why the mouse events go to the
    // viewport and not to the table.
    const QRect cell = f.table().visualRect(f.table().model()->index(0, 0));
    QTest::mouseClick(f.table().viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(f.table().viewport(), Qt::LeftButton, {}, cell.center());
    // Exactly one entry, and it is the folder that holds the file, not the file itself.
    EXPECT_EQ(f.opened.paths, QStringList{path_to_qstring(file.parent_path())});
}

TEST(ThreatViews, OpenTheDetectionsFolderOrReport) {
    ThreatFixture f;
    const fs::path folder = fresh_folder("open detection");
    const fs::path present = folder / "present.exe";
    write(present, "p");
    // 64 hex digits in mixed case: the report address must carry the digest as it came, without
    // changing its case.
    const std::string digest = "ABCDEF0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789";
    // The second result is written by hand because it needs what the helper cannot give: a message
    // without a digest. Its file is never created either, so it serves both the missing file and
    // the missing report cases.
    f.show_results(
        {detection(present, "A", 1, 0, digest),
         {folder / "gone.exe", IssueKind::AntivirusDetection, "type=B, malicious=1, suspicious=0", false}});

    f.select_row(0);
    f.view().btn_open_threat->click();
    f.view().btn_open_vt_report->click();
    EXPECT_EQ(f.opened.paths, QStringList{path_to_qstring(folder)});
    EXPECT_EQ(f.opened.urls,
              QStringList{"https://www.virustotal.com/gui/file/" + QString::fromStdString(digest)});

    // Gone from disk (quarantined, say): its folder is the quarantine's; no digest, no report.
    f.select_row(1);
    // Nothing has been quarantined here, so the folder is made by hand to give the missing file's
    // button a place to open.
    fs::create_directories(f.backup / "quarantine");
    f.view().btn_open_threat->click();
    EXPECT_EQ(f.opened.paths.last(), path_to_qstring(f.backup / "quarantine"));
    f.view().btn_open_vt_report->click();
    EXPECT_EQ(f.t.prompts->texts(Kind::Information),
              QStringList{"No VirusTotal report link is available for this detection."});
    // Both actions stop at the missing file, before any question, so no answer is queued. Each
    // leaves one warning, hence the list of two equal texts below.
    for (QPushButton* button : {f.view().btn_quarantine_threat, f.view().btn_delete_threat}) {
        button->click();
    }
    EXPECT_EQ(f.t.prompts->texts(Kind::Warning),
              QStringList(2, "The detected file no longer exists on disk."));

    // With the file and the quarantine both gone there is nothing to open. The count of opened
    // paths stays at 2: the folder of the present file and the earlier quarantine folder.
    fs::remove_all(f.backup / "quarantine");
    f.view().btn_open_threat->click();
    EXPECT_EQ(f.t.prompts->texts(Kind::Warning).last(), "The selected path no longer exists.");
    EXPECT_EQ(f.opened.paths.size(), 2);
}

TEST(ThreatViews, QuarantineOrDeleteTheSelectedDetection) {
    struct Case {
        const char* name;
        bool quarantine;
        bool yes;
    };
    const Case cases[] = {
        {"quarantine, Yes", true, true},
        {"quarantine, No", true, false},
        {"delete, Yes", false, true},
        {"delete, No", false, false},
    };
    for (const Case& c : cases) {
        // A new window and emptied folders for each case, so that a file or a store entry from the
        // case before cannot count here.
        ThreatFixture f;
        const fs::path folder = fresh_folder("act on detection");
        const fs::path file = folder / "bad.exe";
        const fs::path other = folder / "other.exe";
        write(file, "bad bytes");
        write(other, "other bytes");
        // Two results share one path and a third has its own. That shows whether an action removes
        // results by path or just the selected row.
        f.show_results({detection(file, "A", 3, 0),
                        {file, IssueKind::ReadError, "unreadable", false},
                        detection(other, "B", 0, 1)});
        f.select_row(0);
        // Queued before the click, because the question is asked while the action is being
        // started.
        f.t.prompts->yes_no_answers.push_back(c.yes);
        (c.quarantine ? f.view().btn_quarantine_threat : f.view().btn_delete_threat)->click();
        // This has to hold after a No as well, when the file is left alone.
        ASSERT_TRUE(f.t.wait_for_end()) << c.name;
        const QStringList questions = f.t.prompts->texts(Kind::Question);
        ASSERT_EQ(questions.size(), 1) << c.name;
        EXPECT_EQ(questions[0], QString(c.quarantine ? "Move the detected file to quarantine?\n\n"
                                                     : "Permanently delete the detected file?\n\n") +
                                    path_to_qstring(file))
            << c.name;
        // The file leaves its place after either kind of Yes. The store tells the two apart:
        // quarantine leaves 1 entry, deletion leaves 0.
        EXPECT_EQ(fs::exists(file), !c.yes) << c.name;
        EXPECT_EQ(f.stored(), c.quarantine && c.yes ? 1u : 0u) << c.name;
        // Every result of the path leaves the views; the others stay.
        EXPECT_EQ(f.results().issue_count(), c.yes ? 1u : 3u) << c.name;
        // The table counts detections only. Before the action there are 3 results but 2 rows, as
        // the read error has no row; after a Yes both figures are 1, the other file.
        EXPECT_EQ(f.table().rowCount(), c.yes ? 1 : 2) << c.name;
        EXPECT_EQ(f.view().detections_counter->text(), c.yes ? "1 detected items" : "2 detected items");
        EXPECT_EQ(f.card(f.view().quarantined_card), QString::number(f.stored())) << c.name;
        if (c.yes) {
            EXPECT_TRUE(f.t.console().contains(c.quarantine ? "[+] Threat moved to quarantine: "
                                                            : "[+] Threat permanently deleted: " +
                                                                  path_to_qstring(file)))
                << c.name;
            // The action ends with a status and a detail sentence.
            EXPECT_EQ(f.t.window->frame().status_label->text(),
                      c.quarantine ? "Threat quarantined" : "Threat deleted")
                << c.name;
            EXPECT_EQ(f.t.window->frame().detail_label->text(), c.quarantine
                                                                    ? "bad.exe was moved to the quarantine"
                                                                    : "bad.exe was deleted permanently")
                << c.name;
        }
    }
}

TEST(ThreatViews, AFailedQuarantineShowsTheErrorAndKeepsTheResults) {
    ThreatFixture f;
    const fs::path file = fresh_folder("failed quarantine") / "bad.exe";
    write(file, "bad bytes");
    // The quarantine folder's place is taken by a file, so the store cannot be written.
    fs::remove_all(f.backup);
    // write() makes the parent folder again, so the backup folder exists and only the quarantine's
    // name is taken.
    write(f.backup / "quarantine", "not a folder");
    f.show_results({detection(file, "A", 3, 0), {file, IssueKind::ReadError, "unreadable", false}});
    f.select_row(0);
    f.t.prompts->clear();
    f.t.prompts->yes_no_answers.push_back(true);
    f.view().btn_quarantine_threat->click();
    ASSERT_TRUE(f.t.wait_for_end());
    EXPECT_EQ(f.t.prompts->texts(Kind::Critical).size(), 1);
    EXPECT_EQ(f.t.window->frame().status_label->text(), "Quarantine failed");
    EXPECT_EQ(f.t.window->frame().detail_label->text(), "The detected file stayed where it was");
    EXPECT_TRUE(fs::exists(file));
    // Results are dropped only once the file has really been moved. After the failure both results
    // of the path remain, one of them a detection.
    EXPECT_EQ(f.results().issue_count(), 2u);
    EXPECT_EQ(f.table().rowCount(), 1);

    // Without a backup folder there is no quarantine to move it to.
    f.t.window->workspace().set_backup_folder(QString());
    f.t.prompts->clear();
    f.view().btn_quarantine_threat->click();
    EXPECT_EQ(f.t.prompts->texts(Kind::Information),
              QStringList{"Enter the backup folder that holds the quarantine."});
    // The missing folder is reported before the user is asked to confirm, so no question may
    // appear.
    EXPECT_TRUE(f.t.prompts->texts(Kind::Question).isEmpty());
}

TEST(ThreatViews, SecuritySummaryIsWrittenWhereTheOperatorChose) {
    ThreatFixture f;
    const fs::path folder = fresh_folder("summary export");
    // The report file's folder is where the save dialog is expected to open.
    f.t.window->workspace().set_report_file(path_to_qstring(folder / "report.txt"));
    // The summary must repeat the target as typed: the tilde is not expanded and the umlaut is
    // kept.
    f.t.window->workspace().set_target_folder(QStringLiteral("~/target ü"));
    f.show_results({{folder / "a.zip", IssueKind::ZipCorruption, "CRC", true}});
    const fs::path file = folder / "summary.txt";
    f.t.prompts->path_answers.push_back(path_to_qstring(file));
    f.page().export_security_summary();
    ASSERT_EQ(f.t.prompts->save_requests.size(), 1u);
    EXPECT_EQ(f.t.prompts->save_requests[0].title, "Export Security Summary");
    EXPECT_EQ(f.t.prompts->save_requests[0].directory, path_to_qstring(folder));
    EXPECT_EQ(f.t.prompts->save_requests[0].proposed_name, "tarvex_security_summary.txt");
    const std::string text = read_text(file);
    // rfind() from position 0 can only match at the very start, so a result of 0 means "starts
    // with" and a failure does not search the whole text.
    EXPECT_EQ(
        text.rfind("Tarvenix Security Summary\n================================\n\nMode: Standard mode\n"
                   "Target Folder: ~/target ü\nReport File: " +
                       (folder / "report.txt").string(),
                   0),
        0u)
        << text;
    // The single repairable result gives 1 in both totals and one breakdown line. Nothing was
    // quarantined, so that count is 0.
    EXPECT_NE(text.find("\nTotal Issues: 1\nRepairable Issues: 1\nQuarantine Items: 0\n\nIssue Breakdown:\n"
                        " - zip-corruption: 1"),
              std::string::npos)
        << text;
    EXPECT_TRUE(f.t.console().contains("[+] Security summary exported to: " + path_to_qstring(file)));

    // A place that cannot be written: an error box, nothing logged.
    f.t.prompts->path_answers.push_back(path_to_qstring(folder / "summary.txt" / "inside.txt"));
    f.page().export_security_summary();
    EXPECT_EQ(f.t.prompts->texts(Kind::Critical).size(), 1);
    EXPECT_FALSE(f.t.console().contains("inside.txt"));
}

// The bundle takes its settings from the saved file when that can be parsed, with the key taken
// out, and otherwise from the window's current fields. The cases cover both sources.
TEST(ThreatViews, AuditBundleHoldsFourFilesAndNeverTheKey) {
    struct Case {
        const char* name;
        std::optional<std::string> saved;  // the settings file, or none
        bool unreadable_warning;
    };
    const Case cases[] = {
        {"protected key",
         std::string(
             R"({"target_folder": "/scan", "save_vt_key": true, "vt_api_key_protected": "AQAAANCM"})"),
         false},
        {"older plain key", std::string(R"({"vt_api_key": "secret-key", "drive": "C:"})"), false},
        {"unparseable", std::string(R"({"vt_api_key": "secret-key", )"), true},
        {"no saved file", std::nullopt, false},
    };
    for (const Case& c : cases) {
        ThreatFixture f;
        // The settings path does not belong to one fixture, so what an earlier case left there has
        // to go before this case sets up its own.
        fs::remove(SETTINGS_FILE());
        if (c.saved) {
            // Written after the window was built, with values that differ from its fields, so the
            // bundle shows whether the export reads the file.
            write(SETTINGS_FILE(), *c.saved);
        }
        // The window holds the same key text as the older saved files, so one search finds a leak
        // from either source.
        f.t.window->workspace().set_vt_api_key(QStringLiteral("secret-key"));
        f.t.window->workspace().set_target_folder(QStringLiteral("/tärget"));
        const fs::path chosen = fresh_folder("bundle target");
        const fs::path bundle = chosen / "tarvex_audit_bundle";
        // The second round exports over the bundle of the first, which must succeed too. That is
        // why two success messages are expected below.
        for (int round = 0; round < 2; ++round) {
            f.t.prompts->path_answers.push_back(path_to_qstring(chosen));
            f.page().export_audit_bundle();
        }
        ASSERT_TRUE(f.t.prompts->texts(Kind::Critical).isEmpty()) << c.name;
        const std::string settings = read_text(bundle / "workspace_settings.json");
        // This name is also the start of "vt_api_key_protected", so one search rules out both the
        // plain and the protected entry.
        EXPECT_EQ(settings.find("vt_api_key"), std::string::npos) << c.name << settings;
        EXPECT_EQ(settings.find("secret-key"), std::string::npos) << c.name;
        EXPECT_NE(settings.back(), '\n') << c.name;
        if (c.saved && !c.unreadable_warning) {
            EXPECT_EQ(settings, *security::settings_without_key(*c.saved)) << c.name;
        } else {
            EXPECT_NE(settings.find("\"target_folder\": \"/t\\u00e4rget\""), std::string::npos)
                << c.name << settings;
            EXPECT_EQ(settings.rfind("{\n  \"target_folder\"", 0), 0u) << c.name << settings;
        }
        // Only the unparseable file earns the warning. A file that was never saved falls back to
        // the current settings without a word.
        EXPECT_EQ(
            f.t.console().contains("[!] The saved workspace settings could not be read; the audit bundle "
                                   "holds the current settings instead."),
            c.unreadable_warning)
            << c.name;
        // Without results the CSV still has its header line, ended by "\r\n".
        EXPECT_EQ(read_text(bundle / "results.csv"), "path,issue_type,repairable,message\r\n") << c.name;
        EXPECT_EQ(read_text(bundle / "security_summary.txt")
                      .rfind("Tarvenix Audit Bundle\n============================\n\n", 0),
                  0u)
            << c.name;
        EXPECT_TRUE(fs::exists(bundle / "console_log.txt")) << c.name;
        const QStringList infos = f.t.prompts->texts(Kind::Information);
        ASSERT_EQ(infos.size(), 2) << c.name;
        EXPECT_EQ(infos[1], "Audit bundle exported successfully.\n\n" + path_to_qstring(bundle)) << c.name;
        EXPECT_EQ(f.t.window->frame().status_label->text(), "Audit bundle exported") << c.name;
    }
    // Leaves no settings file behind for a window built later in the same test home.
    fs::remove(SETTINGS_FILE());
}

TEST(ThreatViews, AuditBundleCarriesEveryResultAndTheWholeConsole) {
    ThreatFixture f;
    const fs::path folder = fresh_folder("bundle results");
    // Each value tries one CSV rule: a comma in a path, quotes in a message, and a message that
    // starts with "=".
    f.show_results({{folder / "a,b.zip", IssueKind::ZipCorruption, "say \"hi\"", true},
                    {folder / "c.txt", IssueKind::ReadError, "=cmd", false}});
    // A filter that hides a row does not narrow the export.
    f.results().widgets().filter_combo->setCurrentIndex(1);
    f.t.window->log(QStringLiteral("[i] a line of the console"));
    f.t.prompts->path_answers.push_back(path_to_qstring(folder));
    // Taken before the export, so the log in the bundle is expected to hold the console as it
    // stood then, without lines that the export adds afterwards.
    const QString console_before = f.t.window->console_text();
    f.page().export_audit_bundle();
    const fs::path bundle = folder / "tarvex_audit_bundle";
    // A field with a comma or quotes is wrapped in quotes and its inner quotes are doubled: say
    // "hi" becomes "say ""hi""". The message =cmd gets a leading apostrophe, so a spreadsheet
    // takes it as text and not as a formula.
    EXPECT_EQ(read_text(bundle / "results.csv"),
              "path,issue_type,repairable,message\r\n\"" + (folder / "a,b.zip").string() +
                  "\",zip-corruption,yes,\"say \"\"hi\"\"\"\r\n" + (folder / "c.txt").string() +
                  ",read-error,no,'=cmd\r\n");
    const std::string console = read_text(bundle / "console_log.txt");
    EXPECT_NE(console.find("[i] a line of the console"), std::string::npos);
    EXPECT_EQ(QString::fromStdString(console), console_before);

    // A chosen folder that cannot hold the bundle: an error box, no success.
    f.t.prompts->clear();
    // The chosen "folder" is the CSV file just written, so the bundle's folder cannot be created
    // inside it.
    f.t.prompts->path_answers.push_back(path_to_qstring(bundle / "results.csv"));
    f.page().export_audit_bundle();
    EXPECT_EQ(f.t.prompts->texts(Kind::Critical).size(), 1);
    EXPECT_TRUE(f.t.prompts->texts(Kind::Information).isEmpty());
}

// Live detections, the live protection badge and the target all reach a tab never shown, which builds no
// widget for them; its first show displays the state as it then stands, and the view follows what comes next.
TEST(ThreatViews, ThePageWorksBeforeItsFirstShowWhichShowsTheStateAsItStands) {
    ThreatFixture f;
    const fs::path root = fresh_folder("unseen downloads");
    f.t.prompts->path_answers.push_back(path_to_qstring(root));
    // Called on the page itself, because choose_folder() clicks a button of the view and would
    // build the tab too early.
    f.page().pick_vt_folder();
    LiveProtection& live = f.page().live_protection();
    live.update_live_monitor_status(QStringLiteral("Live protection active"),
                                    QStringLiteral("Watching downloads"));
    live.on_live_monitor_detection(detection(root / "evil.exe", "Trojan.Evil", 7, 1), false);
    // Its own digest and path keep this detection distinct from the first, which uses the helper's
    // default digest.
    live.on_live_monitor_detection(detection(root / "grey.exe", "Grey.Tool", 0, 2, std::string(64, 'b')),
                                   false);
    // Two detections arrived, one malicious and one merely suspicious, but only one alert was
    // raised.
    EXPECT_EQ(f.t.prompts->texts(Kind::Alert).size(), 1);
    EXPECT_EQ(f.page().detection_rows().size(), 2u);
    EXPECT_EQ(f.page().badge_text(), "LIVE PROTECTION ACTIVE");
    // These two checks must stay ahead of any use of view() or page().widget(), which would build
    // the widgets they say are absent.
    EXPECT_TRUE(f.page().findChildren<QWidget*>().isEmpty());
    EXPECT_EQ(f.t.window->findChild<QWidget*>(QStringLiteral("securityCenterPage")), nullptr);

    // This first show builds the view. The checks after it find the state gathered earlier, with
    // nothing sent again.
    ASSERT_TRUE(f.t.window->show_page(QStringLiteral("security/threats")));
    const SecurityCenterWidgets w =
        security_center_widgets(f.t.window->findChild<QWidget*>(QStringLiteral("securityCenterPage")));
    ASSERT_NE(w.antivirus_threats_table, nullptr);
    EXPECT_EQ(w.security_tabs->currentIndex(), 2);
    EXPECT_EQ(w.antivirus_threats_table->rowCount(), 2);
    EXPECT_EQ(w.detections_counter->text(), "2 detected items");
    EXPECT_EQ(f.card(w.dangerous_card), "1");
    EXPECT_EQ(f.card(w.suspicious_card), "1");
    EXPECT_EQ(f.card(w.quarantined_card), QString::number(f.stored()));
    // The field shows the resolved form of the chosen folder, so the expected value is resolved in
    // the same way.
    EXPECT_EQ(w.vt_file_edit->text(), path_to_qstring(resolved_path(root)));
    EXPECT_EQ(w.live_protection_badge->text(), "LIVE PROTECTION ACTIVE");
    const LiveProtectionWidgets live_panel = live_protection_widgets(f.page().widget());
    // indexOf() gives -1 for a widget that is not in the layout, so 0 or more means the live panel
    // sits in its slot.
    EXPECT_GE(w.live_panel_slot->indexOf(live_panel.panel), 0);
    EXPECT_EQ(live_panel.live_monitor_status_label->text(), "Live protection active");

    // The widget pointers fetched above are used again without another lookup, so the changes must
    // reach the view that is already open.
    f.page().reset_settings();
    EXPECT_TRUE(w.vt_file_edit->text().isEmpty());
    f.page().live_protection().update_live_monitor_status(QStringLiteral("Inactive"), QString());
    // The badge has its own wording for the monitor's state: the status "Inactive" appears on it
    // as "READY".
    EXPECT_EQ(w.live_protection_badge->text(), "LIVE PROTECTION READY");
}

}  // namespace
}  // namespace tarvenix::test
