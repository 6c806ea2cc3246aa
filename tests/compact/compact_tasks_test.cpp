// The four system operations of the compact window, played by the fake Windows tools first on PATH,
// with and without administrator rights, and one operation at a time.
#include <gtest/gtest.h>
#include <QLineEdit>
#include <QTest>

#include "compact/compact_repair_app.h"
#include "compact_test_support.h"
#include "support/temp_dir.h"

namespace tarvenix::compact {
namespace {

namespace fs = std::filesystem;
using namespace testing;
using test::read_bytes;
using test::TempDir;

// Shared ground for the tests below: a temporary home folder, recorders for message boxes and
// opened paths, and a tool log. A test builds its window as a local object, so the window is gone
// before these members, whose addresses it was given, are destroyed.
class CompactTasksTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensure_application();
        system.home = dir.path();
        // The fakes come first on PATH, so sfc, DISM and chkdsk resolve to them. This must be done
        // before a test starts an operation, or a real system tool could run.
        environment.prepend_path(fakebin_dir());
        environment.set("FAKEBIN_LOG", tool_log().string());
    }

    fs::path tool_log() const { return dir / "tools.log"; }
    // The log appears with the first tool run. A missing file is read as an empty text, so "no
    // tool was started" can be checked by comparing with "".
    std::string tool_runs() const { return fs::exists(tool_log()) ? read_bytes(tool_log()) : std::string(); }

    TempDir dir;
    ScopedEnvironment environment;
    RecordingPrompt prompt;
    RecordingOpener opener;
    FakeSystem system;
};

// One run of a button: what is typed and set beforehand, then what must be seen. `task` is
// expected both as the task name and as the first status text, `status` and `detail` are the texts
// at the end, and `tool_run` is part of an entry in the tool log.
struct SystemTaskCase {
    // Becomes the last part of the test's name, so it must be unique within the suite and hold
    // only characters GoogleTest accepts there.
    const char* name;
    const char* button;
    const char* drive;
    // Variables that steer the fake tools, set before the click so that the tool process inherits
    // them.
    std::vector<std::pair<std::string, std::string>> environment;
    const char* task;
    // Lines that must be present, in whatever order; other console output is allowed, so a case
    // lists just what sets it apart.
    std::vector<const char*> console_lines;
    const char* tool_run;
    const char* status;
    const char* detail;
};

// GoogleTest finds this by argument type and names the case in its output; without it the struct
// would be printed as raw bytes.
void PrintTo(const SystemTaskCase& c, std::ostream* out) {
    *out << c.name;
}

class SystemTaskTest : public CompactTasksTest, public ::testing::WithParamInterface<SystemTaskCase> {};

TEST_P(SystemTaskTest, EndsWithToolStatus) {
    const SystemTaskCase& c = GetParam();
    for (const auto& [name, value] : c.environment) {
        environment.set(name, value);
    }
    CompactRepairApp app(CompactServices{&prompt, &opener, &system});
    app.show();
    set_field(app, "drive_edit", c.drive);
    click(app, c.button);
    // These are the texts of the start. They have to be read before wait_until_idle, since by its
    // end the final texts have replaced them.
    EXPECT_EQ(app.current_task(), c.task);
    EXPECT_EQ(app.status_text(), c.task);
    EXPECT_EQ(app.detail_text(), "Preparing task...");
    ASSERT_TRUE(wait_until_idle(app));

    const QString console = console_text(app);
    for (const char* line : c.console_lines) {
        // The added line break anchors the end: an expected "chkdsk D: /scan" does not match a
        // line that goes on with further arguments. The start is not anchored.
        EXPECT_TRUE(console.contains(QString(line) + "\n")) << line << "\n" << console.toStdString();
    }
    // The console shows what the window claims to run. This entry is written by the fake tool, so
    // it proves that the process started with these arguments.
    EXPECT_NE(tool_runs().find(c.tool_run), std::string::npos) << tool_runs();
    EXPECT_EQ(app.status_text(), c.status);
    EXPECT_EQ(app.detail_text(), c.detail);
    // A tool's non-zero exit is reported in the texts; the operation itself succeeded.
    EXPECT_EQ(label_text(app, "task_state_label"), "Healthy");
    EXPECT_EQ(app.progress(), 100);
    EXPECT_TRUE(boxes(prompt).empty());
}

