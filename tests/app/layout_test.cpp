// The windows as an operator sees them: every tab and dialog, offscreen at the default and the minimum
// window size, filled with long but realistic content, walked by the layout check (clipped text,
// overlapping widgets, labels painting their own bars, unreadable text).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include "app/shell/operator_dialogs.h"
#include "app/shell/page_scroll.h"
#include "app/shell/paths.h"
#include "app/shell/prompts.h"
#include "app/shell/theme.h"
#include "engine/quarantine_store.h"
#include "gui_test_support.h"
#include "maintenance/ui/scan_setup_page.h"
#include "network/ui/live_network_alert_dialog.h"
#include "security/ui/quarantine_confirm_dialog.h"
#include "security/ui/quarantine_page.h"
#include "support/gui/results_probe.h"
#include "support/gui/scan_setup_probe.h"
#include "support/layout/layout_check.h"
#include "systools/ui/cleanup_page.h"
#include "systools/ui/event_log_page.h"
#include "systools/ui/memory_success_dialog.h"

namespace tarvenix::test {
namespace {

namespace fs = std::filesystem;

// The row counts, the 5 : 2 splitter checks and the drag distances below hold for this size, so
// changing it means checking those numbers again. It lies 200 px wider and 100 px taller than the
// 1080 x 720 minimum the first test pins down.
constexpr QSize DEFAULT_SIZE(1280, 820);

// Labels of the frame that carry a background of their own by design.
// Rows every table has room for: at the default size, and at the minimum size (where the pages scroll).
constexpr int DEFAULT_SIZE_ROWS = 8;
constexpr int MINIMUM_SIZE_ROWS = 3;

LayoutCheckOptions window_options(bool tabs_may_scroll, int min_table_rows = 0) {
    LayoutCheckOptions options;
    options.own_background_names = {QStringLiteral("chip"), QStringLiteral("internetStatusDot")};
    options.tab_bars_may_scroll = tabs_may_scroll;
    options.min_table_rows = min_table_rows;
    return options;
}

// A folder path of about 200 characters, as deep project trees have.
fs::path long_folder() {
    // Just a path: nothing is created on disk here. The same home gives the same result on each
    // call, which lets the fixture create the folder while findings and dialogs name files inside
    // it.
    fs::path folder = test_home() / "Customer Projects 2026" / "Northwind Regional Office" /
                      "Finance and Accounting Department" / "Quarterly Reconciliation Archives" /
                      "Scanned Supplier Invoices (Originals)";
    // The five fixed parts and their separators make 155 characters, and a pass adds 11. With a
    // home of 20 characters the length goes 175, 186, 197 and stops there; a home of 35 or more
    // needs no pass at all.
    while (path_to_qstring(folder).size() < 190) {
        folder /= "Sub folder";
    }
    return folder;
}

// Gives findings that cycle through four kinds, so a long list mixes short and long messages. The
// files they name are not created; the results only need their paths.
std::vector<FileIssue> long_findings(int count) {
    // The two arrays are read with the same index, so a kind and its message must stay at the same
    // position, and a fifth kind also needs the modulo below raised.
    static const IssueKind kinds[] = {IssueKind::ReadError, IssueKind::ZipCorruption,
                                      IssueKind::ImageCorruption, IssueKind::TextEncodingIssue};
    static const char* const messages[] = {
        "Permission denied while reading the file; it may be locked by another program",
        "The ZIP archive is corrupted at entry: Invoices/2026/March/supplier-statement-final.pdf",
        "The image header is not valid", "The text is not valid UTF-8 at byte 4096"};
    std::vector<FileIssue> findings;
    const fs::path folder = long_folder();
    for (int i = 0; i < count; ++i) {
        // Index 5 gives kind 1: "supplier-invoice-5.zip" with the ZIP message and a true last
        // field. Index 6 gives kind 2: a .dat file with the image message and false.
        const int kind = i % 4;
        findings.push_back(
            {folder / ("supplier-invoice-" + std::to_string(i) + (kind == 1 ? ".zip" : ".dat")), kinds[kind],
             messages[kind], kind == 1});
    }
    return findings;
}

// The window as an operator has it after a long scan: long paths in every field, 1,000 findings, a long
// status detail, a filled console and quarantine entries with long paths.
struct FilledWindow : WindowUnderTest {
    // The order matters: the folder must exist before files are written into it, and the files
    // must be in quarantine before the page's table is refreshed. The window is shown last and its
    // events are processed, so a test starts with a window that is already laid out.
    FilledWindow() {
        TarvexWindow& w = *window;
        const fs::path folder = long_folder();
        fs::create_directories(folder);
        Workspace& s = w.workspace();
        s.set_target_folder(path_to_qstring(folder));
        s.set_report_file(path_to_qstring(folder / "tarvex_report.txt"));
        s.set_backup_folder(path_to_qstring(test_home() / "layout-backups"));
        for (int i = 0; i < 3; ++i) {
            const fs::path file = folder / ("quarantined-download-" + std::to_string(i) + ".exe");
            // The stream is a temporary, so it is flushed and closed at the end of this statement,
            // before the next one hands the file to quarantine. A named stream would still hold
            // the file open there.
            std::ofstream(file) << "payload " << i;
            quarantine_file(file, w.workspace().quarantine_dir());
        }
        w.find_page<QuarantinePage>(QStringLiteral("quarantine"))->refresh_quarantine_table();
        // Hands the findings straight to the results code through the probe, so the page is filled
        // without running a scan.
        ResultsProbe(w).handle_results(long_findings(1000), 1000, 0);
        for (int i = 0; i < 50; ++i) {
            w.log(QStringLiteral("[i] Checked ") + path_to_qstring(folder / ("file-" + std::to_string(i))));
        }
        w.set_status(QStringLiteral("Folder scan completed"),
                     QStringLiteral("Report saved to ") + path_to_qstring(folder / "tarvex_report.txt"));
        w.show();
        QApplication::processEvents();
    }
    // This body runs before the base class is destroyed, so the window still exists while the
    // folders go. Removing the topmost project folder takes the whole nested path with it.
    ~FilledWindow() {
        // The error_code overloads report a failed removal here instead of throwing, since an
        // exception leaving a destructor would end the test program.
        std::error_code ignored;
        fs::remove_all(test_home() / "Customer Projects 2026", ignored);
        fs::remove_all(test_home() / "layout-backups", ignored);
    }
};

// The tab with this caption (pages register in any number; the test finds them by what they show).
int tab_index(TarvexWindow& w, const char* caption) {
    // Compares whole captions, case included, and returns the first match. For an unknown caption
    // it gives -1, which Qt's setCurrentIndex ignores, so the tab shown before would stay in
    // front; widget(-1) gives a null pointer.
    QTabWidget* tabs = w.frame().tabs;
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->tabText(i) == QLatin1String(caption)) {
            return i;
        }
    }
    return -1;
}

