// The compact window driven through its buttons under the offscreen platform: start values, folder
// scan and repair, filtering and selection, the CSV export and the shortcuts.
#include <gtest/gtest.h>
#include <QComboBox>
#include <QDir>
#include <QLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <fstream>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "compact/compact_repair_app.h"
#include "compact_test_support.h"
#include "platform/utf8_path.h"
#include "support/skip_under_wine.h"
#include "support/temp_dir.h"
#include "support/zip_fixture.h"

namespace tarvenix::compact {
namespace {

namespace fs = std::filesystem;
using namespace testing;
using test::read_bytes;
using test::TempDir;
using test::write_bytes;

// Goes through UTF-8 so that a path in an expected value has the same text as the one typed into a
// field or read from the table.
QString qpath(const fs::path& path) {
    return QString::fromStdString(platform::path_to_utf8(path));
}

// Each test gets its own temporary folder, scripted prompt, recording opener and fake system.
// SetUp only computes paths; a test that needs files writes them itself, and one test relies on
// the scanned folder being absent.
class CompactWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensure_application();
        // The fake home is the temporary folder, which gives the target field its start value and
        // makes "~/deep/backups" resolve inside it.
        system.home = dir.path();
        // weakly_canonical accepts a path whose last parts do not exist yet, which matters because
        // "tree" is not made here. Links in the existing part are resolved, so expected texts use
        // the resolved form.
        root = fs::weakly_canonical(dir / "tree");
        report = fs::weakly_canonical(dir.path()) / "out" / "report.txt";
        backups = fs::weakly_canonical(dir.path()) / "backups";
    }

    std::unique_ptr<CompactRepairApp> make_app() {
        // The window receives pointers to the fixture's members. They outlive it because each test
        // holds the window in a local variable of its body.
        auto app = std::make_unique<CompactRepairApp>(CompactServices{&prompt, &opener, &system});
        app->show();
        // Replaces the start values, since the report and backup defaults lie in the working
        // directory and a test run would otherwise write there.
        set_field(*app, "target_edit", qpath(root));
        set_field(*app, "report_edit", qpath(report));
        set_field(*app, "backup_edit", qpath(backups));
        return app;
    }

    // Six files: one damaged archive, one bad image, one text file that is not UTF-8, a healthy text
    // file and two broken links (unreadable) in the folders "alpha" and "beta".
    void make_mixed_tree() {
        write_bytes(root / "bad.zip", "this is not an archive");
        write_bytes(root / "photo.png", "not an image header");
        // 0xC3 opens a two-byte UTF-8 sequence, but "(" is 0x28 and not a continuation byte (0x80
        // to 0xBF), so decoding fails at that pair.
        write_bytes(root / "notes.txt", "caf\xC3(");
        write_bytes(root / "good.txt", "fine");
        fs::create_directories(root / "alpha");
        fs::create_directories(root / "beta");
        // The link targets are never made, so the folder listing has an entry that cannot be
        // opened. Both links share the name gone.dat, which leaves only the folder name to tell
        // them apart in a search.
        fs::create_symlink(dir / "nowhere-a", root / "alpha/gone.dat");
        fs::create_symlink(dir / "nowhere-b", root / "beta/gone.dat");
    }

    QTableView* table(CompactRepairApp& app) {
        return app.findChild<QTableView*>(QStringLiteral("results_table"));
    }

    // Reads the display text through the view's own model, so row counts the rows as shown, after
    // filtering, and not positions in results().
    static QString cell(QTableView* view, int row, int column) {
        return view->model()->index(row, column).data().toString();
    }

    std::vector<QString> table_paths(CompactRepairApp& app) {
        std::vector<QString> paths;
        for (int row = 0; row < table(app)->model()->rowCount(); ++row) {
            paths.push_back(cell(table(app), row, 0));
        }
        return paths;
    }

    // Keeps the order of the findings, so comparing it with table_paths checks the row order as
    // well as the content.
    static std::vector<QString> paths_of(const std::vector<FileIssue>& issues) {
        std::vector<QString> paths;
        for (const auto& issue : issues) {
            paths.push_back(qpath(issue.path));
        }
        return paths;
    }

    TempDir dir;
    fs::path root;
    fs::path report;
    fs::path backups;
    // The prompt and the opener record for the whole test. Size checks therefore count earlier
    // boxes too: a second box in one test is expected as size 2 and found at index 1.
    RecordingPrompt prompt;
    RecordingOpener opener;
    FakeSystem system;
};

