// The Results tab's actions: re-check, open, copy, quarantine, delete, CSV export, report and backup.
#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>

#include "app/shell/constants.h"
#include "app/shell/paths.h"
#include "engine/folder_scan.h"
#include "engine/quarantine_store.h"
#include "results_test_support.h"
#include "security/ui/quarantine_page.h"
#include "support/gui/quarantine_probe.h"
#include "support/gui/table_selection.h"
#include "support/temp_dir.h"

namespace tarvenix::test {

using namespace tarvenix::shell;
namespace {

using security::QuarantinePage;
namespace fs = std::filesystem;
using Kind = ScriptedPrompts::Kind;

// The window with its backup folder (and so its quarantine) in a folder of the test's own.
struct ResultsFixture {
    // Runs once the members below are built, so the window already exists here. With the folder
    // set this early, a test that quarantines a file finds it again in the "quarantine" subfolder
    // of `backup`.
    ResultsFixture() { t.window->workspace().set_backup_folder(path_to_qstring(backup.path())); }
    // Wraps the window in a new probe per call. Findings handed over through one call are seen by
    // the next, because the state lives in the window and not in the probe.
    ResultsProbe page() { return results_page(*t.window); }
    // The page is looked up by its id and dereferenced at once, so a page of this type must be
    // registered under that id.
    QuarantinePage& quarantine() {
        return *t.window->find_page<QuarantinePage>(QStringLiteral("quarantine"));
    }
    QString console() { return t.console(); }
    // Presses a button whose work may run on the background task, and waits for that task's end.
    void press(QPushButton* button) {
        // If the wait fails, just this helper ends, as gtest's ASSERT returns from the function it
        // stands in. The calling test is marked as failed but goes on to its next check.
        button->click();
        ASSERT_TRUE(t.wait_for_end());
    }