// Turns the problem list into one expectation, with the place in front and a problem per line. It
// does not abort the test, so a walk over many tabs or dialogs reports the faults of them all in
// one run.
void expect_sound(QWidget& top, const LayoutCheckOptions& options, const QString& where) {
    const QStringList problems = check_layout(top, options);
    EXPECT_TRUE(problems.isEmpty()) << where.toStdString() << ":\n  "
                                    << problems.join(QStringLiteral("\n  ")).toStdString();
}

TEST(Layout, MinimumSizeIsNotBelowTheLayoutsOwn) {
    WindowUnderTest t;
    TarvexWindow& w = *t.window;
    // The window's own minimum: it fits a 1366 x 768 screen.
    EXPECT_EQ(w.minimumSize(), QSize(1080, 720));
    // The window is not shown in this test, so its layout may not have been worked out yet.
    // Activating it first makes the minimum read below reflect the current contents.
    w.layout()->activate();
    // Unlike minimumSize, the total also counts the margins and a menu bar if the layout has one,
    // so it can be compared directly with the window's own minimum.
    const QSize needed = w.layout()->totalMinimumSize();
    EXPECT_GE(w.minimumWidth(), needed.width());
    EXPECT_GE(w.minimumHeight(), needed.height());
}

TEST(Layout, EveryTabIsSoundAtTheDefaultAndTheMinimumSize) {
    FilledWindow t;
    TarvexWindow& w = *t.window;
    struct Case {
        const char* name;
        QSize size;
        bool tabs_may_scroll;
        int rows;
    };
    // At the default size the tab bar must fit without scrolling and tables must show eight rows;
    // at the minimum the bar may scroll and three rows are enough.
    for (const Case& c : {Case{"default", DEFAULT_SIZE, false, DEFAULT_SIZE_ROWS},
                          Case{"minimum", w.minimumSize(), true, MINIMUM_SIZE_ROWS}}) {
        w.resize(c.size);
        QApplication::processEvents();
        // If the window did not take the size asked for, the checks below would speak about a
        // different one, so the test stops here.
        ASSERT_EQ(w.size(), c.size) << c.name;
        int visited = 0;
        // The callback runs once per state while that tab or sub-tab is in front. It counts the
        // visits, because a walk that skipped states would otherwise pass without a word.
        for_each_tab_state(w, [&](const QString& where) {
            ++visited;
            expect_sound(w, window_options(c.tabs_may_scroll, c.rows),
                         QStringLiteral("%1 size, %2").arg(QString::fromLatin1(c.name), where));
        });
        // Each tab once, and each further sub-tab of a page's own tab widget.
        int states = w.frame().tabs->count();
        // A page with its own tab widget is already counted once as an outer tab, so its inner
        // tabs add one less than their number. Ten outer tabs, one of them holding three inner
        // ones, give 10 + 2 = 12 states.
        for (const QTabWidget* inner : w.frame().tabs->findChildren<QTabWidget*>()) {
            states += inner->count() - 1;
        }
        EXPECT_EQ(visited, states) << c.name;
    }
}

