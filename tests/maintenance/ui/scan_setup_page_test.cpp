// The Scan Setup tab in the real window under the offscreen platform: buttons clicked, the fake Windows
// tools first on PATH, the administrator check answered both ways, prompts answered by the scripted
// prompt object.
#include <chrono>

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

#include "app/shell/constants.h"
#include "app/shell/page_scroll.h"
#include "app/shell/paths.h"
#include "engine/folder_scan.h"
#include "maintenance/maintenance_test_support.h"
#include "maintenance/ui/scan_setup_page.h"
#include "platform/utf8_path.h"
#include "results_test_support.h"
#include "support/temp_dir.h"
#include "support/zip_fixture.h"

namespace tarvenix::test {

using namespace tarvenix::shell;
using namespace tarvenix::maintenance;
namespace {

namespace fs = std::filesystem;
using Kind = ScriptedPrompts::Kind;

// Where a widget sits in the grid layout that holds it: (row, column, column span), or (-1, -1, 0).
std::tuple<int, int, int> grid_cell(QWidget* widget) {
    // A widget placed in a layout is a child of the widget that owns the layout, so the search
    // starts at the parent. The search is recursive, which also finds a grid nested inside another
    // layout.
    QWidget* parent = widget->parentWidget();
    for (QGridLayout* grid : parent->findChildren<QGridLayout*>()) {
        // indexOf gives -1 when the widget is not in this grid, and the loop then tries the next
        // one.
        const int index = grid->indexOf(widget);
        if (index >= 0) {
            int row = 0, column = 0, row_span = 0, column_span = 0;
            grid->getItemPosition(index, &row, &column, &row_span, &column_span);
            // The row span is read because getItemPosition fills four values, but it is left out
            // of the result.
            return {row, column, column_span};
        }
    }
    // Rows and columns count from 0, so this value cannot match a real cell and a misplaced widget
    // fails its comparison.
    return {-1, -1, 0};
}

// Fixture that gives each test its own window, scripted prompts and temporary folder. Tests press
// buttons through the widget handles, wait for the task to end, then read the console, the prompts
// shown and the log of the fake tools.
class ScanSetup : public ::testing::Test {
protected:
    // The default lets plain TEST_F cases run with administrator rights; the derived fixture
    // passes false.
    explicit ScanSetup(bool admin = true) : t(admin) {}

    // Must stay the first member: w, f and s are initialised from it in declaration order.
    MaintenanceWindow t;
    TarvexWindow& w = *t.window;
    FrameWidgets& f = w.frame();
    const ScanSetupWidgets s = setup_widgets(w);
    TempDir dir;

    // Points the fake tools' log into the temporary folder before the test body presses a button.
    // tool_runs() reads the same file.
    void SetUp() override { t.environment.set("FAKEBIN_LOG", (dir / "tools.log").string()); }