// The rows vary drive text and exit code. "  D:  " is trimmed everywhere; "E:\" stays as typed in
// the window's texts, but chkdsk receives "E:"; an empty field means "C:". Exit code 3 gives
// warnings for /scan and for /F, except when the output says the volume is in use: the repair is
// then scheduled for the next restart and counts as finished. After DISM ends with 87, sfc still
// runs, and the pair ends with warnings.
INSTANTIATE_TEST_SUITE_P(
    Fake, SystemTaskTest,
    ::testing::Values(
        SystemTaskCase{"SystemScan",
                       "btn_system_scan",
                       "C:",
                       {},
                       "System File Scan",
                       {"[GUI] Pornesc System File Scan...", "[>] Running: sfc /scannow",
                        "Windows Resource Protection did not find any integrity violations.",
                        "[i] Command finished with exit code: 0"},
                       "run sfc [/scannow]",
                       "System file scan completed",
                       "SFC finished"},
        SystemTaskCase{"SystemScanWarnings",
                       "btn_system_scan",
                       "C:",
                       {{"FAKEBIN_SFC_EXIT", "2"}},
                       "System File Scan",
                       {"[i] Command finished with exit code: 2"},
                       "run sfc [/scannow]",
                       "System file scan completed",
                       "SFC ended with warnings"},
        SystemTaskCase{
            "SystemRepair",
            "btn_system_repair",
            "C:",
            {},
            "System File Repair",
            {"[GUI] Pornesc System File Repair...", "[>] Running: DISM /Online /Cleanup-Image /RestoreHealth",
             "[>] Running: sfc /scannow"},
            "run DISM [/Online] [/Cleanup-Image] [/RestoreHealth]",
            "System repair completed",
            "DISM + SFC finished"},
        SystemTaskCase{"SystemRepairWarnings",
                       "btn_system_repair",
                       "C:",
                       {{"FAKEBIN_DISM_SCRIPT", "error87"}, {"FAKEBIN_DISM_EXIT", "87"}},
                       "System File Repair",
                       {"[-] Command exited with code 87."},
                       "run sfc [/scannow]",
                       "System repair completed",
                       "Repair ended with warnings"},
        SystemTaskCase{"DiskScanTrimmedDrive",
                       "btn_chkdsk_scan",
                       "  D:  ",
                       {},
                       "CHKDSK Scan",
                       {"[GUI] Pornesc CHKDSK scan pentru D:...", "[>] Running: chkdsk D: /scan"},
                       "run chkdsk [D:] [/scan]",
                       "Disk scan completed",
                       "CHKDSK finished for D:"},
        SystemTaskCase{"DiskScanWarnings",
                       "btn_chkdsk_scan",
                       "E:\\",
                       {{"FAKEBIN_CHKDSK_EXIT", "3"}},
                       "CHKDSK Scan",
                       {"[GUI] Pornesc CHKDSK scan pentru E:\\...", "[>] Running: chkdsk E: /scan"},
                       "run chkdsk [E:] [/scan]",
                       "Disk scan completed",
                       "CHKDSK finished with warnings for E:\\"},
        SystemTaskCase{"DiskRepairScheduledEmptyDrive",
                       "btn_chkdsk_repair",
                       "",
                       {{"FAKEBIN_CHKDSK_SCRIPT", "in-use-en"}, {"FAKEBIN_CHKDSK_EXIT", "3"}},
                       "CHKDSK Repair",
                       {"[GUI] Pornesc CHKDSK repair pentru C:...", "[>] Running: chkdsk C: /F",
                        "[+] CHKDSK repair for C: was scheduled for the next system restart."},
                       "run chkdsk [C:] [/F]",
                       "Disk repair completed",
                       "CHKDSK /F finished for C:"},
        SystemTaskCase{"DiskRepairWarnings",
                       "btn_chkdsk_repair",
                       "F:",
                       {{"FAKEBIN_CHKDSK_EXIT", "3"}},
                       "CHKDSK Repair",
                       {"[GUI] Pornesc CHKDSK repair pentru F:...", "[>] Running: chkdsk F: /F"},
                       "run chkdsk [F:] [/F]",
                       "Disk repair completed",
                       "CHKDSK /F ended with warnings for F:"},
        // CHKDSK /F exits 1 when it found errors and fixed them, and 2 after cleanup: both finished well.
        SystemTaskCase{
            "DiskRepairFixedErrors",
            "btn_chkdsk_repair",
            "F:",
            {{"FAKEBIN_CHKDSK_EXIT", "1"}},
            "CHKDSK Repair",
            {"Windows has made corrections to the file system.", "[i] Command finished with exit code: 1"},
            "run chkdsk [F:] [/F]",
            "Disk repair completed",
            "CHKDSK /F finished for F:"},
        SystemTaskCase{"DiskRepairCleanedUp",
                       "btn_chkdsk_repair",
                       "F:",
                       {{"FAKEBIN_CHKDSK_EXIT", "2"}},
                       "CHKDSK Repair",
                       {"[i] Command finished with exit code: 2"},
                       "run chkdsk [F:] [/F]",
                       "Disk repair completed",
                       "CHKDSK /F finished for F:"}),
    [](const ::testing::TestParamInfo<SystemTaskCase>& info) { return std::string(info.param.name); });