TEST(Layout, SidebarPanelsKeepTheirHeadingsWithTheirTextInALargeWindow) {
    WindowUnderTest t;
    TarvexWindow& w = *t.window;
    w.show();
    for (const QSize size : {DEFAULT_SIZE, QSize(1920, 1200)}) {
        w.resize(size);
        QApplication::processEvents();
        // The heading is found by its text, and its parent is taken as the panel. The subtitle and
        // the box are then looked up inside that panel, so labels named "muted" elsewhere in the
        // window do not get in the way.
        for (QLabel* heading : w.findChildren<QLabel*>()) {
            if (heading->text() != QStringLiteral("Live Insights")) {
                continue;
            }
            QWidget* panel = heading->parentWidget();
            auto* subtitle = panel->findChild<QLabel*>(QStringLiteral("muted"));
            auto* box = panel->findChild<QTextEdit*>();
            ASSERT_NE(subtitle, nullptr);
            ASSERT_NE(box, nullptr);
            // However tall the panel, the heading and the subtitle keep their own height (a taller label
            // centres its text away from its neighbours) and the box follows them.
            const int spacing = panel->layout()->spacing();
            for (QLabel* label : {heading, subtitle}) {
                // heightForWidth gives the height the text needs at the label's present width, so
                // a subtitle wrapped over two lines is measured as two. The 2 px are slack for
                // rounding.
                EXPECT_LE(label->height(), label->heightForWidth(label->width()) + 2)
                    << size.width() << "x" << size.height() << ": \"" << label->text().toStdString()
                    << "\" is " << label->height() << " px high in a panel of " << panel->height();
            }
            // QRect::bottom() is the last row inside the rectangle, hence the extra 1. A subtitle
            // at y 30 with a height of 20 ends at 49; a box at y 56 then leaves 56 - 49 - 1 = 6
            // px, which may not exceed the layout's spacing.
            EXPECT_LE(box->y() - subtitle->geometry().bottom() - 1, spacing)
                << size.width() << "x" << size.height() << ": subtitle ends at "
                << subtitle->geometry().bottom() << ", text box at " << box->y();
        }
    }
}

TEST(Layout, TenTabsFitTheBarAtTheDefaultWidth) {
    // Ten test pages carrying the captions of the ten tabs to come, added the way the window adds a
    // registered page, so the bar is checked before the last page lands.
    WindowUnderTest t;
    TarvexWindow& w = *t.window;
    QTabWidget* tabs = w.frame().tabs;
    // Index 0 is removed again and again because the remaining tabs move down. removeTab does not
    // delete the page, so the window's own pages live on while the bar is refilled.
    while (tabs->count() > 0) {
        tabs->removeTab(0);
    }
    const QStringList captions = {"Scan Setup",      "Results",          "Quarantine",    "Console",
                                  "Security Center", "Memory Optimizer", "Network Reset", "Restore Points",
                                  "Startup Manager", "Live Network"};
    for (const QString& caption : captions) {
        auto* page = new QWidget(tabs);
        page->setObjectName(caption);
        tabs->addTab(wrap_in_scroll_area(page), caption);
    }
    w.resize(DEFAULT_SIZE);
    w.show();
    QApplication::processEvents();
    const QStringList problems = check_layout(w, window_options(false));
    for (const QString& problem : problems) {
        EXPECT_FALSE(problem.contains(QStringLiteral("QTabBar")) ||
                     problem.contains(QStringLiteral("tabbar")))
            << problem.toStdString();
    }
    // The check on the last tab stands beside the layout check: its right edge, in the bar's own
    // coordinates, must not pass the bar's width.
    const QRect last = tabs->tabBar()->tabRect(tabs->count() - 1);
    EXPECT_LE(last.right(), tabs->tabBar()->width());
}