    // Clicks a button and waits until the window has handled the end of the task it started.
    void run(QPushButton* button) {
        // For buttons whose press starts a task, even one that stops early. A press refused before
        // a task starts has no end to wait for, so those tests call click() directly. A failed
        // ASSERT leaves this helper but not the calling test, which goes on to its own checks.
        button->click();
        ASSERT_TRUE(t.wait_for_end());
    }
    // Returns the tool starts in the order logged, with their arguments in brackets, such as "run
    // sfc [/scannow]". Comparing the whole vector therefore checks the order, the arguments and
    // that no further tool ran.
    std::vector<std::string> tool_runs() const {
        std::vector<std::string> runs;
        for (const std::string& line : read_lines(dir / "tools.log")) {
            // rfind with position 0 tests for a prefix; other log lines are dropped.
            if (line.rfind("run ", 0) == 0) {
                runs.push_back(line);
            }
        }
        return runs;
    }
    // Picks the prompts of one kind in the order they appeared, counted since the last clear().
    // They are copies, so a later clear() does not disturb them.
    std::vector<ScriptedPrompts::Shown> shown(Kind kind) const {
        std::vector<ScriptedPrompts::Shown> result;
        for (const auto& each : t.prompts->shown) {
            if (each.kind == kind) {
                result.push_back(each);
            }
        }
        return result;
    }
    QString state() const { return f.stat_state.value->text(); }
};

// The same fixture with the administrator check answered "no".
class ScanSetupStandardRights : public ScanSetup {
protected:
    ScanSetupStandardRights() : ScanSetup(false) {}
};

// Checks the captions by text and the controls by grid cell, so a moved or swapped control fails
// with its class and caption in the message.
TEST_F(ScanSetup, TabPlacesTheFieldsAndButtonsInTheirPanels) {
    // The tab does not hold the page directly; scrolled_content() gets the page out of its
    // scrolling wrapper.
    QWidget* page = shell::scrolled_content(f.tabs->widget(0));
    EXPECT_EQ(f.tabs->tabText(0), "Scan Setup");
    EXPECT_EQ(page->objectName(), "scanSetupPage");
    QStringList headings;
    // Collects the labels at any depth of the page. Only presence is tested below, so further
    // labels do no harm.
    for (QLabel* label : page->findChildren<QLabel*>()) {
        headings << label->text();
    }
    for (const char* text :
         {"Workspace Setup", "Folders for repair workflows. VirusTotal API key stays here.", "Scan Actions",
          "Main actions used most often.", "Target Folder", "Report File", "Backup Folder", "Drive",
          "VirusTotal API Key"}) {
        EXPECT_TRUE(headings.contains(text)) << text;
    }
    struct Cell {
        QWidget* widget;
        int row;
        int column;
        int span;
    };
    // The rows restart at 0 halfway down because the fields and the action buttons sit in two
    // separate grids: path_edit is at (0, 1) of the first, btn_scan_folder at (0, 0) of the
    // second. The key field has no button beside it and so spans columns 1 and 2.
    for (const Cell& c : {
             Cell{s.path_edit, 0, 1, 1},
             Cell{s.btn_browse_folder, 0, 2, 1},
             Cell{s.report_edit, 1, 1, 1},
             Cell{s.btn_browse_report, 1, 2, 1},
             Cell{s.backup_edit, 2, 1, 1},
             Cell{s.btn_browse_backup, 2, 2, 1},
             Cell{s.drive_edit, 3, 1, 1},
             Cell{s.btn_open_backup, 3, 2, 1},
             Cell{s.vt_key_edit, 4, 1, 2},
             Cell{s.btn_scan_folder, 0, 0, 1},
             Cell{s.btn_repair_folder, 0, 1, 1},
             Cell{s.btn_export_csv, 0, 2, 1},
             Cell{s.btn_open_report, 0, 3, 1},
             Cell{s.btn_system_scan, 1, 0, 1},
             Cell{s.btn_system_repair, 1, 1, 1},
             Cell{s.btn_disk_scan, 1, 2, 1},
             Cell{s.btn_disk_repair, 1, 3, 1},
         }) {
        EXPECT_TRUE(page->isAncestorOf(c.widget)) << c.widget->metaObject()->className();
        EXPECT_EQ(grid_cell(c.widget), std::make_tuple(c.row, c.column, c.span))
            << c.widget->metaObject()->className() << " "
            << c.widget->property("text").toString().toStdString();
        EXPECT_GE(c.widget->minimumHeight(), 32);
    }
    // These three are checked for being on the page, not for an exact cell. The casts give the
    // braced list a single element type.
    for (QWidget* other :
         {static_cast<QWidget*>(s.btn_save_settings), static_cast<QWidget*>(s.btn_load_settings),
          static_cast<QWidget*>(s.save_vt_checkbox)}) {
        EXPECT_TRUE(page->isAncestorOf(other));
    }
    EXPECT_EQ(s.btn_scan_folder->objectName(), "primary");
    EXPECT_EQ(s.btn_repair_folder->objectName(), "primary");
    // At least 96 px, and wide enough for the caption in the font at hand.
    EXPECT_GE(s.btn_browse_folder->width(), 96);
    EXPECT_GE(s.btn_browse_folder->width(), s.btn_browse_folder->sizeHint().width());
    // The key is masked on screen while text() still returns it in full.
    EXPECT_EQ(s.vt_key_edit->echoMode(), QLineEdit::Password);
}

// Checks the binding between fields and workspace in both directions: first the initial values,
// then an edit in the field, then a change made in the model.
TEST_F(ScanSetup, FieldsShowTheWorkspaceAndWriteTheOperatorsEditsBack) {
    Workspace& workspace = w.workspace();
    EXPECT_EQ(s.path_edit->text(), workspace.target_folder());
    EXPECT_EQ(s.report_edit->text(), workspace.report_file());
    EXPECT_EQ(s.backup_edit->text(), workspace.backup_folder());
    EXPECT_EQ(s.drive_edit->currentText(), workspace.drive());
    EXPECT_TRUE(s.drive_edit->isEditable());
    EXPECT_FALSE(s.save_vt_checkbox->isChecked());

    // Typed here, read by every other page through the model.
    const struct {
        // Ties a field to the getter and setter of the workspace value it stands for, so one loop
        // can cover four fields.
        QLineEdit* field;
        QString (Workspace::*read)() const;
        void (Workspace::*write)(const QString&);
    } fields[] = {
        {s.path_edit, &Workspace::target_folder, &Workspace::set_target_folder},
        {s.report_edit, &Workspace::report_file, &Workspace::set_report_file},
        {s.backup_edit, &Workspace::backup_folder, &Workspace::set_backup_folder},
        {s.vt_key_edit, &Workspace::vt_api_key, &Workspace::set_vt_api_key},
    };
    for (const auto& each : fields) {
        // setText() emits textChanged but neither textEdited nor editingFinished, so the model has
        // to follow plain text changes.
        each.field->setText("typed");
        EXPECT_EQ((workspace.*each.read)(), "typed");
        // Set elsewhere (a loaded workspace), shown here.
        (workspace.*each.write)("loaded");
        // A different word from the one typed above, so a field that missed the model's change
        // would still show "typed" and fail.
        EXPECT_EQ(each.field->text(), "loaded");
    }
    // The list holds just "C:" at this point; an editable combo box takes text that is not among
    // its items.
    s.drive_edit->setCurrentText("D:");
    EXPECT_EQ(workspace.drive(), "D:");
    workspace.set_drive("E:");
    EXPECT_EQ(s.drive_edit->currentText(), "E:");
    s.save_vt_checkbox->setChecked(true);
    EXPECT_TRUE(workspace.include_vt_key());
}

// Some buttons here belong to actions published by other pages. The test shows that the buttons
// are enabled once those actions exist and that a press reaches them.
TEST_F(ScanSetup, ButtonsOfOtherPagesPressTheirActionsAndWaitForThem) {
    // The results view publishes these three.
    for (QPushButton* shown : {s.btn_export_csv, s.btn_open_report, s.btn_open_backup}) {
        EXPECT_TRUE(shown->isEnabled()) << shown->text().toStdString();
    }
    // With no scan done there is nothing to export, so the prompt is the visible proof that the
    // press arrived at the results view.
    s.btn_export_csv->click();
    ASSERT_EQ(t.prompts->shown.size(), 1u);
    EXPECT_EQ(t.prompts->shown[0].text, "There are no results to export.");
    // The page's own six tasks, as other pages start them.
    for (const char* name : {"run_folder_scan", "run_folder_repair", "run_system_scan", "run_system_repair",
                             "run_disk_scan", "run_disk_repair"}) {
        // Other pages look these tasks up by name, so renaming one breaks them without a compile
        // error.
        EXPECT_NE(w.page_action(name), nullptr) << name;
    }
    // "Save" and "Reload" press the workspace settings' actions.
    EXPECT_TRUE(s.btn_save_settings->isEnabled());
    EXPECT_TRUE(s.btn_load_settings->isEnabled());
    int saves = 0;
    // Counting the action's own signal shows that the button goes through the action, and that one
    // press triggers it once.
    QObject::connect(w.page_action("save_settings"), &QAction::triggered, [&] { ++saves; });
    s.btn_save_settings->click();
    EXPECT_EQ(saves, 1);
    // remove() returns true only if the file was there. This proves that the save wrote it and
    // also clears it away for later tests.
    EXPECT_TRUE(std::filesystem::remove(shell::SETTINGS_FILE()));
}

// Checks how the drive list is rebuilt: the system's drives come first, the operator's text is
// trimmed and kept, and a default fills in when there is no text.
TEST_F(ScanSetup, DriveListKeepsTheOperatorsTextAndFallsBackToC) {
    auto* page = shell::scrolled_content(f.tabs->widget(0));
    QComboBox* drives = s.drive_edit;
    QStringList items;
    for (int i = 0; i < drives->count(); ++i) {
        items << drives->itemText(i);
    }
    EXPECT_EQ(items, QStringList{"C:"});
    EXPECT_EQ(drives->currentText(), "C:");

    struct Case {
        std::vector<std::string> system_drives;
        QString typed;
        QStringList items;
        QString current;
    };
    // Traced: " D: " is trimmed and matches a listed drive, so nothing is added. "E:" is not
    // reported by the system and is appended at the end. With no text the first drive, "D:", is
    // chosen. With no drives either, the list becomes just "C:".
    for (const Case& c : {
             Case{{"C:", "D:"}, " D: ", {"C:", "D:"}, "D:"},
             Case{{"C:", "D:"}, "E:", {"C:", "D:", "E:"}, "E:"},
             Case{{"D:", "F:"}, "", {"D:", "F:"}, "D:"},
             Case{{}, "", {"C:"}, "C:"},
         }) {
        // Set before the refresh, which is what reads the drives again. The combo box still holds
        // the items of the previous case here.
        t.system.drives = c.system_drives;
        drives->setCurrentText(c.typed);
        // The page lives in the test's own thread, so the call runs at once and the items can be
        // read straight after it.
        QMetaObject::invokeMethod(page,
                                  [page] { static_cast<ScanSetupPage*>(page)->refresh_drive_options(); });
        QStringList now;
        for (int i = 0; i < drives->count(); ++i) {
            now << drives->itemText(i);
        }
        EXPECT_EQ(now, c.items) << c.typed.toStdString();
        EXPECT_EQ(drives->currentText(), c.current) << c.typed.toStdString();
    }
}

// Presses each browse button twice, once with a path as the answer and once cancelled, and checks
// both the field and what the chooser was opened with.
TEST_F(ScanSetup, BrowseButtonsReplaceTheFieldOnlyWhenSomethingIsChosen) {
    struct Case {
        QPushButton* button;
        QLineEdit* field;
        Kind kind;
        const char* title;
    };
    for (const Case& c : {Case{s.btn_browse_folder, s.path_edit, Kind::Folder, "Choose folder"},
                          Case{s.btn_browse_report, s.report_edit, Kind::SaveFile, "Report file"},
                          Case{s.btn_browse_backup, s.backup_edit, Kind::Folder, "Backup folder"}}) {
        // A known start text with a tilde, so that the folder handed to the chooser can be checked
        // below.
        c.field->setText("~/start");
        t.prompts->clear();
        // One scripted answer for each of the two clicks.
        t.prompts->path_answers = {"/chosen/one", ""};
        c.button->click();
        EXPECT_EQ(c.field->text(), "/chosen/one") << c.title;
        c.button->click();  // cancelled
        EXPECT_EQ(c.field->text(), "/chosen/one") << c.title;
        // Two prompts prove that the second click did open the chooser, so the field kept its text
        // because of the cancel and not because nothing happened.
        ASSERT_EQ(t.prompts->shown.size(), 2u) << c.title;
        EXPECT_EQ(t.prompts->shown[0].kind, c.kind) << c.title;
        EXPECT_EQ(t.prompts->shown[0].title, c.title);
        // The chooser opens where the field points, the tilde expanded to the window's home folder (the
        // test's own).
        EXPECT_EQ(t.prompts->shown[0].text, shell::home_path() + "/start") << c.title;
    }
}

// Follows one scan from the press to the final dialog, with checks both while the tool runs and
// after it has ended.
TEST_F(ScanSetup, SystemScanStreamsLiveThenEndsHealthyWithSummaryAndDialog) {
    // Keeps the tool alive for 400 ms after it starts printing, so that the running state below
    // can be observed.
    t.environment.set("FAKEBIN_SFC_SLEEP_MS", "400");
    s.btn_system_scan->click();
    // Starting the task brings the Console tab to the front within the click itself; no events
    // have been processed yet.
    EXPECT_EQ(shell::scrolled_content(f.tabs->currentWidget()), w.page("console")->widget());
    EXPECT_EQ(f.progress->maximum(), 0);  // busy indicator
    // The tool's first line is in the console while the tool still runs.
    ASSERT_TRUE(wait_until([&] { return t.console().contains("Beginning system scan."); }));
    // Together with the line already in the console, this shows that output arrives as it is
    // printed and not in one piece at the end.
    EXPECT_TRUE(w.is_task_running());
    EXPECT_EQ(f.status_label->text(), "System scan running");
    EXPECT_EQ(f.detail_label->text(), "SFC output is streaming to Console");
    ASSERT_TRUE(t.wait_for_end());

    const QString console = t.console();
    // One string for the opening lines also fixes their order: status, task message, then the
    // command.
    EXPECT_TRUE(
        console.startsWith("[i] System scan running\n[i] Starting SFC system scan...\n"
                           "[>] Running: sfc /scannow\n"))
        << console.toStdString();
    // Likewise for the ending: the tool's verdict, its exit code, an empty line, then the summary.
    EXPECT_TRUE(
        console.contains("Windows Resource Protection did not find any integrity violations.\n"
                         "[i] Command finished with exit code: 0\n\n[Tarvenix Summary]\n"
                         " - Command chain: SFC /scannow\n"
                         " - Result: no corruption detected in protected Windows files."))
        << console.toStdString();
    EXPECT_EQ(f.status_label->text(), "System scan completed");
    EXPECT_EQ(f.detail_label->text(), "Completed. Review the Console tab for full output.");
    EXPECT_EQ(state(), "Healthy");
    EXPECT_EQ(f.progress->value(), 100);
    const auto dialogs = shown(Kind::Success);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, "System scan completed");
    EXPECT_EQ(dialogs[0].text, "No system file integrity violations were found.");
    // The same findings as in the console summary, without the leading " - ".
    EXPECT_EQ(dialogs[0].details,
              (QStringList{"Command chain: SFC /scannow",
                           "Result: no corruption detected in protected Windows files."}));
    EXPECT_EQ(tool_runs(), std::vector<std::string>{"run sfc [/scannow]"});
}

// A repair is a chain of two tools in one task, so it has one end and one dialog.
TEST_F(ScanSetup, SystemRepairRunsDismThenSfcAndSummarisesBoth) {
    t.environment.set("FAKEBIN_SFC_SCRIPT", "repaired");
    run(s.btn_system_repair);
    // The order matters: DISM restores the component store from which SFC takes its replacement
    // files.
    EXPECT_EQ(tool_runs(), (std::vector<std::string>{"run DISM [/Online] [/Cleanup-Image] [/RestoreHealth]",
                                                     "run sfc [/scannow]"}));
    EXPECT_TRUE(t.console().contains("[i] Starting DISM restore health followed by SFC..."));
    EXPECT_EQ(f.status_label->text(), "System repair corrected Windows corruption");
    EXPECT_EQ(state(), "Healthy");
    const auto dialogs = shown(Kind::Success);
    ASSERT_EQ(dialogs.size(), 1u);
    // One entry more than the two of a plain scan.
    EXPECT_EQ(dialogs[0].details.size(), 3);
}

// The dialog follows the tool's words and the state also looks at the exit code. Here the output
// reports no violations but the exit code is 2, so the text is good news while the state is
// "Attention".
TEST_F(ScanSetup, SystemScanWithANonZeroExitEndsInAttention) {
    t.environment.set("FAKEBIN_SFC_EXIT", "2");
    run(s.btn_system_scan);
    EXPECT_EQ(state(), "Attention");
    const auto dialogs = shown(Kind::Success);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].text, "No system file integrity violations were found.");
    EXPECT_TRUE(shown(Kind::Critical).empty());
}