// A button and the detail text left when rights are missing. No drive is typed in these cases, so
// the chkdsk texts name "C:".
struct RefusedCase {
    const char* button;
    const char* detail;
};

void PrintTo(const RefusedCase& c, std::ostream* out) {
    *out << c.button;
}

class RefusedTaskTest : public CompactTasksTest, public ::testing::WithParamInterface<RefusedCase> {};

// A refusal does not fail the operation: it runs through, prints the advice and ends with the same
// warning texts as a tool's bad exit code. That no tool ran is checked twice, by the missing
// "Running" line and by the empty tool log.
TEST_P(RefusedTaskTest, NoToolStartsWithoutAdmin) {
    system.admin = false;
    CompactRepairApp app(CompactServices{&prompt, &opener, &system});
    app.show();
    EXPECT_EQ(app.mode_text(), "Standard mode");
    click(app, GetParam().button);
    ASSERT_TRUE(wait_until_idle(app));
    const QString console = console_text(app);
    EXPECT_TRUE(
        console.contains("[-] This step requires Administrator privileges.\n"
                         "    Run PowerShell or CMD as Administrator and try again.\n"));
    EXPECT_FALSE(console.contains("[>] Running:"));
    EXPECT_EQ(tool_runs(), "");
    EXPECT_EQ(app.detail_text(), GetParam().detail);
}

INSTANTIATE_TEST_SUITE_P(
    NoAdmin, RefusedTaskTest,
    ::testing::Values(RefusedCase{"btn_system_scan", "SFC ended with warnings"},
                      RefusedCase{"btn_system_repair", "Repair ended with warnings"},
                      RefusedCase{"btn_chkdsk_scan", "CHKDSK finished with warnings for C:"},
                      RefusedCase{"btn_chkdsk_repair", "CHKDSK /F ended with warnings for C:"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.button); });