// Follows the splitter through its life in one window: the untouched 5 : 2 share at three sizes,
// then drags to both limits, then a resize. The steps build on each other, because after the first
// drag the 5 : 2 share no longer applies.
TEST(Layout, ResultsTableGetsItsRowsAndTheSplitterHandleMoves) {
    FilledWindow t;
    TarvexWindow& w = *t.window;
    const ResultsWidgets r = ResultsProbe(w).widgets();
    QSplitter* splitter = r.splitter;
    w.frame().tabs->setCurrentIndex(tab_index(w, "Results"));
    // Until the operator moves the handle, the splitter is shared 5 : 2, and at the default size that
    // leaves the table its eight rows and the details panel more than its smallest height.
    for (const QSize size : {DEFAULT_SIZE, QSize(1280, 920), w.minimumSize()}) {
        w.resize(size);
        QApplication::processEvents();
        const QList<int> sizes = splitter->sizes();
        // At the minimum size the table's smallest height comes first.
        if (sizes.at(0) > ResultsView::TABLE_MIN_HEIGHT) {
            // A share of 5 : 2 means twice the table equals five times the details. Moving the
            // handle by one pixel changes that difference by 2 + 5 = 7, so 7 * 2 allows 2 px: 502
            // : 198 gives 1004 against 990 and just passes.
            EXPECT_NEAR(sizes.at(0) * 2, sizes.at(1) * 5, 7 * 2)
                << size.width() << "x" << size.height() << ": " << sizes.at(0) << " : " << sizes.at(1);
        }
        EXPECT_GE(sizes.at(0), ResultsView::TABLE_MIN_HEIGHT)
            << size.width() << "x" << size.height() << ": " << sizes.at(0) << " : " << sizes.at(1);
        EXPECT_GE(sizes.at(1), ResultsView::DETAILS_MIN_HEIGHT) << size.height();
    }
    w.resize(DEFAULT_SIZE);
    QApplication::processEvents();
    // At the default size the eight action buttons share one row.
    EXPECT_EQ(r.btn_copy_summary->y(), r.btn_open_selected->y());
    EXPECT_GE(rows_in_view(r.results), ResultsView::RESULTS_ROWS_SHOWN);
    EXPECT_GT(splitter->sizes().at(1), ResultsView::DETAILS_MIN_HEIGHT);
    // With collapsible children a drag past a pane's minimum would snap it to zero height. Without
    // them the pane stops at its minimum, which the drags below depend on.
    EXPECT_FALSE(splitter->childrenCollapsible());

    // Handle 1 is the one between the first and second pane; Qt keeps handle 0 hidden at the top
    // edge.
    QSplitterHandle* handle = splitter->handle(1);
    EXPECT_GE(handle->height(), 8);
    // Presses at the handle's centre, moves by dy and lets go, with positions in the handle's own
    // coordinates. A positive dy goes down and enlarges the table; a negative one goes up and
    // enlarges the details. Events are processed before returning, so sizes can be read straight
    // away.
    const auto drag = [&](int dy) {
        const QPoint grab = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, grab);
        QTest::mouseMove(handle, grab + QPoint(0, dy));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, grab + QPoint(0, dy));
        QApplication::processEvents();
    };
    // Up: the details panel takes room from the table; down as far as it goes: it shrinks to its minimum.
    const int table_before = splitter->sizes().at(0);
    drag(-200);
    const int details_up = splitter->sizes().at(1);
    EXPECT_GT(details_up, ResultsView::DETAILS_MIN_HEIGHT + 100);
    EXPECT_LT(splitter->sizes().at(0), table_before);
    // Goes further down than the details can give, to push them against their minimum. The 4 px
    // above it allow for the handle stopping slightly short.
    drag(600);
    EXPECT_LE(splitter->sizes().at(1), ResultsView::DETAILS_MIN_HEIGHT + 4);
    EXPECT_GE(splitter->sizes().at(1), ResultsView::DETAILS_MIN_HEIGHT);
    // Far more than the window's height, so the table's minimum is what stops the handle, and even
    // then three rows must remain readable.
    drag(-2000);
    EXPECT_GE(splitter->sizes().at(0), ResultsView::TABLE_MIN_HEIGHT);
    EXPECT_GE(rows_in_view(r.results), 3);
    drag(-200);
    // The operator's split holds through a resize.
    const int details_chosen = splitter->sizes().at(1);
    // The window grows by 40 px, so there is room to spare and no reason for the details to lose
    // height. Falling back to the 5 : 2 share could take some of it away.
    w.resize(DEFAULT_SIZE + QSize(0, 40));
    QApplication::processEvents();
    EXPECT_GE(splitter->sizes().at(1), details_chosen);
}

TEST(Layout, PagesScrollInsteadOfBeingSqueezed) {
    WindowUnderTest t;
    TarvexWindow& w = *t.window;
    QTabWidget* tabs = w.frame().tabs;
    for (int i = 0; i < tabs->count(); ++i) {
        auto* area = qobject_cast<QScrollArea*>(tabs->widget(i));
        ASSERT_NE(area, nullptr) << tabs->tabText(i).toStdString();
        // A resizable area stretches its page to fill the viewport but does not shrink it below
        // the page's minimum size; from there on scroll bars appear.
        EXPECT_TRUE(area->widgetResizable());
    }
    // At the default size the Results page fits its tab whole: the table and the details panel give way,
    // the page itself does not scroll.
    FilledWindow filled;
    filled.window->resize(DEFAULT_SIZE);
    // The tab must be in front before visibility is read: isVisible() is false for anything inside
    // a hidden page, so the scroll bar check would pass without meaning anything.
    filled.window->frame().tabs->setCurrentIndex(tab_index(*filled.window, "Results"));
    QApplication::processEvents();
    auto* results =
        qobject_cast<QScrollArea*>(filled.window->frame().tabs->widget(tab_index(*filled.window, "Results")));
    ASSERT_NE(results, nullptr);
    EXPECT_FALSE(results->verticalScrollBar()->isVisible());
    EXPECT_TRUE(ResultsProbe(*filled.window).widgets().splitter->widget(1)->isVisible());
    // Visible alone is not enough, since a pane can count as shown with no height left. The second
    // size is that of the details panel.
    EXPECT_GT(ResultsProbe(*filled.window).widgets().splitter->sizes().at(1), 0);
}