// Without administrator rights the four system tasks start, explain themselves in the console and
// end before a tool is launched.
TEST_F(ScanSetupStandardRights, SystemTasksStopAtTheAdministratorCheck) {
    struct Case {
        QPushButton* button;
        const char* label;
    };
    for (const Case& c :
         {Case{s.btn_system_scan, "System scan running"}, Case{s.btn_system_repair, "System repair running"},
          Case{s.btn_disk_scan, "Disk scan running"}, Case{s.btn_disk_repair, "Disk repair running"}}) {
        t.prompts->clear();
        run(c.button);
        // The whole console is compared, so this also shows that a new task starts from an empty
        // console: nothing of the previous pass is left.
        EXPECT_EQ(t.console(), QString("[i] %1\n[!] The application is not running as Administrator. System "
                                       "commands cannot continue fully.\n[i] Use Tools > Relaunch as "
                                       "Administrator and try again.")
                                   .arg(c.label))
            << c.label;
        // The status keeps the running label; the detail line carries the reason for the stop.
        EXPECT_EQ(f.status_label->text(), c.label);
        EXPECT_EQ(f.detail_label->text(), "Administrator rights required") << c.label;
        EXPECT_EQ(state(), "Attention") << c.label;
        EXPECT_EQ(f.progress->value(), 0) << c.label;
        EXPECT_TRUE(t.prompts->shown.empty()) << c.label;
    }
    // Checked once after the loop because the log gathers the runs of all four presses.
    EXPECT_TRUE(tool_runs().empty());
}