TEST_F(CompactWindowTest, OpensWithItsStartValues) {
    for (const bool admin : {false, true}) {
        system.admin = admin;
        // Built directly and not with make_app, which would overwrite the field defaults checked
        // below. The admin answer is set before construction so that the window can take it up
        // from the start.
        CompactRepairApp app(CompactServices{&prompt, &opener, &system});
        EXPECT_EQ(app.mode_text(), admin ? "Administrator" : "Standard mode");
        EXPECT_EQ(app.windowTitle(), "Tarvenix - Integrity Operations Center");
        EXPECT_EQ(app.size(), QSize(1440, 920));
        // 1220 x 780, or more where the layout needs more in the fonts at hand (never squeezed below it).
        EXPECT_GE(app.minimumWidth(), 1220);
        EXPECT_GE(app.minimumHeight(), 780);
        // The fixed lower bounds are not enough with wide or tall fonts; the window's minimum must
        // also cover what its layout asks for.
        EXPECT_GE(app.minimumHeight(), app.layout()->totalMinimumSize().height());
        EXPECT_FALSE(app.busy());
        EXPECT_TRUE(app.current_task().isEmpty());
        EXPECT_FALSE(app.cancel_requested());
        EXPECT_TRUE(app.results().empty());
        EXPECT_EQ(app.progress(), 0);
        EXPECT_EQ(app.status_text(), "System ready");
        EXPECT_EQ(app.detail_text(), "No active task");
        EXPECT_EQ(label_text(app, "insight_status_label"), "System ready");
        EXPECT_EQ(label_text(app, "insight_detail_label"), "No active task");
        for (const char* card : {"files_scanned_label", "issues_found_label", "recovered_label",
                                 "zip_count_label", "read_count_label"}) {
            EXPECT_EQ(label_text(app, card), "0") << card;
        }
        EXPECT_EQ(label_text(app, "task_state_label"), "Standby");
        // The target starts at the home folder, while the report and backup paths start in the
        // current working directory.
        const fs::path here = fs::current_path();
        EXPECT_EQ(app.findChild<QLineEdit*>("target_edit")->text(), qpath(dir.path()));
        EXPECT_EQ(app.findChild<QLineEdit*>("report_edit")->text(), qpath(here / "tarvex_report.txt"));
        EXPECT_EQ(app.findChild<QLineEdit*>("backup_edit")->text(), qpath(here / "tarvex_backups"));
        EXPECT_EQ(app.findChild<QLineEdit*>("drive_edit")->text(), "C:");
        EXPECT_EQ(app.findChild<QComboBox*>("filter_combo")->currentText(), "all");
        EXPECT_EQ(app.findChild<QComboBox*>("filter_combo")->count(), 5);
        EXPECT_TRUE(app.findChild<QLineEdit*>("search_edit")->text().isEmpty());
        EXPECT_EQ(table(app)->model()->columnCount(), 4);
        EXPECT_EQ(table(app)->model()->rowCount(), 0);
        EXPECT_TRUE(console_text(app).isEmpty());
    }
}