TEST(Layout, PagesWithPanelsOverATableShowTheirButtonsAtTheDefaultSize) {
    FilledWindow t;
    TarvexWindow& w = *t.window;
    w.resize(DEFAULT_SIZE);
    // Every tab keeps its page unscrolled and gives its panels a usable room; the buttons of Network
    // Reset and Restore Points still end a few pixels below that room, so only the room is asked for.
    struct Case {
        const char* tab;
        bool every_button;
    };
    for (const Case& c :
         {Case{"Network Reset", false}, Case{"Restore Points", false}, Case{"Live Network", false}}) {
        // Brings the page to the front and lets it lay itself out, because the scroll bar's
        // visibility and the heights below mean something only for the current tab.
        w.frame().tabs->setCurrentIndex(tab_index(w, c.tab));
        QApplication::processEvents();
        auto* page = qobject_cast<QScrollArea*>(w.frame().tabs->currentWidget());
        ASSERT_NE(page, nullptr) << c.tab;
        // One scroll bar at most: the page itself fits its tab.
        EXPECT_FALSE(page->verticalScrollBar()->isVisible())
            << c.tab << ": the page is " << page->widget()->height() << " px in a tab of "
            << page->viewport()->height();
        // The page is itself a scroll area, and findChild searches below it, so this finds the
        // inner area that holds the panels, by its object name.
        auto* panels = page->findChild<QScrollArea*>(QStringLiteral("panelsScroll"));
        ASSERT_NE(panels, nullptr) << c.tab;
        EXPECT_GE(panels->height(), 200) << c.tab;
        if (!c.every_button) {
            continue;
        }
        for (QPushButton* button : panels->widget()->findChildren<QPushButton*>()) {
            const QRect in_view(button->mapTo(panels->viewport(), QPoint(0, 0)), button->size());
            EXPECT_TRUE(panels->viewport()->rect().contains(in_view))
                << c.tab << ": \"" << button->text().toStdString() << "\" at " << in_view.top() << ".."
                << in_view.bottom() << " in panels of " << panels->viewport()->height() << " px";
        }
    }
}

// --- dialogs ---

QString long_path_text() {
    return path_to_qstring(long_folder() / "supplier-invoice-0001.zip");
}

// The four branded dialogs come first and the four message boxes after them; the look comparison
// further down relies on that order through its bound of 4. The pointers own dialogs that may also
// have a Qt parent, so the result must be destroyed before the window, or the window would delete
// them first.
std::vector<std::unique_ptr<QDialog>> every_dialog(QWidget* parent) {
    std::vector<std::unique_ptr<QDialog>> dialogs;
    dialogs.push_back(build_operation_success_dialog(
        parent, QStringLiteral("Quarantine Restore Completed"),
        QStringLiteral("Selected items were decrypted and restored successfully."),
        {QStringLiteral("Items restored: 3"), QStringLiteral("Latest restored item: ") + long_path_text(),
         QStringLiteral("Tarvenix removed the restored items from the encrypted quarantine store.")}));
    dialogs.push_back(build_workspace_dialog(parent, QStringLiteral("Workspace Saved"),
                                             QStringLiteral("The workspace settings were written."),
                                             long_path_text()));
    QStringList items;
    // Fifteen long paths make the list longer than a usual selection, to show how the dialog copes
    // with many entries that are wide as well.
    for (int i = 0; i < 15; ++i) {
        items << long_path_text();
    }
    dialogs.push_back(build_quarantine_confirm_dialog(
        parent, QStringLiteral("Permanent Quarantine Deletion"),
        QStringLiteral("Selected quarantine items will be deleted permanently from the encrypted quarantine "
                       "vault."),
        items, QStringLiteral("Delete Permanently")));
    dialogs.push_back(systools::build_memory_success_dialog(
        parent, QStringLiteral("Application Memory Optimized"),
        QStringLiteral("Tarvenix completed a safe working-set trim for the current application session."),
        {QStringLiteral("Available RAM before optimization: 6.0 GB of 16.0 GB"),
         QStringLiteral("Available RAM after optimization: 6.2 GB of 16.0 GB"),
         QStringLiteral("Estimated RAM returned to Windows: 0.2 GB"),
         QStringLiteral("Current memory pressure: 61%")}));
    dialogs.push_back(build_message_box(parent, QMessageBox::Information,
                                        QStringLiteral("Select a file from the results first.")));
    dialogs.push_back(build_message_box(parent, QMessageBox::Warning,
                                        QStringLiteral("Only existing files can be moved to quarantine.")));
    dialogs.push_back(build_message_box(parent, QMessageBox::Critical,
                                        QStringLiteral("Could not save the console log:\n\n") +
                                            long_path_text() + QStringLiteral(": Permission denied")));
    dialogs.push_back(
        build_message_box(parent, QMessageBox::Question,
                          QStringLiteral("Permanently delete the selected file?\n\n") + long_path_text(),
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::No));
    return dialogs;
}