    // Members are destroyed in reverse order, so the window goes first while both folder objects
    // still exist. Declaring `t` above them would let the window outlive the folders it works
    // with.
    TempDir backup;
    TempDir files;
    WindowUnderTest t;
};

// Takes three findings to the three outcomes a re-check has here: removed after a repair,
// rewritten as missing, and removed although nothing changed on disk. The names a, b and c fix the
// row numbers, since the table starts out sorted by path.
TEST(ResultsActions, RecheckClearsARepairedArchiveAndMarksADeletedFileMissing) {
    ResultsFixture f;
    const fs::path archive = f.files / "a.zip";
    const fs::path notes = f.files / "b.txt";
    const fs::path program = f.files / "c.exe";
    // Plain text has no ZIP structure, so inspect_file has something to report. It must, as its
    // result is dereferenced below without a test.
    write_bytes(archive, "no archive at all");
    // In UTF-8 the byte E9 opens a three-byte sequence. Here it is the last byte of the file and
    // nothing continues it, so the text is invalid and yields a finding.
    write_bytes(notes, "caf\xe9");
    // This content passes the file checks, so the detection for it is written by hand below
    // instead of coming from inspect_file.
    write_bytes(program, "healthy bytes");
    int detection_refreshes = 0;
    QObject::connect(&f.t.window->shell_signals(), &ShellSignals::results_changed,
                     [&] { ++detection_refreshes; });
    f.page().handle_results(
        {*inspect_file(archive),
         *inspect_file(notes),
         {program, IssueKind::AntivirusDetection, "type=trojan, malicious=3, suspicious=0", false}},
        3, 0);
    ASSERT_EQ(f.page().issue_count(), 3u);

    // The archive was repaired meanwhile: its finding goes.
    write_bytes(archive, valid_zip_bytes());
    select_result_row(f.page(), 0);
    // Arriving results raise results_changed as well. Zeroing the counter here makes the 1
    // expected below belong to the re-check alone.
    detection_refreshes = 0;
    results_widgets(*f.t.window).btn_rescan_selected->click();
    EXPECT_EQ(f.t.prompts->texts(Kind::Information),
              QStringList({"The selected file no longer shows the originally detected issue."}));
    EXPECT_TRUE(f.console().contains("[+] Issue cleared after re-scan: " + path_to_qstring(archive)));
    EXPECT_EQ(detection_refreshes, 1);
    ASSERT_EQ(f.page().issue_count(), 2u);

    // The text file was deleted meanwhile: its finding becomes "missing-file".
    fs::remove(notes);
    // With the archive's row gone, b.txt has moved up, so row 0 now means the text file.
    select_result_row(f.page(), 0);
    ASSERT_EQ(f.page().get_selected_issue()->path, notes);
    results_widgets(*f.t.window).btn_rescan_selected->click();
    const std::vector<FileIssue> rows = f.page().issue_rows();
    ASSERT_EQ(rows.size(), 2u);
    // The refreshed finding takes the place of the old one in the list, ahead of the detection,
    // instead of being appended.
    EXPECT_EQ(rows[0],
              (FileIssue{notes, IssueKind::MissingFile, "The file no longer exists on disk.", false}));
    EXPECT_TRUE(f.console().contains("[i] Issue refreshed for: " + path_to_qstring(notes)));
    // The new kind takes its place among the kinds.
    f.page().widgets().sort_combo->setCurrentIndex(1);
    // By path b.txt would come before c.exe. The reverse order here shows that the table sorts on
    // the refreshed kind: "antivirus-detection" comes before "missing-file".
    EXPECT_EQ(results_column(f.page(), 1), QStringList({"antivirus-detection", "missing-file"}));
    // Back to path order, where c.exe is row 1 below b.txt. In type order it would be row 0, and
    // the next selection would hit the other finding.
    f.page().widgets().sort_combo->setCurrentIndex(0);

    // A detection whose file passes the file checks is dropped: the re-check knows only those.
    select_result_row(f.page(), 1);
    ASSERT_EQ(f.page().get_selected_issue()->path, program);
    results_widgets(*f.t.window).btn_rescan_selected->click();
    // What remains is the missing-file finding for b.txt.
    EXPECT_EQ(f.page().issue_count(), 1u);
}

// Runs the actions in two states: with an empty list, where the operations are called directly,
// and with one finding whose file is absent, where the real buttons are clicked. In both, a single
// prompt of the expected kind and text is the whole answer.
TEST(ResultsActions, WithoutASelectionOrAFileEachActionSaysWhy) {
    struct Case {
        const char* name;
        // A pointer to member names a button without needing a window, so the tables can be built
        // before the fixture. The second loop resolves it against `s`.
        QPushButton* ResultsWidgets::*button;  // null: reached only through its operation
        Kind kind;
        QString text;
    };
    // The name is also the key into `operations`, so a row added here without a matching entry
    // there makes at() throw.
    const Case without_selection[] = {
        {"open", &ResultsWidgets::btn_open_selected, Kind::Information, "Select a result first."},
        {"copy", &ResultsWidgets::btn_copy_path, Kind::Information, "Select a result first."},
        {"rescan", &ResultsWidgets::btn_rescan_selected, Kind::Information, "Select a result first."},
        {"quarantine", &ResultsWidgets::btn_quarantine_selected, Kind::Information,
         "Select a file from the results first."},
        {"delete", &ResultsWidgets::btn_delete_selected, Kind::Information,
         "Select a file from the results first."},
        {"export", nullptr, Kind::Information, "There are no results to export."},
    };
    // In this table the name is just a label for failures, and the button is what gets pressed.
    // Copy, re-check and export have no row, as they also work for a finding whose file is gone.
    const Case file_gone[] = {
        {"open", &ResultsWidgets::btn_open_selected, Kind::Warning, "Calea selectata nu mai exista."},
        {"quarantine", &ResultsWidgets::btn_quarantine_selected, Kind::Warning,
         "Only existing files can be moved to quarantine."},
        {"delete", &ResultsWidgets::btn_delete_selected, Kind::Warning,
         "The selected file no longer exists."},
    };
    ResultsFixture f;
    // Records what the desktop is asked to open. It lives through both loops, so the empty list at
    // the end speaks for both.
    OpenedUrls opened;
    const ResultsWidgets s = results_widgets(*f.t.window);
    // Buttons are disabled without a selection; the operations still answer when reached another way.
    const std::map<std::string, std::function<void()>> operations = {
        {"open", [&] { f.page().open_selected(); }},
        {"copy", [&] { f.page().copy_selected_path(); }},
        {"rescan", [&] { f.page().rescan_selected_issue(); }},
        {"quarantine", [&] { f.page().quarantine_selected(); }},
        {"delete", [&] { f.page().delete_selected_file(); }},
        {"export", [&] { f.page().export_csv(); }},
    };
    for (const Case& c : without_selection) {
        // Drops the previous case's prompt, so that the size of 1 below counts this action alone.
        f.t.prompts->clear();
        operations.at(c.name)();
        ASSERT_EQ(f.t.prompts->shown.size(), 1u) << c.name;
        EXPECT_EQ(f.t.prompts->shown[0].kind, c.kind) << c.name;
        EXPECT_EQ(f.t.prompts->shown[0].text, c.text) << c.name;
    }

    // The path was not written to disk, so the file is absent from the start. Arriving findings
    // select their first row, which enables the buttons; click() on a disabled button does
    // nothing, and no prompt would show.
    f.page().handle_results(
        {{f.files / "gone.bin", IssueKind::MissingFile, "The file no longer exists on disk.", false}}, 1, 0);
    for (const Case& c : file_gone) {
        f.t.prompts->clear();
        (s.*c.button)->click();
        ASSERT_EQ(f.t.prompts->shown.size(), 1u) << c.name;
        EXPECT_EQ(f.t.prompts->shown[0].kind, c.kind) << c.name;
        EXPECT_EQ(f.t.prompts->shown[0].text, c.text) << c.name;
    }
    EXPECT_TRUE(opened.paths.isEmpty());
    // Refusing to quarantine or delete must leave the finding in the list too.
    EXPECT_EQ(f.page().issue_count(), 1u);
}

// Covers both ways in and both kinds of path: the button on a file, which opens the folder around
// it, and a double click on a folder.
TEST(ResultsActions, OpenSelectedOpensTheFolderOfAnExistingFile) {
    ResultsFixture f;
    OpenedUrls opened;
    const fs::path file = f.files / "bad.zip";
    write_bytes(file, "garbage");
    // The file arrives first but is shown second: sorted by path, the folder comes ahead because
    // its path is a prefix of the file's.
    f.page().handle_results({{file, IssueKind::ZipCorruption, "CRC mismatch", true},
                             {f.files.path(), IssueKind::ReadError, "x", false}},
                            2, 0);
    select_result_row(f.page(), 1);
    results_widgets(*f.t.window).btn_open_selected->click();
    // A path that is a folder, not a file, is opened itself.
    select_result_row(f.page(), 0);
    ASSERT_EQ(f.page().get_selected_issue()->path, f.files.path());
    // Emitting the view's own signal for row 0 stands for a double click and needs no mouse
    // position or visible window.
    emit f.page().widgets().results->doubleClicked(f.page().widgets().results->model()->index(0, 0));
    // The desktop is given the folder in the system's own form (backslashes on Windows).
    const QString folder = path_to_qstring(f.files.path());
    // Both entries have the same text for different reasons: the first is the parent of bad.zip,
    // the second the finding's own path.
    EXPECT_EQ(opened.paths, QStringList({folder, folder}));
}

// No row is selected by hand, as the finding is selected on arrival. Its path contains a space and
// must reach the clipboard bare, without quotes.
TEST(ResultsActions, CopyPathAndSummaryFillTheClipboard) {
    ResultsFixture f;
    f.page().handle_results({{"/c/a b.zip", IssueKind::ZipCorruption, "CRC mismatch", true}}, 1, 0);
    results_widgets(*f.t.window).btn_copy_path->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "/c/a b.zip");
    EXPECT_TRUE(f.console().endsWith("[+] Path copied to clipboard: /c/a b.zip"));
    results_widgets(*f.t.window).btn_copy_summary->click();
    // Compared with the page's own builder, so this check is about the copying; the wording of the
    // summary is tested with the view.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), f.page().build_summary_text());
    EXPECT_TRUE(f.console().endsWith("[+] Summary copied to clipboard."));
}

// Follows one file there and back: refused once, moved, checked on disk and on screen, then
// restored through the Quarantine tab. The stages depend on their order, as each starts from the
// state the one before it left.
TEST(ResultsActions, QuarantinedFromResultsRestoresByteForByte) {
    ResultsFixture f;
    const fs::path file = f.files / "payload.exe";
    // The length is spelled out because the data holds a zero byte: built from the bare literal,
    // the string would end after "MZ". The 25 is made up of two letters, the bytes 00 and 01, 20
    // characters of text with its spaces, and FF.
    const std::string bytes("MZ\0\x01 suspicious payload \xff", 25);
    write_bytes(file, bytes);
    // Stays unwritten on disk; it is there so that one finding has to survive the move.
    const fs::path other = f.files / "other.zip";
    // The same path appears twice under different kinds. This tells a removal by path from a
    // removal of the selected finding alone.
    f.page().handle_results(
        {{file, IssueKind::AntivirusDetection, "type=trojan, malicious=2, suspicious=0", false},
         {other, IssueKind::ZipCorruption, "CRC mismatch", true},
         {file, IssueKind::ReadError, "Permission denied", false}},
        3, 0);
    f.page().widgets().sort_combo->setCurrentIndex(0);
    // By path the rows are other.zip, payload.exe, payload.exe. Row 1 is the detection, which
    // arrived before the read error for the same path.
    select_result_row(f.page(), 1);
    ASSERT_EQ(f.page().get_selected_issue()->path, file);
    const QString question = "Move the selected file to quarantine?\n\n" + path_to_qstring(file);

    // No leaves everything as it was.
    f.t.prompts->yes_no_answers = {false};
    f.press(results_widgets(*f.t.window).btn_quarantine_selected);
    EXPECT_EQ(f.t.prompts->texts(Kind::Question), QStringList({question}));
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(f.page().issue_count(), 3u);
    EXPECT_TRUE(f.quarantine().quarantine_entries().empty());

    int detection_refreshes = 0;
    // Connected after the refused attempt, so the 1 expected below belongs to the accepted move.
    // Two findings are removed, yet a single notification is raised.
    QObject::connect(&f.t.window->shell_signals(), &ShellSignals::results_changed,
                     [&] { ++detection_refreshes; });
    f.t.prompts->yes_no_answers = {true};
    f.press(results_widgets(*f.t.window).btn_quarantine_selected);
    EXPECT_FALSE(fs::exists(file));
    // Every finding for that path goes; the other stays.
    EXPECT_EQ(f.page().issue_rows(),
              (std::vector<FileIssue>{{other, IssueKind::ZipCorruption, "CRC mismatch", true}}));
    EXPECT_EQ(detection_refreshes, 1);
    const fs::path folder = f.backup / "quarantine";
    // Read back from the folder on disk and not from the page, so this checks what was really
    // stored.
    ASSERT_EQ(load_quarantine_entries(folder).size(), 1u);
    const QuarantineEntry entry = load_quarantine_entries(folder)[0];
    EXPECT_TRUE(
        f.console().contains("[+] File moved to quarantine: " + path_to_qstring(entry.quarantined_path)));
    // The Quarantine tab and the sidebar follow at once.
    ASSERT_EQ(quarantine_widgets(f.quarantine().widget()).table->rowCount(), 1);
    // Column 1 shows where the file came from, not its present place in quarantine.
    EXPECT_EQ(quarantine_widgets(f.quarantine().widget()).table->item(0, 1)->text(), path_to_qstring(file));
    EXPECT_TRUE(f.t.window->frame().threat_card->toPlainText().contains("Quarantine items: 1"));

    // Restored from the Quarantine tab, the file is back as it was.
    f.quarantine().set_dialog_runner([](QDialog& dialog) {
        // Answers the confirmation in code: the button is found by its object name, and the result
        // its click left in the dialog goes back to the page. If the button were renamed,
        // findChild would return null here.
        dialog.findChild<QPushButton*>("confirmDanger")->click();
        return dialog.result();
    });
    select_rows(*quarantine_widgets(f.quarantine().widget()).table, {0});
    // Here the wait stands in the test body and not in press, so a failure ends the test before
    // the file is read.
    quarantine_widgets(f.quarantine().widget()).btn_restore->click();
    ASSERT_TRUE(f.t.wait_for_end());
    // The comparison includes the zero byte, where a copy by way of a C string would have been cut
    // short, and the byte FF.
    EXPECT_EQ(read_bytes(file), bytes);
    EXPECT_EQ(quarantine_widgets(f.quarantine().widget()).table->rowCount(), 0);
    EXPECT_TRUE(f.t.window->frame().threat_card->toPlainText().contains("Quarantine items: 0"));
}

// Presses the same button twice on the same finding, first with No and then with Yes, so the
// answer is the one thing that differs.
TEST(ResultsActions, DeleteRemovesTheFileOnlyAfterYes) {
    ResultsFixture f;
    const fs::path file = f.files / "junk.png";
    write_bytes(file, "not an image");
    // The single finding is selected on arrival, so the button can be pressed straight away.
    f.page().handle_results({{file, IssueKind::ImageCorruption, "The image header is not valid", false}}, 1,
                            0);
    const QString question = "Permanently delete the selected file?\n\n" + path_to_qstring(file);

    f.t.prompts->yes_no_answers = {false};
    f.press(results_widgets(*f.t.window).btn_delete_selected);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(f.page().issue_count(), 1u);

    f.t.prompts->yes_no_answers = {true};
    f.press(results_widgets(*f.t.window).btn_delete_selected);
    // Two entries, because the prompt log is not cleared between the presses. A No is not
    // remembered: the second press asks again.
    EXPECT_EQ(f.t.prompts->texts(Kind::Question), QStringList({question, question}));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(f.page().issue_count(), 0u);
    EXPECT_TRUE(f.console().endsWith("[+] File permanently deleted: " + path_to_qstring(file)));
}

TEST(ResultsActions, AFailedQuarantineShowsTheErrorAndKeepsTheFinding) {
    ResultsFixture f;
    const fs::path file = f.files / "keep.exe";
    write_bytes(file, "bytes");
    f.page().handle_results(
        {{file, IssueKind::AntivirusDetection, "type=x, malicious=1, suspicious=0", false}}, 1, 0);
    // The quarantine folder cannot be created: a file stands where it would go.
    write_bytes(f.backup / "quarantine", "in the way");
    f.t.prompts->yes_no_answers = {true};
    f.press(results_widgets(*f.t.window).btn_quarantine_selected);
    // Exactly one error box with some text is required; its wording is left open.
    ASSERT_EQ(f.t.prompts->texts(Kind::Critical).size(), 1);
    EXPECT_FALSE(f.t.prompts->texts(Kind::Critical)[0].isEmpty());
    // Neither the file nor its finding may be lost when the quarantine cannot be set up.
    EXPECT_EQ(read_bytes(file), "bytes");
    EXPECT_EQ(f.page().issue_count(), 1u);
}

TEST(ResultsActions, QuarantineWithoutABackupFolderIsRefusedLikeTheFolderTasks) {
    ResultsFixture f;
    const fs::path file = f.files / "keep.exe";
    write_bytes(file, "bytes");
    f.page().handle_results(
        {{file, IssueKind::AntivirusDetection, "type=x, malicious=1, suspicious=0", false}}, 1, 0);
    // Blanks count as empty too. Taken literally, the second value would be a folder name made of
    // three spaces.
    for (const char* empty : {"", "   "}) {
        // Overrides the folder the fixture set, as the action goes by what this field now holds.
        setup_widgets(*f.t.window).backup_edit->setText(QString::fromLatin1(empty));
        f.t.prompts->shown.clear();
        // A Yes lies ready on purpose: if the question were asked after all, the move would go
        // ahead and the checks on the file and the finding would catch it.
        f.t.prompts->yes_no_answers = {true};
        f.press(results_widgets(*f.t.window).btn_quarantine_selected);
        // Refused before the question: nothing is asked and nothing is stored in the current folder.
        ASSERT_EQ(f.t.prompts->shown.size(), 1u) << empty;
        EXPECT_EQ(f.t.prompts->shown[0].kind, Kind::Information);
        EXPECT_EQ(f.t.prompts->shown[0].text, "Enter the backup folder that holds the quarantine.");
        EXPECT_EQ(read_bytes(file), "bytes");
        EXPECT_EQ(f.page().issue_count(), 1u);
        // An empty base joined with "quarantine" gives a relative path, which the system resolves
        // against the current folder. This looks there for an index that must not exist.
        EXPECT_FALSE(fs::exists(fs::current_path() / "quarantine" / "quarantine_index.json"));
    }
}

// Exports the same three findings three times: cancelled, written, and aimed at a folder that does
// not exist.
TEST(ResultsActions, CsvExportWritesTheWholeListWithMinimalQuoting) {
    ResultsFixture f;
    // The name has two dots to show that just the last extension gives way: the proposal checked
    // below is scan.report.csv, not scan.csv.
    setup_widgets(*f.t.window).report_edit->setText(path_to_qstring(f.files / "scan.report.txt"));
    f.page().handle_results({{"/d/a,b.txt", IssueKind::TextEncodingIssue, "He said \"hi\", then left", false},
                             {"/d/z.zip", IssueKind::ZipCorruption, "CRC mismatch", true},
                             {"/d/f.txt", IssueKind::ReadError, "=HYPERLINK(\"http://x\")", false}},
                            3, 0);
    // Only the visible rows are filtered; the export holds every finding in list order.
    f.page().widgets().filter_combo->setCurrentIndex(1);
    // Filter item 1 keeps repairable findings, here z.zip alone, while the file compared below
    // still has three data rows.
    ASSERT_EQ(f.page().visible_count(), 1u);

    // Cancelled: nothing written.
    setup_widgets(*f.t.window).btn_export_csv->click();
    // No path answer has been scripted yet, which counts as cancelling the dialog.
    ASSERT_EQ(f.t.prompts->shown.size(), 1u);
    EXPECT_EQ(f.t.prompts->shown[0].kind, Kind::SaveFile);
    EXPECT_EQ(f.t.prompts->shown[0].title, "Export CSV");
    EXPECT_EQ(f.t.prompts->shown[0].text, path_to_qstring(f.files / "scan.report.csv"));
    EXPECT_EQ(f.t.prompts->shown[0].details, QStringList({"CSV files (*.csv)"}));
    EXPECT_FALSE(fs::exists(f.files / "scan.report.csv"));

    const fs::path target = f.files / "out.csv";
    f.t.prompts->path_answers = {path_to_qstring(target)};
    setup_widgets(*f.t.window).btn_export_csv->click();
    // Compared as raw bytes, so the CR LF after each line counts. A field is quoted when it holds
    // a comma or a quote, with inner quotes doubled: "hi" becomes ""hi"". The message beginning
    // with = also gets an apostrophe in front, inside the quotes. Fields such as CRC mismatch stay
    // bare.
    EXPECT_EQ(read_bytes(target),
              "path,issue_type,repairable,message\r\n"
              "\"/d/a,b.txt\",text-encoding-issue,no,\"He said \"\"hi\"\", then left\"\r\n"
              "/d/z.zip,zip-corruption,yes,CRC mismatch\r\n"
              "/d/f.txt,read-error,no,\"'=HYPERLINK(\"\"http://x\"\")\"\r\n");
    EXPECT_TRUE(f.console().contains("[+] CSV exported to: " + path_to_qstring(target)));
    // One message was given the leading apostrophe, hence the count of 1.
    EXPECT_TRUE(f.console().contains("[i] 1 field(s) beginning like a spreadsheet formula"));

    // A file that cannot be written is reported; nothing else changes.
    f.t.prompts->path_answers = {path_to_qstring(f.files / "missing-folder" / "out.csv")};
    // The parent folder does not exist and the export does not create it, so opening the file
    // fails.
    setup_widgets(*f.t.window).btn_export_csv->click();
    EXPECT_EQ(f.t.prompts->texts(Kind::Critical).size(), 1);
    EXPECT_EQ(f.page().issue_count(), 3u);
}

TEST(ResultsActions, ExportProposesACsvBesideTheReport) {
    struct Case {
        QString report;
        QString proposed;
    };
    TempDir where;
    // The inputs are joined with a forward slash and the expected proposals by the path type, so
    // on Windows the proposal must come back in the system's own form.
    const QString base = path_to_qstring(where.path());
    // In turn: an extension is replaced, a missing one is added, just the last of two goes
    // (archive.tar.gz gives archive.tar.csv), and an empty report field falls back to a fixed name
    // in the user data folder.
    const Case cases[] = {
        {base + "/scan.txt", path_to_qstring(where.path() / "scan.csv")},
        {base + "/scan", path_to_qstring(where.path() / "scan.csv")},
        {base + "/archive.tar.gz", path_to_qstring(where.path() / "archive.tar.csv")},
        {"", path_to_qstring(USER_DATA_DIR() / "tarvex_results.csv")},
    };
    ResultsFixture f;
    // With an empty list the export stops at an information prompt and proposes no name, so one
    // finding is needed.
    f.page().handle_results({{"/e/a.zip", IssueKind::ZipCorruption, "CRC mismatch", true}}, 1, 0);
    for (const Case& c : cases) {
        f.t.prompts->clear();
        setup_widgets(*f.t.window).report_edit->setText(c.report);
        // No path answer is scripted, so each dialog counts as cancelled and nothing is written;
        // the proposed path is read from the prompt.
        f.page().export_csv();
        ASSERT_EQ(f.t.prompts->shown.size(), 1u);
        EXPECT_EQ(f.t.prompts->shown[0].text, c.proposed) << c.report.toStdString();
    }
}

TEST(ResultsActions, ReportAndBackupOpenWithTheDesktop) {
    ResultsFixture f;
    OpenedUrls opened;
    const fs::path report = f.files / "report.txt";
    setup_widgets(*f.t.window).report_edit->setText(path_to_qstring(report));
    // Pressed before the report is written, so this click gives a prompt and no opened path.
    setup_widgets(*f.t.window).btn_open_report->click();
    EXPECT_EQ(f.t.prompts->texts(Kind::Information), QStringList({"The report does not exist yet."}));
    write_bytes(report, "report");
    setup_widgets(*f.t.window).btn_open_report->click();

    // The backup folder is made when missing.
    const fs::path backup = f.files / "new" / "backups";
    setup_widgets(*f.t.window).backup_edit->setText(path_to_qstring(backup));
    setup_widgets(*f.t.window).btn_open_backup->click();
    EXPECT_TRUE(fs::is_directory(backup));
    // Two paths for three clicks, in click order. The report is opened itself, unlike the file of
    // a result, for which its folder is opened.
    EXPECT_EQ(opened.paths, QStringList({path_to_qstring(report), path_to_qstring(backup)}));
}

}  // namespace
}  // namespace tarvenix::test