TEST_F(CompactTasksTest, OneOperationAtATimeAndSystemScansRunToTheirEnd) {
    // Holds sfc open long enough for the clicks below. If it ended sooner, the next click would
    // find the window idle and start an operation instead of being refused.
    environment.set("FAKEBIN_SFC_SLEEP_MS", "1500");
    CompactRepairApp app(CompactServices{&prompt, &opener, &system});
    app.show();
    click(app, "btn_system_scan");
    ASSERT_TRUE(app.busy());
    ASSERT_TRUE(wait_for_console(app, "[>] Running: sfc /scannow"));

    // Taken while sfc runs and compared after the refused clicks, which must leave the running
    // operation's texts alone.
    const QString status = app.status_text();
    const QString detail = app.detail_text();
    for (const char* other :
         {"btn_chkdsk_scan", "btn_scan_folder", "btn_repair_folder", "btn_system_repair"}) {
        click(app, other);
    }
    // One box for each of the four clicks. ASSERT stops here on another count, since the loop
    // below would pass over an empty list without checking anything.
    ASSERT_EQ(boxes(prompt).size(), 4u);
    for (const auto& box : boxes(prompt)) {
        EXPECT_EQ(box,
                  std::make_pair(QString("information"), QString("O operatiune este deja in desfasurare.")));
    }
    EXPECT_EQ(app.current_task(), "System File Scan");
    EXPECT_EQ(app.status_text(), status);
    EXPECT_EQ(app.detail_text(), detail);
    EXPECT_EQ(label_text(app, "task_state_label"), "Running");

    // A system scan is not cut short by the button. The status changes at once, but sfc goes on to
    // exit code 0 and the operation ends as completed, without the line that reports a stopped
    // one.
    click(app, "btn_stop");
    EXPECT_EQ(app.status_text(), "Stop requested");
    ASSERT_TRUE(wait_until_idle(app));
    const QString console = console_text(app);
    EXPECT_TRUE(
        console.contains("[!] Stop requested. Aplicatia opreste scanarea in siguranta dupa pasul curent.\n"));
    EXPECT_TRUE(console.contains("[i] Command finished with exit code: 0\n"));
    EXPECT_FALSE(console.contains("[i] The operation was stopped by the user."));
    EXPECT_EQ(app.status_text(), "System file scan completed");
    EXPECT_EQ(label_text(app, "task_state_label"), "Healthy");
    // The refused chkdsk click must not have been queued either: by now the scan is over and the
    // log still names no chkdsk.
    EXPECT_EQ(tool_runs().find("chkdsk"), std::string::npos);
    EXPECT_NE(tool_runs().find("exit 0"), std::string::npos);
}

// Closing ends the program at once: the window lets go of a running operation instead of waiting for
// the tool, which runs to its end on its own thread.
TEST_F(CompactTasksTest, AWindowClosedDuringAnOperationDoesNotWaitForIt) {
    // Has to outlast closing and destroying the window, or the check that nothing waited would
    // find the tool already finished.
    environment.set("FAKEBIN_SFC_SLEEP_MS", "3000");
    {
        // The inner block destroys the window before the log is read, so a wait hidden in its
        // destructor would show as well as one in close().
        CompactRepairApp app(CompactServices{&prompt, &opener, &system});
        app.show();
        click(app, "btn_system_scan");
        ASSERT_TRUE(wait_for_console(app, "[>] Running: sfc /scannow"));
        app.close();
        EXPECT_TRUE(app.cancel_requested());
    }
    EXPECT_EQ(tool_runs().find("exit 0"), std::string::npos) << "the window waited for the tool";
    // The operation's thread ends by itself once the tool does.
    EXPECT_TRUE(QTest::qWaitFor([&] { return tool_runs().find("exit 0") != std::string::npos; }, 20000));
    // The "exit 0" entry comes from the tool, and the thread that started it may still have to
    // finish after that. The pause gives it time before the fixture is torn down.
    QTest::qWait(200);
}

TEST_F(CompactTasksTest, AToolThatCannotStartFailsTheOperation) {
    TARVENIX_SKIP_WHERE_SYSTEM_TOOLS_ARE_ALWAYS_FOUND("sfc");
    // Replaces the whole PATH, including the folder of fakes that SetUp put in front. The
    // temporary folder holds no programs, so the start itself fails.
    environment.set("PATH", dir.path().string());  // no tools at all
    CompactRepairApp app(CompactServices{&prompt, &opener, &system});
    app.show();
    click(app, "btn_system_scan");
    ASSERT_TRUE(wait_until_idle(app));
    EXPECT_TRUE(console_text(app).contains("[-] Eroare: "));
    // ASSERT, because the next line reads the first box. A tool that cannot start differs from one
    // that ends badly: it brings a critical box, "Task failed" and "Attention", where a non-zero
    // exit code leaves the state "Healthy" and shows no box.
    ASSERT_EQ(boxes(prompt).size(), 1u);
    EXPECT_EQ(boxes(prompt)[0].first, "critical");
    EXPECT_EQ(app.status_text(), "Task failed");
    EXPECT_EQ(label_text(app, "task_state_label"), "Attention");
}

}  // namespace
}  // namespace tarvenix::compact