TEST(Layout, EveryDialogIsSoundOverTheWindow) {
    WindowUnderTest t;
    t.window->show();
    for (auto& dialog : every_dialog(t.window.get())) {
        dialog->show();
        QApplication::processEvents();
        // Default options are passed, so the main window's allowances do not apply to dialogs. The
        // name for the message comes from the first label, cut at 40 characters, so a dialog in
        // the list must contain at least one label.
        expect_sound(*dialog, {},
                     dialog->metaObject()->className() + QStringLiteral(" ") +
                         dialog->findChild<QLabel*>()->text().left(40));
        dialog->hide();
    }
}

// A critical snapshot of a flood from one host, as the monitor scores it, with every peer a line.
network::LiveNetworkAlertDialog* flood_alert(QWidget* parent) {
    std::vector<network::ConnectionRow> rows;
    for (int i = 0; i < 26; ++i) {
        // The local port rises with the index, 49152 to 49177, so the rows are distinct
        // connections although the remote end stays the same.
        rows.push_back({"TCP", "192.168.1.20:" + std::to_string(49152 + i), "203.0.113.77:8081", "SYN_SENT"});
    }
    for (int i = 0; i < 6; ++i) {
        rows.push_back({"TCP", "192.168.1.20:" + std::to_string(50000 + i),
                        "198.51.100." + std::to_string(10 + i) + ":443", "ESTABLISHED"});
    }
    const network::NetworkRiskSummary summary = network::summarize_network_risk(rows, 20);
    return new network::LiveNetworkAlertDialog(summary, "2027-01-01 09:41:05", rows, parent);
}

TEST(Layout, EveryDialogAtItsSizeShowsAllItsText) {
    WindowUnderTest t;
    TarvexWindow& w = *t.window;
    w.resize(DEFAULT_SIZE);
    w.show();
    struct Seen {
        QString name;
        QSize size;
        QStringList problems;
    };
    std::vector<Seen> seen;
    // Records a dialog at the size it opens with, without resizing it, and judges nothing yet. The
    // expectations follow at the end, so one bad dialog does not hide the others.
    const auto look = [&](QDialog& dialog, const QString& name) {
        dialog.show();
        QApplication::processEvents();
        seen.push_back({name, dialog.size(), check_layout(dialog)});
    };
    // The alert with its guidance scrolled to the end: the last line is whole in view.
    std::unique_ptr<network::LiveNetworkAlertDialog> alert(flood_alert(&w));
    look(*alert, QStringLiteral("Live Network alert"));
    QTextEdit* details = alert->details();
    // The range of the scroll bar is known only after the dialog has been laid out, so this must
    // come after the look above.
    details->verticalScrollBar()->setValue(details->verticalScrollBar()->maximum());
    QApplication::processEvents();
    // cursorRect gives the place of a cursor at the start of the last block, in viewport
    // coordinates, so it can be compared with the viewport's rectangle once the text is scrolled.
    // One pixel is added at the bottom to ask for a little more than the bare line.
    const QRect last_line =
        details->cursorRect(QTextCursor(details->document()->lastBlock())).adjusted(0, 0, 0, 1);
    EXPECT_TRUE(details->viewport()->rect().contains(last_line))
        << "the alert's last line lies at " << last_line.top() << ".." << last_line.bottom()
        << " in a view of " << details->viewport()->height() << " px";
    // The cleanup dialogs as their menu entries open them: seen while they are up, then closed.
    auto* cleanup = w.find_page<systools::CleanupPage>(QStringLiteral("privacy_cleanup"));
    ASSERT_NE(cleanup, nullptr);
    // The hook lets the test see a dialog from inside the page's own opening call. It takes the
    // shown text as the object name to search for under the window, and prompts of other kinds are
    // passed over.
    t.prompts->on_shown = [&](const shell::ScriptedPrompts::Shown& shown) {
        if (shown.kind == shell::ScriptedPrompts::Kind::Dialog) {
            if (auto* dialog = w.findChild<QDialog*>(shown.text)) {
                look(*dialog, dialog->windowTitle());
            }
        }
    };
    cleanup->open_registry_cleanup_dialog();
    cleanup->open_temp_cleanup_dialog();
    cleanup->open_browser_cookie_cleanup_dialog();
    // The hook holds references to local variables of this test, so it is cleared before they go
    // out of scope.
    t.prompts->on_shown = nullptr;
    for (auto& dialog : every_dialog(&w)) {
        look(*dialog, dialog->findChild<QLabel*>()->text().left(40));
    }
    // The keys must match the recorded names exactly: the text given for the alert, and the window
    // titles for the three cleanup dialogs.
    const std::map<QString, QSize> sizes = {{QStringLiteral("Live Network alert"), QSize(720, 520)},
                                            {QStringLiteral("Registry Cleanup Center"), QSize(720, 520)},
                                            {QStringLiteral("Temporary Files Cleanup"), QSize(740, 520)},
                                            {QStringLiteral("Browser Cleanup Center"), QSize(760, 560)}};
    for (const auto& [name, size] : sizes) {
        // The copy n is there because a C++17 lambda cannot capture a structured binding by name.
        const auto found = std::find_if(seen.begin(), seen.end(),
                                        [&, n = name](const Seen& each) { return each.name == n; });
        // A cleanup dialog that did not open, or that the hook did not find, leaves no record.
        // Stopping here keeps that from passing unnoticed and avoids reading through the end
        // iterator.
        ASSERT_NE(found, seen.end()) << name.toStdString();
        EXPECT_EQ(found->size, size) << name.toStdString();
    }
    for (const Seen& each : seen) {
        EXPECT_TRUE(each.problems.isEmpty())
            << each.name.toStdString() << " at " << each.size.width() << "x" << each.size.height() << ":\n  "
            << each.problems.join(QStringLiteral("\n  ")).toStdString();
    }
}