TEST_F(ScanSetup, ChkdskScanRunsOnTheDriveAsTypedAndOnCWhenEmpty) {
    struct Case {
        QString typed;
        const char* argument;
        const char* command_finding;
    };
    for (const Case& c : {Case{" D:\\ ", "run chkdsk [D:] [/scan]", "Command: CHKDSK D:\\ /scan"},
                          Case{"", "run chkdsk [C:] [/scan]", "Command: CHKDSK C: /scan"}}) {
        // The log grows from run to run, so it is removed to leave one run per pass. Removing a
        // file that does not exist is not an error, which covers the first pass.
        fs::remove(dir / "tools.log");
        t.prompts->clear();
        s.drive_edit->setCurrentText(c.typed);
        run(s.btn_disk_scan);
        EXPECT_EQ(tool_runs(), std::vector<std::string>{c.argument});
        EXPECT_EQ(f.status_label->text(), "Disk scan completed") << c.argument;
        EXPECT_EQ(state(), "Healthy");
        const auto dialogs = shown(Kind::Success);
        ASSERT_EQ(dialogs.size(), 1u);
        // value(0) returns an empty string for an empty list, so a missing entry fails the
        // comparison instead of stopping the program.
        EXPECT_EQ(dialogs[0].details.value(0), c.command_finding);
    }
}

