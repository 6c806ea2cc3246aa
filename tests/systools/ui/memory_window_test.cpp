// The Memory Optimizer tab inside the real window, on this machine's memory facility: the first metrics
// tick at start feeds the "Memory Load" card without listing a process for the unopened tab, the tab's
// first show fills it at once, and the two-second tick refreshes it silently.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QThread>

#include "app/shell/page_scroll.h"
#include "app/tarvex_window.h"
#include "support/gui/window_under_test.h"
#include "systools/ui/memory_optimizer_page.h"
#include "systools/ui/view_finder.h"

namespace tarvenix::systools {
namespace {

TEST(MemoryWindow, TheMetricsTickRefreshesTheTabSilentlyFromTheStart) {
    test::WindowUnderTest t;
    app::TarvexWindow& window = *t.window;
    auto* page = dynamic_cast<MemoryOptimizerPage*>(window.page(QStringLiteral("memory")));
    ASSERT_NE(page, nullptr);

    // The tick during construction read the memory status for the card; the tab, never shown, has no
    // content yet.
    EXPECT_EQ(test::widgets_named("memoryOptimizerPage"), 0);
    EXPECT_GT(page->last_memory_load(), 0);
    EXPECT_EQ(window.frame().stat_issues.value->text(), QStringLiteral("%1%").arg(page->last_memory_load()));
    const QString status = window.frame().status_label->text();

    // Its first show builds the content and catches up with that tick at once, without touching the
    // status line.
    ASSERT_TRUE(window.show_page(QStringLiteral("memory")));
    ASSERT_EQ(test::widgets_named("memoryOptimizerPage"), 1);
    QWidget* view = page->widget();
    auto* table = test::named_in<QTableWidget>(view, "memory_table");
    EXPECT_GT(table->rowCount(), 0);
    EXPECT_LE(table->rowCount(), 24);
    EXPECT_TRUE(test::named_in<QTextEdit>(view, "detailBox")->toPlainText().startsWith("Memory Load: "));
    EXPECT_NE(test::named_in<QLabel>(view, "memory_total_label")->text(), "0 GB");
    EXPECT_EQ(window.frame().status_label->text(), status);

    int ticks = 0;
    int shown_load = -1;
    const auto load_news = window.news().systools.memory_load_changed.subscribe([&](int load) {
        ++ticks;
        shown_load = load;
    });
    QElapsedTimer clock;
    clock.start();
    while (ticks == 0 && clock.elapsed() < 6000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    ASSERT_GT(ticks, 0) << "no refresh within three metrics intervals";
    EXPECT_GE(clock.elapsed(), 100) << "the refresh came from the timer, not at once";
    EXPECT_EQ(shown_load, page->last_memory_load());
    EXPECT_EQ(window.frame().stat_issues.value->text(), QStringLiteral("%1%").arg(shown_load));
    EXPECT_EQ(window.frame().status_label->text(), status);
    EXPECT_GT(table->rowCount(), 0);

    // Its tab follows the Security Center and shows this page.
    QTabWidget* tabs = window.frame().tabs;
    EXPECT_EQ(shell::scrolled_content(tabs->currentWidget()), view);
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()), "Memory Optimizer");
    EXPECT_EQ(tabs->tabText(tabs->currentIndex() - 1), "Security Center");
}

}  // namespace
}  // namespace tarvenix::systools