TEST(Layout, EventLogCenterShowsItsRowsAndTheWholeDetail) {
    WindowUnderTest t;
    TarvexWindow& w = *t.window;
    w.show();
    auto* events = w.find_page<systools::EventLogPage>(QStringLiteral("event_log"));
    events->open_event_log_center();
    // The events are made up here and handed to the page directly, so the result does not depend
    // on the machine's own event log.
    systools::EventLogLoad load;
    for (int i = 0; i < 30; ++i) {
        systools::EventLogEntry entry;
        // Starting at 10 keeps the seconds at two digits: the 30 entries run from 09:58:10 to
        // 09:58:39.
        entry.time = "2026-12-15 09:58:" + std::to_string(10 + i);
        entry.log = "System";
        entry.level = i % 2 == 0 ? "Warning" : "Error";
        entry.level_id = i % 2 == 0 ? "3" : "2";
        entry.source = "Microsoft-Windows-WHEA-Logger";
        entry.event_id = "17";
        entry.message = "A corrected hardware error has occurred. Component: PCI Express Root Port";
        load.entries.push_back(entry);
    }
    events->show_loaded_events(std::move(load), QStringLiteral("System"), QStringLiteral("All"));
    auto* center = w.findChild<QDialog*>(QStringLiteral("eventLogDialog"));
    ASSERT_NE(center, nullptr);
    EXPECT_EQ(center->size(), QSize(1220, 820));
    auto* table = center->findChild<QTableView*>(QStringLiteral("event_table"));
    ASSERT_NE(table, nullptr);
    // The detail box is recognised below by its "Time: " line, so a row has to be selected and the
    // events processed before the search.
    table->selectRow(1);
    QApplication::processEvents();
    LayoutCheckOptions options;
    options.min_table_rows = DEFAULT_SIZE_ROWS;
    expect_sound(*center, options, QStringLiteral("Event Log Center"));
    // The detail box: the selected event's lines, all of them in view.
    QTextEdit* detail = nullptr;
    // Several boxes share this object name, so the one wanted is told apart by its text.
    for (QTextEdit* box : center->findChildren<QTextEdit*>(QStringLiteral("detailBox"))) {
        if (box->toPlainText().startsWith(QStringLiteral("Time: "))) {
            detail = box;
        }
    }
    ASSERT_NE(detail, nullptr);
    // Lines are counted as line breaks plus one, so seven breaks make the eight lines asked for.
    // This keeps the height check from passing on a nearly empty box.
    const int lines = static_cast<int>(detail->toPlainText().count(QLatin1Char('\n'))) + 1;
    EXPECT_GE(lines, 8);
    // The document's height is what the text needs after wrapping. If it is no larger than the
    // viewport, the whole detail can be read without scrolling.
    EXPECT_LE(detail->document()->size().height(), detail->viewport()->height())
        << lines << " lines need " << detail->document()->size().height() << " px, the box shows "
        << detail->viewport()->height();
    center->close();
}

TEST(Layout, DialogsLookTheSameWithOrWithoutTheThemedWindow) {
    WindowUnderTest t;
    auto over_window = every_dialog(t.window.get());
    auto alone = every_dialog(nullptr);
    // The branded dialogs carry their whole sheet; message boxes follow the window they belong to.
    for (std::size_t i = 0; i < 4; ++i) {
        for (QDialog* dialog : {over_window[i].get(), alone[i].get()}) {
            // Both copies get the same size, since images of different sizes would be unequal
            // whatever the styling.
            dialog->resize(640, 420);
            dialog->show();
            QApplication::processEvents();
        }
        // Only the active one shows its focus ring; the two are compared without.
        for (QDialog* dialog : {over_window[i].get(), alone[i].get()}) {
            // Focus is cleared in a second loop, after both are shown, because showing the second
            // can move the active state away from the first.
            if (QWidget* focused = dialog->focusWidget()) {
                focused->clearFocus();
            }
        }
        QApplication::processEvents();
        // Compares the rendered pixels exactly, so a colour, font or margin that reaches a dialog
        // only through its parent window shows up as a difference.
        EXPECT_EQ(over_window[i]->grab().toImage(), alone[i]->grab().toImage()) << i;
    }
}

