// Tools that print without measure, run from the Scan Setup tab of the real window: the window keeps
// answering (a heartbeat on its thread never stops for a second), memory stays within bounds, and the
// summary still finds its sentence.
#include <chrono>
#include <iostream>

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include "app/console_page.h"
#include "engine/collected_output.h"
#include "maintenance/maintenance_test_support.h"
#include "maintenance/ui/scan_setup_page.h"
#include "results_test_support.h"
#include "support/gui/responsiveness.h"

namespace tarvenix::test {

using namespace tarvenix::shell;
using namespace tarvenix::maintenance;
namespace {

TEST(FloodingTool, SystemScanKeepsTheWindowAnsweringAndItsMemoryBounded) {
    struct Case {
        const char* script;
        const char* variable;
        const char* value;
        const char* status;
        bool dropped;
    };
    const Case cases[] = {
        {"long-lines", "FAKEBIN_SFC_LINE_BYTES", "1048576", "System scan completed", false},
        // 10 MiB without a line break, whatever the pipe's speed (a timed flood carries less than the 8 MiB
        // budget through a slow pipe).
        {"no-break", "FAKEBIN_SFC_FLOOD_BYTES", "10485760", "System scan completed", true},
        // The only summary sentence sits among a million lines, far from the first and the last.
        {"many-lines", "FAKEBIN_SFC_LINES", "1000000", "System scan repaired issues", true},
    };
    MaintenanceWindow t(true);
    app::TarvexWindow& w = *t.window;
    const ScanSetupWidgets s = setup_widgets(w);
    // Shown, so the console's lines are laid out and painted as an operator would see them.
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    for (const auto& c : cases) {
        t.environment.set("FAKEBIN_SFC_SCRIPT", c.script);
        t.environment.set(c.variable, c.value);
        w.console_page()->clear();
        reset_peak_resident();
        const std::size_t before = peak_resident_bytes();
        Heartbeat heartbeat;
        s.btn_system_scan->click();
        ASSERT_TRUE(t.wait_for_end(240000)) << c.script;
        ASSERT_TRUE(wait_until([&] { return w.console_page()->backlog() == 0; }, 240000)) << c.script;
        const auto gap = heartbeat.longest_gap();
        const std::size_t growth = peak_resident_bytes() - before;
        std::cout << c.script << ": longest gap " << gap.count() << " ms, peak growth "
                  << growth / (1024 * 1024) << " MiB\n";

        EXPECT_LT(gap, std::chrono::milliseconds(1000)) << c.script;
        // The runner keeps at most its budget (its own tests hold it to that); the rest is the console's
        // document of every line the tool printed, some 600 bytes a laid-out line.
        EXPECT_LT(growth, std::size_t{1024} * 1024 * 1024) << c.script;
        EXPECT_EQ(w.frame().status_label->text(), c.status) << c.script;
        const QString shown = w.frame().console->toPlainText();
        EXPECT_EQ(shown.contains("[!] The output exceeded 8 MiB: "), c.dropped) << c.script;
        EXPECT_TRUE(shown.contains("[i] Command finished with exit code: 0")) << c.script;
    }
}

}  // namespace
}  // namespace tarvenix::test