// The accented letters are the point: they come out right only if the tool's bytes are decoded
// with the console's code page.
TEST_F(ScanSetup, ChkdskScanInSpanishReachesTheConsoleDecoded) {
    t.system.encoding = "cp850";
    t.environment.set("FAKEBIN_CHKDSK_SCRIPT", "scan-es");
    s.drive_edit->setCurrentText("D:");
    run(s.btn_disk_scan);
    EXPECT_TRUE(t.console().contains("Windows examinó el sistema de archivos y no encontró problemas."));
    // This wording is not one of the recognised sentences, so the neutral summary applies.
    const auto dialogs = shown(Kind::Success);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title.toStdString(), "Disk scan completed");
    EXPECT_EQ(dialogs[0].text.toStdString(), "CHKDSK finished for D:.");
}

// The drive text becomes a command argument, so text that is not a drive is turned away in the
// click itself, for the scan and the repair alike.
TEST_F(ScanSetup, ADriveTextThatIsNoDriveIsRefusedBeforeAnythingStarts) {
    // A starting task clears the console, so this line surviving to the end shows that none of the
    // presses started one.
    w.log("[i] earlier line");
    for (QPushButton* button : {s.btn_disk_scan, s.btn_disk_repair}) {
        // A bare switch, a drive followed by a switch, and a folder path that merely begins with a
        // drive.
        for (const QString typed : {"/F", "C: /X", "C:\\Windows"}) {
            t.prompts->clear();
            s.drive_edit->setCurrentText(typed);
            button->click();
            EXPECT_FALSE(w.is_task_running());
            ASSERT_EQ(t.prompts->texts(Kind::Information).size(), 1) << typed.toStdString();
            EXPECT_EQ(
                t.prompts->texts(Kind::Information)[0],
                QString("The drive \"%1\" is not a drive letter. Enter a drive such as C: or D:\\ and try "
                        "again.")
                    .arg(typed));
        }
    }
    EXPECT_EQ(t.console(), "[i] earlier line");
    // Still the idle state: a refusal does not count as a failed task.
    EXPECT_EQ(state(), "Standby");
    EXPECT_TRUE(tool_runs().empty());
}

