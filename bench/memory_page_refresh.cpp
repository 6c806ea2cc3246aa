#include "bench/memory_page_refresh.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <QApplication>
#include <QTableWidget>

#include "support/scripted_prompts.h"
#include "app/tarvex_window.h"
#include "systools/ui/memory_optimizer_page.h"

namespace tarvenix::bench {

int time_memory_page_refresh(int argc, char** argv, int runs) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // The real window is the page's shell; the page itself stands apart, so the window's own two-second
    // tick never lands inside a timed lap.
    // The header's internet check has nothing to try: a benchmark reaches nothing outside.
    app::WindowServices services;
    services.internet_targets.clear();
    app::TarvexWindow window(std::make_unique<shell::ScriptedPrompts>(), nullptr, services);
    systools::MemoryOptimizerPage page(window, window.news().systools, platform::memory_facility());
    QWidget* view = page.widget();
    view->resize(1100, 640);
    view->show();
    page.refresh_memory_optimizer(true);
    QApplication::processEvents();
    auto* table = view->findChild<QTableWidget*>(QStringLiteral("memory_table"));
    table->selectRow(3);

    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::duration span) {
        return std::chrono::duration<double, std::milli>(span).count();
    };
    std::vector<double> laps;
    std::vector<double> refresh_laps;
    std::vector<double> paint_laps;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        page.refresh_memory_optimizer(true);
        const auto refreshed = Clock::now();
        // The repaint it causes belongs to the refresh the operator waits for.
        QApplication::processEvents();
        const auto end = Clock::now();
        laps.push_back(ms(end - start));
        refresh_laps.push_back(ms(refreshed - start));
        paint_laps.push_back(ms(end - refreshed));
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    std::printf("memory page: %d rows, silent refresh with repaint, median of %d runs\n", table->rowCount(),
                runs);
    std::printf("  refresh (status, listing, table, guidance)  %8.3f ms\n", median(refresh_laps));
    std::printf("  repaint                                      %8.3f ms\n", median(paint_laps));
    std::printf("GUI_MS memory-silent-refresh %.3f\n", median(laps));
    return 0;
}

}  // namespace tarvenix::bench