TEST_F(CompactWindowTest, FolderScanFillsTableAndCardsAndEndsHealthy) {
    TARVENIX_SKIP_UNDER_WINE("its CreateSymbolicLinkW is a stub that makes no link");
    make_mixed_tree();
    auto app = make_app();
    click(*app, "btn_scan_folder");
    // No wait stands between the click and these checks, so the click itself has to set the busy
    // flag, task name and state label.
    EXPECT_TRUE(app->busy());
    EXPECT_EQ(app->current_task(), "Folder Scan");
    EXPECT_EQ(label_text(*app, "task_state_label"), "Running");
    // Lines reach the console through the window's own 90 ms drain.
    ASSERT_TRUE(wait_for_console(*app, "[+] Raport salvat in: " + qpath(report)));
    ASSERT_TRUE(wait_until_idle(*app));

    // Of the six files only good.txt has no finding, which leaves 5. The cards split out one
    // damaged archive and two unreadable links; the bad image and the badly encoded text count
    // only in the total.
    EXPECT_EQ(app->results().size(), 5u);
    EXPECT_EQ(table_paths(*app), paths_of(app->results()));
    EXPECT_EQ(label_text(*app, "files_scanned_label"), "6");
    EXPECT_EQ(label_text(*app, "issues_found_label"), "5");
    EXPECT_EQ(label_text(*app, "recovered_label"), "0");
    EXPECT_EQ(label_text(*app, "zip_count_label"), "1");
    EXPECT_EQ(label_text(*app, "read_count_label"), "2");
    EXPECT_EQ(app->progress(), 100);
    EXPECT_EQ(app->findChild<QProgressBar*>("progress_bar")->value(), 100);
    // The state describes how the task ended and not what it found: the scan ran through, so it is
    // "Healthy" despite five findings.
    EXPECT_EQ(label_text(*app, "task_state_label"), "Healthy");
    EXPECT_EQ(app->status_text(), "Folder scan completed");
    EXPECT_EQ(app->detail_text(), "Report saved to " + qpath(report));
    EXPECT_EQ(label_text(*app, "insight_detail_label"), app->detail_text());
    EXPECT_TRUE(app->current_task().isEmpty());

    const QString console = console_text(*app);
    EXPECT_TRUE(console.startsWith("[GUI] Scanare folder: " + qpath(root) + "\n")) << console.toStdString();
    EXPECT_TRUE(console.contains("[+] Scan completed. Issues found: 5\n"));
    EXPECT_TRUE(read_bytes(report).starts_with("Corrupted File Scan Report"));
    EXPECT_TRUE(boxes(prompt).empty());

    // The repairable column and the kinds as the table shows them.
    for (int row = 0; row < table(*app)->model()->rowCount(); ++row) {
        // A table row may index results() directly here because no filter or search is set, and
        // the path comparison above has shown both in the same order.
        const FileIssue& issue = app->results()[static_cast<std::size_t>(row)];
        EXPECT_EQ(cell(table(*app), row, 1).toStdString(), to_text(issue.kind));
        EXPECT_EQ(cell(table(*app), row, 2), issue.kind == IssueKind::ZipCorruption ? "Yes" : "No");
        EXPECT_EQ(cell(table(*app), row, 3).toStdString(), issue.message);
    }
}

TEST_F(CompactWindowTest, KindFilterAndSearchNarrowTheTable) {
    TARVENIX_SKIP_UNDER_WINE("its CreateSymbolicLinkW is a stub that makes no link");
    make_mixed_tree();
    auto app = make_app();
    click(*app, "btn_scan_folder");
    ASSERT_TRUE(wait_until_idle(*app));
    auto* filter = app->findChild<QComboBox*>("filter_combo");
    auto* search = app->findChild<QLineEdit*>("search_edit");

    filter->setCurrentText("read-error");
    EXPECT_EQ(table(*app)->model()->rowCount(), 2);
    // The spaces and capitals check that the search trims its text and ignores case. It works
    // together with the kind filter: of the two read errors only beta/gone.dat stays.
    QTest::keyClicks(search, " BETA ");
    ASSERT_EQ(table(*app)->model()->rowCount(), 1);
    EXPECT_EQ(cell(table(*app), 0, 0), qpath(root / "beta/gone.dat"));
    EXPECT_EQ(cell(table(*app), 0, 1), "read-error");

    filter->setCurrentText("all");
    search->clear();
    // With both filters lifted, every finding must come back in its original order, so filtering
    // may hide findings but not drop or reorder them.
    EXPECT_EQ(table_paths(*app), paths_of(app->results()));
    EXPECT_EQ(app->visible_results(), app->results());
}