// Exit code 3 is not read alone. With output that says the volume is in use it means a scheduled
// repair; the next test has the same code without that output and ends in an error.
TEST_F(ScanSetup, ChkdskRepairOfADriveInUseIsScheduledForTheRestart) {
    t.environment.set("FAKEBIN_CHKDSK_SCRIPT", "in-use-en");
    t.environment.set("FAKEBIN_CHKDSK_EXIT", "3");
    // Cleared first, so that the flag found set below can only come from this run.
    w.disk_repair().restart_required = false;
    run(s.btn_disk_repair);
    EXPECT_EQ(f.status_label->text(), "Disk repair scheduled");
    EXPECT_EQ(state(), "Scheduled");
    EXPECT_TRUE(w.disk_repair().restart_required.load());
    EXPECT_TRUE(t.console().contains("[+] CHKDSK repair for C: was scheduled for the next system restart."));
    // The exit code is 3, yet no error box appears, because scheduling counts as a proper outcome.
    EXPECT_TRUE(shown(Kind::Critical).empty());
    const auto dialogs = shown(Kind::Success);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, "Disk repair scheduled");
    EXPECT_EQ(dialogs[0].text, "CHKDSK repair for C: was scheduled for the next Windows restart.");
}

// The error box comes first and the summary dialog second. The exit code decides the box and the
// state, while the summary is still titled after what the output said.
TEST_F(ScanSetup, ChkdskRepairWithAnErrorExitShowsTheErrorThenTheDialog) {
    t.environment.set("FAKEBIN_CHKDSK_EXIT", "3");
    run(s.btn_disk_repair);
    const QString message = "CHKDSK /F finished with exit code 3. Review the Console tab for details.";
    // The exact count guards the indexing below, and the indexes check the order of the two
    // prompts.
    ASSERT_EQ(t.prompts->shown.size(), 2u);
    EXPECT_EQ(t.prompts->shown[0].kind, Kind::Critical);
    EXPECT_EQ(t.prompts->shown[0].text, message);
    EXPECT_EQ(t.prompts->shown[1].kind, Kind::Success);
    EXPECT_EQ(t.prompts->shown[1].title, "Disk repair corrected file system issues");
    // The same message goes to the console, marked as an error with "[-]".
    EXPECT_TRUE(t.console().contains("[-] " + message));
    EXPECT_EQ(state(), "Attention");
    EXPECT_FALSE(w.disk_repair().restart_required.load());
}

// The counterpart of the test above: just the exit code differs. Code 3 gives an error box and
// "Attention", code 1 gives neither and ends "Healthy".
TEST_F(ScanSetup, ChkdskRepairThatFixedErrorsEndsCorrectedWithoutAnErrorBox) {
    // CHKDSK /F exits 1 when it found errors and fixed them.
    t.environment.set("FAKEBIN_CHKDSK_EXIT", "1");
    run(s.btn_disk_repair);
    EXPECT_TRUE(shown(Kind::Critical).empty());
    ASSERT_EQ(t.prompts->shown.size(), 1u);
    EXPECT_EQ(t.prompts->shown[0].kind, Kind::Success);
    EXPECT_EQ(t.prompts->shown[0].title, "Disk repair corrected file system issues");
    EXPECT_EQ(t.prompts->shown[0].text, "CHKDSK repaired file system problems on C:.");
    EXPECT_TRUE(t.console().contains("[i] Command finished with exit code: 1"));
    // The exit code is still logged as plain information; what must be absent is the error line.
    EXPECT_FALSE(t.console().contains("[-] CHKDSK /F finished with exit code"));
    EXPECT_EQ(f.status_label->text(), "Disk repair corrected file system issues");
    EXPECT_EQ(state(), "Healthy");
    EXPECT_FALSE(w.disk_repair().restart_required.load());
}

TEST_F(ScanSetup, SpanishCheckerThatCouldNotRepairEverythingEndsInAttention) {
    // The file checker writes UTF-16LE whatever the console's code page.
    t.system.encoding = "cp850";
    // With the code page set to cp850, decoding this tool's UTF-16LE output by the code page would
    // leave a zero character after each plain letter, and the sentence below would not be found.
    t.environment.set("FAKEBIN_SFC_SCRIPT", "unresolved-es");
    run(s.btn_system_scan);
    EXPECT_TRUE(
        t.console().contains("Protección de recursos de Windows encontró archivos dañados, pero no pudo "
                             "corregir algunos de ellos."));
    EXPECT_EQ(f.status_label->text(), "System scan found unresolved issues");
    // No exit code is set in this test; the verdict comes from recognising the Spanish sentence.
    EXPECT_EQ(state(), "Attention");
    const auto dialogs = shown(Kind::Success);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, "System scan found unresolved issues");
}

