// The Results tab in the real window: findings arriving from a task, filter, search and sort, the
// details of the selection, the sidebar text and summary, and clearing.
#include <gtest/gtest.h>

#include <atomic>

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>

#include "app/shell/page_scroll.h"
#include "app/shell/paths.h"
#include "engine/folder_scan.h"
#include "platform/utf8_path.h"
#include "results_test_support.h"
#include "support/temp_dir.h"

namespace tarvenix::test {

using namespace tarvenix::shell;
namespace {

using Kind = ScriptedPrompts::Kind;

ResultsProbe page_of(WindowUnderTest& t) {
    return results_page(*t.window);
}

QString label_text(const Card& card) {
    return card.value->text();
}

// The buttons that act on one finding and so follow the selection. Clearing and copying the
// summary concern the whole list and are left out.
std::vector<QPushButton*> row_buttons(TarvexWindow& w) {
    const ResultsWidgets s = results_widgets(w);
    return {s.btn_open_selected, s.btn_copy_path,           s.btn_rescan_selected,
            s.btn_vt_selected,   s.btn_quarantine_selected, s.btn_delete_selected};
}

// Findings of every kind, in the order a task sent them. Paths differ in case so that sorting shows it
// compares lower-cased text.
std::vector<FileIssue> mixed_findings() {
    // Positions matter: the filter and sort cases name findings by their index here, so inserting
    // or moving one changes what those numbers mean. The read error occurs twice to give a tie
    // within a kind, and the ZIP finding alone is repairable.
    return {
        {"/data/Zeta/archive.zip", IssueKind::ZipCorruption, "The ZIP archive is corrupted at entry: doc.txt",
         true},
        {"/data/beta/report.docx", IssueKind::ReadError, "Permission denied", false},
        {"/data/alpha/photo.png", IssueKind::ImageCorruption, "The image header is not valid", false},
        {"/data/Alpha/notes.txt", IssueKind::TextEncodingIssue, "The text is not valid UTF-8", false},
        {"/data/gamma/setup.exe", IssueKind::AntivirusDetection, "type=trojan, malicious=0, suspicious=2",
         false},
        {"/data/beta/old.log", IssueKind::ReadError, "Input/output error", false},
        {"/data/gone.txt", IssueKind::MissingFile, "The file no longer exists on disk.", false},
    };
}

// A scan's findings go from the task to the result list by moves alone, whichever page started the
// task: the list holds the very buffer the task published (a copy anywhere on the way, in the queued
// signal, the shell's news or the list, would have made a new one), and it arrives once.
TEST(ResultsView, FindingsOfATaskReachTheResultListMovedNeverCopied) {
    WindowUnderTest t;
    TarvexWindow& w = *t.window;
    int arrivals = 0;
    // Counts deliveries on the shell's news. The lambda refers to `arrivals`, which is declared
    // first and so outlives the subscription handle.
    const auto followed =
        w.news().maintenance.scan_results_arrived.subscribe([&arrivals](const ScanResults&) { ++arrivals; });
    // Stored from the task's body and read by the test, hence atomic.
    std::atomic<const FileIssue*> published{nullptr};
    ASSERT_TRUE(w.start_worker(
        "Folder Scan",
        [&published](TaskContext& task) {
            std::vector<FileIssue> found = {{"/m/a.zip", IssueKind::ZipCorruption, "CRC mismatch", true},
                                            {"/m/b.txt", IssueKind::ReadError, "Permission denied", false}};
            // Taken before the move. Moving a vector hands its buffer over, so this stays the
            // address of the findings while `found` itself gives them up.
            published = found.data();
            task.results(std::move(found), 2, 0);
        },
        TaskOptions{TaskProgress::Percentage, {}}));
    ASSERT_TRUE(wait_until([&] { return !w.is_task_running(); }));
    ResultsProbe page = page_of(t);
    ASSERT_EQ(page.issue_rows().size(), 2u);
    // Equal contents would say nothing about copies. A copied vector gets a buffer of its own, so
    // the address is what tells the two apart.
    EXPECT_EQ(page.issue_rows().data(), published.load()) << "the findings were copied on their way";
    EXPECT_EQ(arrivals, 1);
    EXPECT_EQ(page.widgets().issue_counter->text(), "2 visible issues");
}

TEST(ResultsView, FindingsOfAFolderScanArriveThroughTheTaskAndFillTheTable) {
    TempDir folder;
    // Three files fail their checks and the fourth passes. The capital C matters: by raw character
    // codes C_notes.txt would come first, in lower case it comes last.
    write_bytes(folder / "b_bad.zip", "this is no archive");
    write_bytes(folder / "a_photo.jpg", "no image header here");
    write_bytes(folder / "C_notes.txt", "caf\xe9 in Latin-1");
    write_bytes(folder / "fine.txt", "plain text");
    // A direct scan of the same folder supplies the expected findings, so the test need not assume
    // in which order the folder is read.
    const std::vector<FileIssue> scanned = scan_folder(folder.path(), [](const std::string&) {});
    ASSERT_EQ(scanned.size(), 3u);

    WindowUnderTest t;
    TarvexWindow& w = *t.window;
    const std::filesystem::path root = folder.path();
    // As the Scan Setup page starts it: a percentage bar, and the findings handed on to the results view.
    TaskOptions options{
        TaskProgress::Percentage, [&w](const std::any& value) {
            // The value arrives without its type; any_cast throws unless it holds exactly a
            // ScanResults.
            w.news().maintenance.scan_results_arrived.publish(std::any_cast<ScanResults>(value));
        }};
    ASSERT_TRUE(w.start_worker(
        "Folder Scan",
        [root](TaskContext& task) {
            // `root` was captured by value, so the task's body has its own copy of the path. The
            // task's log and cancel callback are handed to the scan, which runs inside the task.
            std::vector<FileIssue> found = scan_folder(root, task.log, {}, task.cancel_callback());
            task.results(found, 4, 0);
        },
        options));
    ASSERT_TRUE(wait_until([&] { return !w.is_task_running(); }));

    ResultsProbe page = page_of(t);
    // The result list keeps the scan's order; the table shows it by path, compared in lower case.
    EXPECT_EQ(page.issue_rows(), scanned);
    EXPECT_EQ(results_column(page, 0),
              QStringList({path_to_qstring(folder / "a_photo.jpg"), path_to_qstring(folder / "b_bad.zip"),
                           path_to_qstring(folder / "C_notes.txt")}));
    EXPECT_EQ(results_column(page, 1),
              QStringList({"image-corruption", "zip-corruption", "text-encoding-issue"}));
    // The Yes belongs to b_bad.zip, the one repairable finding of the three.
    EXPECT_EQ(results_column(page, 2), QStringList({"No", "Yes", "No"}));
    EXPECT_EQ(page.widgets().issue_counter->text(), "3 visible issues");
    // No page was chosen by the test, so the Results tab came forward with the findings. A tab
    // holds the page inside a scroll wrapper, which has to be looked through before comparing.
    EXPECT_EQ(shell::scrolled_content(w.frame().tabs->currentWidget()), w.page("results")->widget());
    EXPECT_EQ(w.frame().progress->value(), 100);
    // The first row is selected and described.
    EXPECT_EQ(page.widgets().results->currentIndex().row(), 0);
    EXPECT_EQ(label_text(page.widgets().detail_path_value), path_to_qstring(folder / "a_photo.jpg"));
    EXPECT_EQ(label_text(page.widgets().detail_exists_value), "Yes");
}

// Loads one list, then turns the three controls and compares the paths shown. Sorting by type uses
// the kind's text: antivirus gives 4, image 2, missing 6, the two read errors 5 and 1 by path,
// text 3 and zip 0. Repairable first moves 0 to the front and leaves the rest in that same order.
TEST(ResultsView, FilterSearchAndSortChooseAndOrderTheVisibleRows) {
    struct Case {
        const char* name;
        int filter;
        int sort;
        QString search;
        std::vector<int> expected;  // indexes into mixed_findings, top to bottom
    };
    // Sort items: 0 path, 1 issue type, 2 repairability. Filter items in the list's order.
    const Case cases[] = {
        {"by path, case ignored", 0, 0, "", {3, 2, 5, 1, 4, 6, 0}},
        {"by issue type, then path", 0, 1, "", {4, 2, 6, 5, 1, 3, 0}},
        {"repairable first", 0, 2, "", {0, 4, 2, 6, 5, 1, 3}},
        {"repairable only", 1, 0, "", {0}},
        {"antivirus detections", 2, 0, "", {4}},
        {"zip corruption", 3, 0, "", {0}},
        {"read errors", 4, 0, "", {5, 1}},
        {"image corruption", 5, 0, "", {2}},
        {"text encoding", 6, 0, "", {3}},
        {"search in any case", 0, 0, "ZIP", {0}},
        {"search trimmed", 0, 0, "  beta  ", {5, 1}},
        {"search in kind and message", 0, 0, "Error", {5, 1}},
        {"search in message", 0, 0, "utf-8", {3}},
        {"filter and search together", 4, 0, "permission", {1}},
        {"nothing matches", 0, 0, "no such text", {}},
    };
    WindowUnderTest t;
    ResultsProbe page = page_of(t);
    const std::vector<FileIssue> findings = mixed_findings();
    page.handle_results(findings, 7, 0);
    for (const Case& c : cases) {
        // All three controls are set for each case, even to their defaults, so that no case
        // inherits a filter, order or search from the one before.
        page.widgets().filter_combo->setCurrentIndex(c.filter);
        page.widgets().sort_combo->setCurrentIndex(c.sort);
        // The search looks at path, kind and message. "Error" finds 1 through its kind,
        // read-error, as its message says "Permission denied". Blanks around "beta" are dropped,
        // otherwise nothing would match.
        page.widgets().search_edit->setText(c.search);
        QStringList expected;
        for (const int index : c.expected) {
            // The expected paths come from the unsorted input, so the indexes do not depend on
            // what the page did with its own list.
            expected << path_to_qstring(findings[static_cast<std::size_t>(index)].path);
        }
        EXPECT_EQ(results_column(page, 0), expected) << c.name;
        // The counter keeps the plural for a single row as well: "1 visible issues".
        EXPECT_EQ(page.widgets().issue_counter->text(), QString("%1 visible issues").arg(expected.size()))
            << c.name;
        EXPECT_EQ(page.visible_count(), expected.size()) << c.name;
    }
}

TEST(ResultsView, ExamplesOfTheSortItems) {
    // One ZIP finding and two read errors: the ZIP comes first by repairability, last by issue type. Paths
    // equal but for case keep the order in which they arrived.
    const std::vector<FileIssue> findings = {
        {"/m/b.bin", IssueKind::ReadError, "Input/output error", false},
        {"/m/c.zip", IssueKind::ZipCorruption, "CRC mismatch", true},
        {"/m/a.bin", IssueKind::TextEncodingIssue, "The text is not valid UTF-8", false},
        {"/m/A.bin", IssueKind::ReadError, "Permission denied", false},
    };
    WindowUnderTest t;
    ResultsProbe page = page_of(t);
    page.handle_results(findings, 4, 0);
    page.widgets().sort_combo->setCurrentIndex(2);
    // After c.zip the rest go by issue type and then path: A.bin and b.bin are read errors, a.bin
    // is a text-encoding-issue and comes last.
    EXPECT_EQ(results_column(page, 0), QStringList({"/m/c.zip", "/m/A.bin", "/m/b.bin", "/m/a.bin"}));
    page.widgets().sort_combo->setCurrentIndex(1);
    // The kinds run read-error, text-encoding-issue, zip-corruption. Repairability plays no part
    // here, so c.zip drops to the end.
    EXPECT_EQ(results_column(page, 0), QStringList({"/m/A.bin", "/m/b.bin", "/m/a.bin", "/m/c.zip"}));
    page.widgets().sort_combo->setCurrentIndex(0);
    // a.bin and A.bin are equal in lower case, so arrival decides: a.bin came third in the list
    // and A.bin fourth. By character code A.bin would be first.
    EXPECT_EQ(results_column(page, 0), QStringList({"/m/a.bin", "/m/A.bin", "/m/b.bin", "/m/c.zip"}));
}

TEST(ResultsView, PathsOutsideAsciiAreSearchedAndSortedInLowerCase) {
    WindowUnderTest t;
    ResultsProbe page = page_of(t);
    // The paths with letters outside ASCII go through path_from_utf8, because on Windows
    // std::filesystem::path reads a narrow string in the system code page and not as UTF-8.
    page.handle_results(
        {{platform::path_from_utf8("/n/\u00dcber.txt"), IssueKind::ReadError, "Permission denied", false},
         {"/n/zeta.txt", IssueKind::ReadError, "Permission denied", false},
         {platform::path_from_utf8("/n/\u00e4pfel.txt"), IssueKind::ReadError, "Permission denied", false}},
        3, 0);
    // Lowering turns U+00DC into U+00FC, so the names begin with the codes 7A, E4 and FC, in that
    // order. Left as it is, the capital DC would sort ahead of E4.
    EXPECT_EQ(results_column(page, 0), QStringList({"/n/zeta.txt", QString::fromUtf8("/n/\u00e4pfel.txt"),
                                                    QString::fromUtf8("/n/\u00dcber.txt")}));
    // The search is in capitals, while the path has one capital and three small letters. They
    // match just when both sides are lowered, the umlaut included.
    page.widgets().search_edit->setText(QString::fromUtf8("\u00dcBER"));
    EXPECT_EQ(results_column(page, 0), QStringList({QString::fromUtf8("/n/\u00dcber.txt")}));
}

// Goes through four states: no results, the first row, the second row, and a filter that leaves no
// row. The buttons and cards have to follow the selection in both directions.
TEST(ResultsView, SelectionEnablesExactlyTheSixRowButtonsAndDescribesTheRow) {
    TempDir folder;
    const std::filesystem::path present = folder / "bad.zip";
    // Written so that the file exists on disk; the finding about it is given by hand below.
    write_bytes(present, "garbage");
    WindowUnderTest t;
    TarvexWindow& w = *t.window;
    ResultsProbe page = page_of(t);
    // Holds the widgets themselves, so later checks read their present text although the struct is
    // fetched once.
    const ResultsWidgets v = page.widgets();

    // The window opens without results: nothing selected, only the two list-wide buttons enabled.
    for (QPushButton* button : row_buttons(w)) {
        EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
    }
    EXPECT_TRUE(results_widgets(w).btn_clear_results->isEnabled());
    EXPECT_TRUE(results_widgets(w).btn_copy_summary->isEnabled());

    // The second path is not written, which gives a finding whose file is absent. By path bad.zip
    // is row 0, and it is selected on arrival, so the buttons are enabled without a click.
    page.handle_results({{present, IssueKind::ZipCorruption, "CRC mismatch", true},
                         {folder / "vanished.txt", IssueKind::ReadError, "Permission denied", false}},
                        2, 0);
    for (QPushButton* button : row_buttons(w)) {
        EXPECT_TRUE(button->isEnabled()) << button->text().toStdString();
    }
    EXPECT_EQ(label_text(v.detail_path_value), path_to_qstring(present));
    EXPECT_EQ(label_text(v.detail_type_value), "zip-corruption");
    EXPECT_EQ(label_text(v.detail_repair_value), "Yes");
    EXPECT_EQ(label_text(v.detail_exists_value), "Yes");
    // Compared in full: the message, the advice for a repairable finding and the folder that holds
    // the file, each under its heading with a blank line between.
    EXPECT_EQ(
        v.detail_notes->toPlainText(),
        "Details:\nCRC mismatch\n\nRecommendation:\nThis issue can be auto-repaired by the current workflow."
        "\n\nParent folder:\n" +
            path_to_qstring(folder.path()));

    select_result_row(page, 1);
    EXPECT_EQ(label_text(v.detail_repair_value), "No");
    // Whether the file exists is looked up on disk and not taken from the finding, which is a read
    // error and not a missing-file.
    EXPECT_EQ(label_text(v.detail_exists_value), "No");
    EXPECT_TRUE(
        v.detail_notes->toPlainText().contains("Recommendation:\nThis issue is diagnostic-only right now; "
                                               "review it before deleting or quarantining."));

    // A filter that hides everything: no selection, the cards reset, the six buttons disabled.
    v.filter_combo->setCurrentIndex(2);  // antivirus detections, of which there are none
    EXPECT_EQ(v.issue_counter->text(), "0 visible issues");
    // Both findings are still in the list; with no visible row there is simply none to select.
    EXPECT_FALSE(page.get_selected_issue().has_value());
    for (QPushButton* button : row_buttons(w)) {
        EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
    }
    EXPECT_TRUE(results_widgets(w).btn_clear_results->isEnabled());
    EXPECT_TRUE(results_widgets(w).btn_copy_summary->isEnabled());
    EXPECT_EQ(label_text(v.detail_path_value), "No issue selected");
    EXPECT_EQ(label_text(v.detail_type_value), "-");
    EXPECT_EQ(label_text(v.detail_repair_value), "-");
    EXPECT_EQ(label_text(v.detail_exists_value), "-");
    EXPECT_EQ(
        v.detail_notes->toPlainText(),
        "Select a row to inspect the issue, verify whether the file still exists, and decide on the next "
        "action.");
}

// Checks the summary and the sidebar against one list, before results arrive, after they do, and
// after a folder task has been noted.
TEST(ResultsView, LiveInsightsAndSummaryDescribeTheResults) {
    WindowUnderTest t;
    TarvexWindow& w = *t.window;
    ResultsProbe page = page_of(t);
    // The summary below shows this path with the tilde replaced by the home folder.
    setup_widgets(w).path_edit->setText("~/scans");
    setup_widgets(w).report_edit->setText("/reports/scan.txt");
    page.update_threat_panel();
    // Without results neither the scan root nor the report is mentioned, though both fields are
    // filled.
    EXPECT_EQ(page.build_summary_text(),
              "No scan results available yet.\nRun a folder scan to generate a live summary.\n\nQuarantine "
              "items: 0");

    // Two kinds tie at two findings each: the one met first in the list is the top category.
    page.handle_results({{"/s/a.bin", IssueKind::ReadError, "Permission denied", false},
                         {"/s/b.zip", IssueKind::ZipCorruption, "CRC mismatch", true},
                         {"/s/c.zip", IssueKind::ZipCorruption, "CRC mismatch", true},
                         {"/s/d.bin", IssueKind::ReadError, "Input/output error", false},
                         {"/s/e.png", IssueKind::ImageCorruption, "The image header is not valid", false}},
                        5, 2);
    // Hides three of the five findings. The sidebar's visible count falls to 2, while its totals
    // and the summary go on counting the whole list.
    page.widgets().search_edit->setText(".zip");
    // The breakdown lists the kinds alphabetically, whatever order they arrived in. Its counts 1,
    // 2 and 2 add up to the total of 5.
    const QString expected_summary =
        "Scan root: " + shell::home_path() +
        "/scans\nReport file: /reports/scan.txt\nTotal issues: 5\nRepairable: 2\n"
        "Recovered: 2\nBreakdown:\n - image-corruption: 1\n - read-error: 2\n"
        " - zip-corruption: 2\n\nQuarantine items: 0";
    EXPECT_EQ(page.build_summary_text(), expected_summary);
    EXPECT_EQ(page.widgets().summary_box->toPlainText(), expected_summary);
    // The 2 recovered archives are the last argument of handle_results. The top category is
    // read-error and not zip-corruption, as a.bin stands first in the list.
    EXPECT_EQ(w.frame().threat_card->toPlainText(),
              "Mode: Standard mode\nVisible issues: 2\nTotal issues: 5\nRepairable issues: 2\nRecovered "
              "archives: 2\n"
              "Quarantine items: 0\nLive scanned: 0\nLive blocked: 0\nTop category: read-error\n\n"
              "Tip: keep Live Protection enabled in Security Center to scan new downloads automatically.");

    // The scan root and report of the last folder task win over the fields.
    w.workspace().note_folder_task("/scanned/root", "/scanned/report.txt");
    // Just the first two lines are compared: noting a task changes where the results came from,
    // not the findings that the lines below count.
    EXPECT_TRUE(
        page.build_summary_text().startsWith("Scan root: /scanned/root\nReport file: /scanned/report.txt\n"));
}

// Hands over one set of findings per case, then checks which page came forward, what was notified
// and which counts the page kept.
TEST(ResultsView, DetectionsComeForwardAndADangerousOneRaisesTheAlert) {
    struct Case {
        const char* name;
        std::vector<FileIssue> findings;
        // Passed as the last argument of handle_results and expected back as the quarantined
        // count.
        long long quarantined;
        // The counts follow the numbers in the detection's message. With malicious=4, suspicious=1
        // the finding counts once, as dangerous; with malicious=0, suspicious=3 it counts once, as
        // suspicious.
        AntivirusStats stats;
    };
    const Case cases[] = {
        {"dangerous detection",
         {{"/v/a.exe", IssueKind::AntivirusDetection, "type=trojan, malicious=4, suspicious=1", false},
          {"/v/b.exe", IssueKind::AntivirusDetection, "type=adware, malicious=0, suspicious=3", false}},
         1,
         {1, 1, 1}},
        {"suspicious detection only",
         {{"/v/b.exe", IssueKind::AntivirusDetection, "type=adware, malicious=0, suspicious=3", false}},
         0,
         {0, 1, 0}},
        {"no detection", {{"/v/c.zip", IssueKind::ZipCorruption, "CRC mismatch", true}}, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        // A new window per case, so that pending counts, the open page and earlier subscriptions
        // cannot reach into the next one.
        WindowUnderTest t;
        ResultsProbe page = page_of(t);
        int detection_refreshes = 0;
        int alerts = 0;
        QObject::connect(&t.window->shell_signals(), &ShellSignals::results_changed,
                         [&] { ++detection_refreshes; });
        const auto alert = t.window->news().security.threat_alert_requested.subscribe([&] { ++alerts; });
        // Starts on a page that none of the cases expects, so arriving at the right one must be
        // the work of handle_results.
        t.window->show_page("console");
        page.handle_results(c.findings, 3, c.quarantined);
        // Detections come forward in the Security Center's threat view, other findings on the Results tab.
        const bool detections = c.stats.dangerous + c.stats.suspicious > 0;
        EXPECT_EQ(shell::scrolled_content(t.window->frame().tabs->currentWidget()),
                  t.window->page(detections ? "security" : "results")->widget())
            << c.name;
        // Raised once per delivery, also when no detection is in it.
        EXPECT_EQ(detection_refreshes, 1) << c.name;
        // The alert is for the delivery, not per finding, and suspicious detections alone do not
        // raise it.
        EXPECT_EQ(alerts, c.stats.dangerous > 0 ? 1 : 0) << c.name;
        EXPECT_EQ(page.pending_antivirus_stats().dangerous, c.stats.dangerous) << c.name;
        EXPECT_EQ(page.pending_antivirus_stats().suspicious, c.stats.suspicious) << c.name;
        EXPECT_EQ(page.pending_antivirus_stats().quarantined, c.stats.quarantined) << c.name;
    }
}

// First moves the counters, the state card and the restart flag away from their idle values, as a
// reset shows only on something that has changed.
TEST(ResultsView, ClearResultsResetsTheCardsAndCounts) {
    WindowUnderTest t;
    TarvexWindow& w = *t.window;
    ResultsProbe page = page_of(t);
    page.handle_results({{"/r/a.zip", IssueKind::ZipCorruption, "CRC mismatch", true}}, 1, 2);
    page.handle_results({{"/r/b.zip", IssueKind::ZipCorruption, "CRC mismatch", true}}, 1, 3);
    // The total adds up over deliveries: 2 from the first and 3 from the second.
    EXPECT_EQ(page.total_repaired_files(), 5);
    EXPECT_EQ(label_text(w.frame().stat_repaired), "5");
    // Set by hand, so that the return to "Standby" after clearing can be seen.
    set_stat(w.frame().stat_state, "Healthy");
    // This flag belongs to the disk repair and not to the results, yet clearing has to drop it as
    // well.
    w.disk_repair().restart_required = true;

    results_widgets(w).btn_clear_results->click();
    EXPECT_EQ(page.issue_count(), 0u);
    // Checked beside the full count, as a filter could bring the visible rows to zero while
    // findings remain.
    EXPECT_EQ(page.visible_count(), 0u);
    EXPECT_EQ(page.last_repaired_count(), 0);
    EXPECT_EQ(page.total_repaired_files(), 0);
    EXPECT_EQ(label_text(w.frame().stat_repaired), "0");
    EXPECT_EQ(label_text(w.frame().stat_state), "Standby");
    EXPECT_EQ(w.frame().status_label->text(), "System ready");
    EXPECT_EQ(w.frame().detail_label->text(), "No active operation");
    EXPECT_EQ(w.frame().progress->value(), 0);
    EXPECT_FALSE(w.disk_repair().restart_required.load());
    EXPECT_EQ(page.widgets().issue_counter->text(), "0 visible issues");
    // Must be the last line of the console, so clearing may not log anything after it.
    EXPECT_TRUE(w.frame().console->toPlainText().endsWith("[i] Results cleared."));
}

}  // namespace
}  // namespace tarvenix::test