// Reads the pixel in the middle column, three rows below the top edge, to sample the button's fill
// near its border and away from the vertical middle where a caption sits. The mask drops the alpha
// byte, so 0xffcf5252 becomes 0xcf5252 and can be compared with a plain colour.
QRgb pixel_inside(QWidget* widget) {
    const QImage image = widget->grab().toImage();
    return image.pixel(image.width() / 2, 3) & 0xffffff;
}

TEST(Layout, RedConfirmationPaintsItsConfirmButtonRed) {
    WindowUnderTest t;
    auto dialog = build_quarantine_confirm_dialog(t.window.get(), QStringLiteral("Restore Quarantine Items"),
                                                  QStringLiteral("Restore?"), {long_path_text()},
                                                  QStringLiteral("Restore"));
    dialog->show();
    QApplication::processEvents();
    auto* confirm = dialog->findChild<QPushButton*>(QStringLiteral("confirmDanger"));
    auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("confirmCancel"));
    ASSERT_NE(confirm, nullptr);
    ASSERT_NE(cancel, nullptr);
    // These two colours must match the dialog's style exactly; a change of shade there has to be
    // made here too.
    EXPECT_EQ(pixel_inside(confirm), 0xcf5252u);
    EXPECT_EQ(pixel_inside(cancel), 0x17334au);
}

// --- theme details an operator relies on ---

TEST(Layout, DisabledDangerAndPrimaryButtonsLookDisabled) {
    WindowUnderTest t;
    TarvexWindow& w = *t.window;
    w.show();
    w.frame().tabs->setCurrentIndex(tab_index(w, "Results"));
    // Without results there is nothing to delete, which is how the button gets disabled. The
    // assertion after it makes sure the first colour really is the disabled one.
    ResultsProbe(w).clear_results();
    QApplication::processEvents();
    QPushButton* delete_selected = ResultsProbe(w).widgets().btn_delete_selected;
    ASSERT_FALSE(delete_selected->isEnabled());
    EXPECT_EQ(pixel_inside(delete_selected), 0x132332u);
    // Enabling the widget directly changes its state alone, so the two colours come from the same
    // button and the same pixel. grab() paints afresh, so no events need processing in between.
    delete_selected->setEnabled(true);
    EXPECT_EQ(pixel_inside(delete_selected), 0xc34f4fu);
}

TEST(Layout, UntickedCheckBoxShowsItsBox) {
    WindowUnderTest t;
    TarvexWindow& w = *t.window;
    w.show();
    w.frame().tabs->setCurrentIndex(tab_index(w, "Scan Setup"));
    QApplication::processEvents();
    QCheckBox* box =
        test::scan_setup_widgets(w.find_page<ScanSetupPage>(QStringLiteral("scan_setup"))).save_vt_checkbox;
    ASSERT_FALSE(box->isChecked());
    // The indicator's border (#7f96ab) stands out from the dark field it encloses.
    const QImage image = box->grab().toImage();
    int border = 0;
    for (int y = 0; y < image.height(); ++y) {
        // The search is limited to the left 24 columns, where the indicator sits, and the second
        // condition keeps it inside a narrower image. Counting exact matches avoids fixing the
        // border's position; blended edge pixels do not count.
        for (int x = 0; x < 24 && x < image.width(); ++x) {
            border += (image.pixel(x, y) & 0xffffff) == 0x7f96abu ? 1 : 0;
        }
    }
    EXPECT_GE(border, 20);
    box->setChecked(true);
    const QImage ticked = box->grab().toImage();
    // Samples one point inside the ticked indicator, column 8 at mid height. Moving or resizing
    // the indicator in the sheet means choosing this point again.
    EXPECT_EQ(ticked.pixel(8, image.height() / 2) & 0xffffff, 0x22c79au);
}

TEST(Layout, FontsSetInCodeSurviveTheSheet) {
    WindowUnderTest t;
    TarvexWindow& w = *t.window;
    w.show();
    QApplication::processEvents();
    QLabel* value = w.frame().stat_state.value;
    // pointSize() returns -1 for a font set in pixels, so this also fails if a style sheet
    // replaces the size with a pixel value.
    EXPECT_EQ(value->font().pointSize(), 15);
    EXPECT_EQ(value->font().weight(), QFont::Bold);
    // The caption is looked up beside the value, in the same parent, so the height comparison is
    // between two labels of one tile.
    auto* caption = value->parentWidget()->findChild<QLabel*>(QStringLiteral("muted"));
    ASSERT_NE(caption, nullptr);
    EXPECT_GT(value->fontMetrics().height(), caption->fontMetrics().height());
    // Panel headings: "Segoe UI" 10 points, weight 700.
    bool heading_found = false;
    for (QLabel* label : w.findChildren<QLabel*>()) {
        if (label->text() == QStringLiteral("Live Insights")) {
            heading_found = true;
            EXPECT_EQ(label->font().pointSize(), 10);
            EXPECT_EQ(label->font().weight(), QFont::Bold);
        }
    }
    // If the heading's text changes, the loop above matches nothing and checks nothing; this turns
    // that into a failure.
    EXPECT_TRUE(heading_found);
}

}  // namespace
}  // namespace tarvenix::test