// Runs a whole folder scan from typed text to written report. It covers the tilde, dots within a
// path, edits made during the scan and what the workspace remembers afterwards.
TEST_F(ScanSetup, FolderScanOfTypedPathsWritesTheReportAndReaches100) {
    // The tilde names the window's home folder (the test's own).
    const fs::path home = path_from_qstring(shell::home_path());
    const fs::path tree = home / "scan-tree";
    // The home folder lies outside the fixture's temporary folder, so leftovers of an aborted run
    // have to be removed by hand.
    fs::remove_all(tree);
    write_bytes(tree / "notes.txt", "plain text");
    // Starts with the letters of a ZIP header but holds no archive.
    write_bytes(tree / "broken.zip", "PK not an archive");
    write_bytes(tree / "deeper/photo.png", "not a png at all");
    // Links in the home path are resolved here, because the page reports the resolved path and the
    // texts are compared exactly.
    const fs::path report = fs::weakly_canonical(home) / "reports" / "scan.txt";
    fs::remove(report);
    s.path_edit->setText("~/scan-tree");
    // The detour through ".." must collapse, so that the path shown is the plain one built above.
    s.report_edit->setText("~/reports/../reports/scan.txt");

    s.btn_scan_folder->click();
    // The task took the texts as they stood when it started.
    s.path_edit->setText("~/elsewhere");
    s.report_edit->setText("~/elsewhere.txt");
    ASSERT_TRUE(t.wait_for_end());

    const QString shown_report = path_to_qstring(report);
    EXPECT_EQ(f.status_label->text(), "Folder scan completed");
    EXPECT_EQ(f.detail_label->text(), "Report saved to " + shown_report);
    EXPECT_EQ(f.progress->value(), 100);
    EXPECT_EQ(state(), "Healthy");
    ASSERT_TRUE(fs::exists(report));
    const std::string text = read_bytes(report);
    EXPECT_NE(text.find("broken.zip"), std::string::npos);
    EXPECT_NE(text.find("photo.png"), std::string::npos);
    EXPECT_EQ(w.workspace().last_scan_root(), fs::weakly_canonical(tree));
    EXPECT_EQ(w.workspace().last_report_path(), report);
    const QString console = t.console();
    // The count includes subfolders: notes.txt, broken.zip and deeper/photo.png make 3.
    EXPECT_TRUE(console.contains("[i] Estimated total files: 3"));
    EXPECT_TRUE(console.contains("[!] Corrupted ZIP: "));
    EXPECT_TRUE(console.contains("[+] Report saved to: " + shown_report));
    // Unlike the system tasks, a folder scan ends without a dialog, even when it found damaged
    // files.
    EXPECT_TRUE(t.prompts->shown.empty());
    // The name typed after the start was not used as the report file.
    EXPECT_FALSE(fs::exists(home / "elsewhere.txt"));
    fs::remove_all(tree);
    fs::remove(report);
}

// Repairs a folder whose one archive has a good entry, a.txt, and a damaged one, b.txt.
TEST_F(ScanSetup, FolderRepairRebuildsTheDamagedArchive) {
    const fs::path tree = dir / "tree";
    write_bytes(tree / "data.zip", build_zip({{"a.txt", "alpha"}, {"b.txt", "beta", true, true}}));
    s.path_edit->setText(path_to_qstring(tree));
    s.report_edit->setText(path_to_qstring(dir / "report.txt"));
    s.backup_edit->setText(path_to_qstring(dir / "backups"));
    run(s.btn_repair_folder);
    EXPECT_EQ(f.status_label->text(), "Folder repair completed");
    EXPECT_EQ(f.detail_label->text(), "Recovered 1 archive(s). Report saved to " +
                                          path_to_qstring(fs::weakly_canonical(dir / "report.txt")));
    EXPECT_EQ(state(), "Healthy");
    // Inspecting the archive at its original path again yields no finding, so the repair took
    // effect in place and not just in the backup folder.
    EXPECT_FALSE(inspect_file(tree / "data.zip").has_value());
    // The rebuilt copy takes the archive's name with "_rebuilt" added: data.zip gives
    // data_rebuilt.zip.
    EXPECT_TRUE(fs::exists(dir / "backups/data_rebuilt.zip"));
}

// A path that is filled in but does not exist passes the check of the fields. The task starts,
// fails in the engine and shows the engine's message, hence run() and "Attention".
TEST_F(ScanSetup, FolderScanOfAMissingFolderShowsTheEnginesError) {
    s.path_edit->setText(path_to_qstring(dir / "missing"));
    run(s.btn_scan_folder);
    const QString message =
        "The folder does not exist: " + path_to_qstring(fs::weakly_canonical(dir / "missing"));
    EXPECT_EQ(t.prompts->texts(Kind::Critical), QStringList{message});
    EXPECT_EQ(state(), "Attention");
}