TEST_F(CompactWindowTest, FolderRepairRebuildsDamagedArchivesAndCountsThem) {
    // One archive that can be rebuilt and one file without any archive structure. Both count as
    // ZIP findings, so the ZIP card shows 2 while the recovered card shows 1.
    write_bytes(root / "damaged.zip", test::build_zip({{"a.txt", "alpha"}, {"b.txt", "beta", true, true}}));
    write_bytes(root / "junk.zip", "no archive here");
    auto app = make_app();
    click(*app, "btn_repair_folder");
    EXPECT_EQ(app->current_task(), "Folder Repair");
    ASSERT_TRUE(wait_until_idle(*app));

    EXPECT_EQ(app->results().size(), 2u);
    EXPECT_EQ(app->repaired_files(), 1);
    EXPECT_EQ(label_text(*app, "recovered_label"), "1");
    EXPECT_EQ(label_text(*app, "zip_count_label"), "2");
    // One failed archive does not fail the task: junk.zip is reported in the console, and the
    // repair still ends as completed.
    EXPECT_EQ(label_text(*app, "task_state_label"), "Healthy");
    EXPECT_EQ(app->status_text(), "Folder repair completed");
    EXPECT_EQ(app->detail_text(), "Recovered 1 archive(s). Report saved to " + qpath(report));
    const QString console = console_text(*app);
    EXPECT_TRUE(console.startsWith("[GUI] Reparare folder: " + qpath(root) + "\n"));
    EXPECT_TRUE(console.contains("[+] Archive rebuilt: " + qpath(root / "damaged.zip")));
    EXPECT_TRUE(console.contains("[-] ZIP repair failed for " + qpath(root / "junk.zip")));
    EXPECT_TRUE(console.contains("[+] Raport salvat in: " + qpath(report)));
    // The rebuilt copy is expected in the backup folder, named after the archive's stem:
    // damaged.zip gives damaged_rebuilt.zip. The archive that could not be repaired must keep its
    // bytes.
    EXPECT_TRUE(fs::exists(backups / "damaged_rebuilt.zip"));
    EXPECT_EQ(read_bytes(root / "junk.zip"), "no archive here");
}

TEST_F(CompactWindowTest, AFailedOperationEndsWithErrorLineBoxAndAttention) {
    auto app = make_app();  // the tree was never made
    click(*app, "btn_scan_folder");
    ASSERT_TRUE(wait_until_idle(*app));
    // The same message is expected twice, after a prefix in the console and bare in the box, so
    // both must come from one error text.
    const std::string message = "The folder does not exist: " + platform::path_to_utf8(root);
    EXPECT_TRUE(console_text(*app).contains(QString::fromStdString("[-] Eroare: " + message)));
    ASSERT_EQ(boxes(prompt).size(), 1u);
    EXPECT_EQ(boxes(prompt)[0].first, "critical");
    EXPECT_EQ(boxes(prompt)[0].second.toStdString(), message);
    EXPECT_EQ(app->status_text(), "Task failed");
    EXPECT_EQ(label_text(*app, "task_state_label"), "Attention");
    EXPECT_FALSE(fs::exists(report));
}

TEST_F(CompactWindowTest, StopDuringFolderScanEndsItAsStopped) {
    // A 64 GiB sparse file takes far longer to read than the stop request takes to arrive, and the scan
    // polls its stop flag between the blocks of one file: it ends inside that file, and the next file is
    // never checked.
    fs::create_directories(root / "sub");
    {
        std::ofstream held(root / "held", std::ios::binary);
        // Seeking to the last offset and writing one byte sets the size to 64 * 2^30 =
        // 68,719,476,736 bytes without writing the rest. The LL suffix is needed because 64 << 30
        // does not fit a 32-bit int. The enclosing block closes the file before the scan starts.
        held.seekp((64LL << 30) - 1);
        held.put('\0');
    }
    write_bytes(root / "sub/after.txt", "later");
    auto app = make_app();
    click(*app, "btn_scan_folder");
    // The detail text names the file being checked, so this wait makes sure that the stop arrives
    // while the scan is inside the large file and not before it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->detail_text().endsWith(qpath(root / "held")); }, 20000));
    click(*app, "btn_stop");
    // The request shows at once, while the task ends later; these two checks therefore have to run
    // before wait_until_idle, after which the status reads "Task stopped".
    EXPECT_TRUE(app->cancel_requested());
    EXPECT_EQ(app->status_text(), "Stop requested");
    ASSERT_TRUE(wait_until_idle(*app));

    const QString console = console_text(*app);
    EXPECT_TRUE(
        console.contains("[!] Stop requested. Aplicatia opreste scanarea in siguranta dupa pasul curent.\n"));
    EXPECT_TRUE(console.contains("[-] The scan was stopped by the user.\n"));
    EXPECT_TRUE(console.contains("[i] The scan was stopped by the user.\n"));
    EXPECT_FALSE(app->detail_text().endsWith(qpath(root / "sub/after.txt")));
    EXPECT_EQ(app->status_text(), "Task stopped");
    EXPECT_EQ(label_text(*app, "task_state_label"), "Stopped");
    // A stopped scan hands over nothing: progress stays short of 100, there are no partial
    // findings, no report is written, and no box appears because a stop is not an error.
    EXPECT_LT(app->progress(), 100);
    EXPECT_TRUE(app->results().empty());
    EXPECT_FALSE(fs::exists(report));
    EXPECT_TRUE(boxes(prompt).empty());
}