TEST_F(ScanSetup, EmptyFolderFieldsAreRefusedRatherThanScanningTheCurrentFolder) {
    struct Case {
        QPushButton* button;
        QLineEdit* emptied;
        const char* message;
    };
    for (const Case& c :
         {Case{s.btn_scan_folder, s.path_edit, "Enter the target folder to scan."},
          Case{s.btn_scan_folder, s.report_edit, "Enter the report file to write."},
          Case{s.btn_repair_folder, s.backup_edit, "Enter the backup folder for repaired archives."}}) {
        // All three fields are filled again in each pass, so that the one emptied next is the sole
        // reason for the refusal.
        s.path_edit->setText(path_to_qstring(dir.path()));
        s.report_edit->setText(path_to_qstring(dir / "r.txt"));
        s.backup_edit->setText(path_to_qstring(dir / "b"));
        // Two spaces, because text made of blanks has to count as empty too.
        c.emptied->setText("  ");
        t.prompts->clear();
        // The refusal happens within the click, so there is no task to wait for.
        c.button->click();
        EXPECT_FALSE(w.is_task_running());
        EXPECT_EQ(t.prompts->texts(Kind::Information), QStringList{c.message});
    }
    EXPECT_EQ(state(), "Standby");
}

TEST_F(ScanSetup, StopCurrentTaskEndsAFolderScanAsStopped) {
    const fs::path tree = dir / "big";
    fs::create_directories(tree);
    // Enough files to keep the counting going until the stop arrives.
    for (int i = 0; i < 3000; ++i) {
        write_bytes(tree / ("file" + std::to_string(i) + ".txt"), "text");
    }
    s.path_edit->setText(path_to_qstring(tree));
    s.report_edit->setText(path_to_qstring(dir / "report.txt"));
    // The stop lands while the scan is still counting, so it takes effect before the first file.
    s.btn_scan_folder->click();
    // Pressed without returning to the event loop, so the window has handled no progress of the
    // scan in between.
    f.btn_stop->click();
    ASSERT_TRUE(t.wait_for_end());
    EXPECT_EQ(state(), "Stopped");
    EXPECT_EQ(f.status_label->text(), "Task stopped");
    EXPECT_EQ(f.detail_label->text(), "Operation cancelled by user");
    EXPECT_EQ(f.progress->value(), 0);
    const QString console = t.console();
    EXPECT_TRUE(console.contains("[!] Stop requested. Waiting for a safe cancellation point..."));
    // The message appears twice in a row: once as the task's error line, once as the closing note.
    EXPECT_TRUE(
        console.endsWith("[-] The scan was stopped by the user.\n[i] The scan was stopped by the user."))
        << console.toStdString();
    // A stopped scan leaves no partial report behind.
    EXPECT_FALSE(fs::exists(dir / "report.txt"));
    EXPECT_TRUE(t.prompts->shown.empty());
}

// Covers two rules for a running task: further presses are refused without touching it, and a stop
// ends the external tool instead of waiting for it.
TEST_F(ScanSetup, WhileSfcRunsASecondPressIsRefusedAndStopEndsTheTool) {
    t.environment.set("FAKEBIN_SFC_SLEEP_MS", "20000");
    s.btn_system_scan->click();
    ASSERT_TRUE(wait_until([&] { return t.console().contains("Beginning system scan."); }));

    // Valid fields, so that the scan button is refused for the running task and not for an empty
    // field.
    s.path_edit->setText(path_to_qstring(dir.path()));
    s.report_edit->setText(path_to_qstring(dir / "report.txt"));
    for (QPushButton* again : {s.btn_scan_folder, s.btn_system_scan, s.btn_disk_repair}) {
        again->click();
    }
    // Three presses give three identical messages, including the one on the button that started
    // the running task.
    EXPECT_EQ(t.prompts->texts(Kind::Information),
              QStringList(3, QStringLiteral("An operation is already running.")));
    // The console was not cleared and the status below is unchanged, so the refused presses left
    // the first task's display alone.
    EXPECT_TRUE(t.console().startsWith("[i] System scan running"));
    EXPECT_EQ(f.status_label->text(), "System scan running");
    // The refused folder scan did not record its folder in the workspace either.
    EXPECT_FALSE(w.workspace().last_scan_root().has_value());

    const auto started = std::chrono::steady_clock::now();
    f.btn_stop->click();
    ASSERT_TRUE(t.wait_for_end());
    // The tool would sleep for 20 seconds; an end within 15 shows that it was stopped and not
    // waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
    EXPECT_EQ(state(), "Stopped");
    EXPECT_EQ(f.status_label->text(), "Task stopped");
    const QString console = t.console();
    EXPECT_TRUE(console.contains("[!] Stop requested. Attempting to stop the current command..."));
    EXPECT_TRUE(console.endsWith("[i] The operation was stopped by the user.")) << console.toStdString();
    // A stopped run has no complete output to judge, so neither a summary nor a dialog follows.
    EXPECT_FALSE(console.contains("[Tarvenix Summary]"));
    EXPECT_TRUE(shown(Kind::Success).empty());
    EXPECT_FALSE(fs::exists(dir / "report.txt"));
}

}  // namespace
}  // namespace tarvenix::test