TEST_F(CompactWindowTest, StopWithNothingRunningOnlyTellsSo) {
    auto app = make_app();
    click(*app, "btn_stop");
    ASSERT_EQ(boxes(prompt).size(), 1u);
    EXPECT_EQ(boxes(prompt)[0],
              std::make_pair(QString("information"), QString("Nu exista nicio operatiune activa.")));
    // The click must leave no stop request behind when nothing is running, and the status line
    // must stay as it was.
    EXPECT_FALSE(app->cancel_requested());
    EXPECT_EQ(app->status_text(), "System ready");
}

#ifndef _WIN32
// A file name that is not UTF-8: the row shows it escaped, and selecting the row finds its finding.
TEST_F(CompactWindowTest, ANameThatIsNotUtf8IsShownEscapedAndSelectable) {
    auto app = make_app();
    // The byte 0xFF cannot occur in UTF-8. The hex escape ends before "n" because that is not a
    // hex digit; a letter from a to f there would be read as part of it.
    const fs::path odd = dir / std::string("bad\xFFname.txt");
    // Findings are handed straight to the window, so no scan runs and neither file has to exist on
    // disk.
    app->handle_results({{dir / "first.txt", IssueKind::ReadError, "other", false},
                         {odd, IssueKind::TextEncodingIssue, "odd", false}},
                        2, 0);
    ASSERT_EQ(table(*app)->model()->rowCount(), 2);
    // The doubled backslash stands for one, so the row shows the four characters \xFF in place of
    // the single byte. The selection below must still return the path with its original byte.
    EXPECT_EQ(cell(table(*app), 1, 0), QString::fromStdString(dir.path().string() + "/bad\\xFFname.txt"));
    table(*app)->selectRow(1);
    ASSERT_TRUE(app->selected_issue().has_value());
    EXPECT_EQ(app->selected_issue()->path, odd);
    EXPECT_EQ(app->selected_issue()->message, "odd");
}
#endif

TEST_F(CompactWindowTest, TwoFindingsWithOnePathSelectTheFirst) {
    write_bytes(dir / "same.txt", "x");
    auto app = make_app();
    const fs::path same = dir / "same.txt";
    app->handle_results({{same, IssueKind::ReadError, "first", false},
                         {dir / "other.txt", IssueKind::ReadError, "between", false},
                         {same, IssueKind::TextEncodingIssue, "second", false}},
                        3, 0);
    ASSERT_EQ(table(*app)->model()->rowCount(), 3);
    // Row 2 holds the finding "second", yet the selection yields "first": the path decides which
    // finding is returned, and the first match in results() wins.
    table(*app)->selectRow(2);
    ASSERT_TRUE(app->selected_issue().has_value());
    EXPECT_EQ(app->selected_issue()->message, "first");

    // visualRect gives viewport coordinates, so the mouse events go to the viewport and not to the
    // table itself. The local name hides the fixture's cell helper from here on.
    const QRect cell = table(*app)->visualRect(table(*app)->model()->index(2, 0));
    // The view acts on a double click only on the row its press selected, as a real double click has.
    QTest::mouseClick(table(*app)->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(table(*app)->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(opener.opened.size(), 1u);
    // A double click opens the folder that holds the file, not the file.
    EXPECT_EQ(opener.opened[0], dir.path());
}

TEST_F(CompactWindowTest, OpenSelectedOpensTheFolderOrWarns) {
    fs::create_directories(dir / "folder");
    write_bytes(dir / "folder/file.txt", "x");
    auto app = make_app();
    // Nothing is selected yet, so the call only asks for a selection and adds the first of the two
    // boxes counted in this test.
    app->open_selected();
    ASSERT_EQ(boxes(prompt).size(), 1u);
    EXPECT_EQ(boxes(prompt)[0].second, "Selecteaza mai intai un rezultat.");

    app->handle_results({{dir / "folder/file.txt", IssueKind::ReadError, "m", false},
                         {dir / "folder", IssueKind::ReadError, "m", false},
                         {dir / "gone.txt", IssueKind::MissingFile, "m", false}},
                        3, 0);
    table(*app)->selectRow(0);
    app->open_selected();
    table(*app)->selectRow(1);
    app->open_selected();
    // The same folder is expected twice by two routes: a selected file opens its parent, and a
    // selected folder opens itself.
    EXPECT_EQ(opener.opened, (std::vector<fs::path>{dir / "folder", dir / "folder"}));
    // gone.txt was never made. Its path is looked up on disk when it is opened, which leads to the
    // warning.
    table(*app)->selectRow(2);
    app->open_selected();
    ASSERT_EQ(boxes(prompt).size(), 2u);
    EXPECT_EQ(boxes(prompt)[1],
              std::make_pair(QString("warning"), QString("Calea selectata nu mai exista.")));
}

TEST_F(CompactWindowTest, ExportCsvWritesEveryFindingAsTheResultsExport) {
    write_bytes(root / "a,b.png", "no header");
    auto app = make_app();
    click(*app, "btn_export_csv");
    ASSERT_EQ(boxes(prompt).size(), 1u);
    EXPECT_EQ(boxes(prompt)[0],
              std::make_pair(QString("information"), QString("Nu exista rezultate de exportat.")));
    // With no findings the export must stop before it asks for a file name, so no save request is
    // recorded.
    EXPECT_TRUE(prompt.save_requests.empty());

    click(*app, "btn_scan_folder");
    ASSERT_TRUE(wait_until_idle(*app));
    app->findChild<QComboBox*>("filter_combo")->setCurrentText("zip-corruption");  // the export ignores it
    const fs::path csv = dir / "results.csv";
    // The answer must be queued before the click, because the prompt replies from this list
    // instead of showing a dialog.
    prompt.path_answers.push_back(qpath(csv));
    click(*app, "btn_export_csv");
    ASSERT_EQ(prompt.save_requests.size(), 1u);
    const shell::SaveFileRequest& request = prompt.save_requests[0];
    EXPECT_EQ(request.directory, qpath(report.parent_path()));
    EXPECT_EQ(request.proposed_name, "tarvex_results.csv");
    EXPECT_EQ(request.default_suffix, "csv");
    EXPECT_EQ(request.filters, QStringList({"CSV files (*.csv)", "All files (*.*)"}));
    // Only fields that contain a comma are quoted: the path because of "a,b.png" and the message
    // because of its own comma. Lines end in CRLF. The image finding is written although the
    // filter is set to zip-corruption.
    EXPECT_EQ(read_bytes(csv), "path,issue_type,repairable,message\r\n\"" +
                                   platform::path_to_utf8(root / "a,b.png") +
                                   "\",image-corruption,no,\"The file has an image extension, but the "
                                   "header is not valid.\"\r\n");
    ASSERT_TRUE(wait_for_console(*app, "[+] CSV exportat in: " + qpath(csv) + "\n"));
    // The count is still 1, from the empty export at the start: a successful export is told in the
    // console only.
    EXPECT_EQ(boxes(prompt).size(), 1u);
}

TEST_F(CompactWindowTest, ExportCsvCancelledOrFailingWritesNothing) {
    write_bytes(root / "photo.png", "no header");
    auto app = make_app();
    click(*app, "btn_scan_folder");
    ASSERT_TRUE(wait_until_idle(*app));

    click(*app, "btn_export_csv");  // the dialog is cancelled
    // The parent folder does not exist, so the file cannot be created. The export must not make
    // that folder, and its failure gives the one box; the cancelled dialog before it gives none.
    prompt.path_answers.push_back(qpath(dir / "missing-folder/results.csv"));
    click(*app, "btn_export_csv");
    // Brings any queued line into the console first; without it, the absence check below could
    // pass just because the line had not been shown yet.
    app->drain_log_queue();
    EXPECT_FALSE(console_text(*app).contains("CSV exportat"));
    EXPECT_FALSE(fs::exists(dir / "missing-folder"));
    ASSERT_EQ(boxes(prompt).size(), 1u);
    EXPECT_EQ(boxes(prompt)[0].first, "critical");
}

TEST_F(CompactWindowTest, ClearEmptiesConsoleTableAndCards) {
    TARVENIX_SKIP_UNDER_WINE("its CreateSymbolicLinkW is a stub that makes no link");
    make_mixed_tree();
    auto app = make_app();
    click(*app, "btn_scan_folder");
    ASSERT_TRUE(wait_until_idle(*app));
    // Makes sure that there is something to clear, as the checks after the click would otherwise
    // hold for an untouched window too.
    ASSERT_FALSE(console_text(*app).isEmpty());
    click(*app, "btn_clear");
    EXPECT_TRUE(console_text(*app).isEmpty());
    EXPECT_EQ(table(*app)->model()->rowCount(), 0);
    EXPECT_TRUE(app->results().empty());
    for (const char* card : {"files_scanned_label", "issues_found_label", "recovered_label",
                             "zip_count_label", "read_count_label"}) {
        EXPECT_EQ(label_text(*app, card), "0") << card;
    }
    EXPECT_EQ(label_text(*app, "task_state_label"), "Standby");
    EXPECT_EQ(app->status_text(), "System ready");
    EXPECT_EQ(app->detail_text(), "No active task");
    EXPECT_EQ(app->progress(), 0);
}

TEST_F(CompactWindowTest, ReportAndBackupShortcuts) {
    auto app = make_app();
    click(*app, "btn_open_report");
    ASSERT_EQ(boxes(prompt).size(), 1u);
    EXPECT_EQ(boxes(prompt)[0], std::make_pair(QString("information"), QString("Raportul nu exista inca.")));
    // The report now exists, so the same button opens it; the click before only produced the
    // notice.
    write_bytes(report, "r");
    click(*app, "btn_open_report");
    // The leading "~" stands for the fake home, so the path becomes deep/backups inside the
    // temporary folder. The click on the backup button is what creates both folder levels.
    set_field(*app, "backup_edit", "~/deep/backups");
    click(*app, "btn_open_backup");
    EXPECT_TRUE(fs::is_directory(dir / "deep/backups"));
    EXPECT_EQ(opener.opened, (std::vector<fs::path>{report, fs::weakly_canonical(dir / "deep/backups")}));
    EXPECT_EQ(boxes(prompt).size(), 1u);
}

TEST_F(CompactWindowTest, BrowseReplacesTheFieldOnlyWhenSomethingIsChosen) {
    auto app = make_app();
    auto* target = app->findChild<QLineEdit*>("target_edit");
    click(*app, "btn_browse_target");
    EXPECT_EQ(target->text(), qpath(root));  // cancelled
    // Two answers for two dialogs: the target click below takes the first, and the backup click
    // further down takes the second.
    prompt.path_answers = {"/chosen/folder", "/chosen/folder"};
    click(*app, "btn_browse_target");
    EXPECT_EQ(target->text(), QDir::toNativeSeparators("/chosen/folder"));
    // Folder requests record the directory in which the chooser opens. Both start at the scanned
    // folder, since the cancelled dialog left the field unchanged and the second opened before its
    // answer was filled in.
    EXPECT_EQ(prompt.texts(PromptKind::Folder), QStringList({qpath(root), qpath(root)}));

    set_field(*app, "backup_edit", "");
    click(*app, "btn_browse_backup");
    // An empty field gives no starting folder, so the chooser falls back to the current working
    // directory.
    EXPECT_EQ(prompt.texts(PromptKind::Folder).back(), qpath(fs::current_path()));
    EXPECT_EQ(app->findChild<QLineEdit*>("backup_edit")->text(), QDir::toNativeSeparators("/chosen/folder"));

    prompt.path_answers.push_back("/chosen/report.txt");
    click(*app, "btn_browse_report");
    ASSERT_EQ(prompt.save_requests.size(), 1u);
    // The report path is split for the save dialog: its parent folder "out" becomes the directory
    // and "report.txt" the proposed name.
    EXPECT_EQ(prompt.save_requests[0].directory, qpath(report.parent_path()));
    EXPECT_EQ(prompt.save_requests[0].proposed_name, "report.txt");
    EXPECT_EQ(prompt.save_requests[0].default_suffix, "txt");
    EXPECT_EQ(prompt.save_requests[0].filters, QStringList({"Text files (*.txt)", "All files (*.*)"}));
    // toNativeSeparators turns slashes into backslashes on Windows and changes nothing elsewhere,
    // so one expectation fits both platforms.
    EXPECT_EQ(app->findChild<QLineEdit*>("report_edit")->text(),
              QDir::toNativeSeparators("/chosen/report.txt"));
}

}  // namespace
}  // namespace tarvenix::compact
