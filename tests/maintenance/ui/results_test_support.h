#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <QStringList>

#include "engine/records.h"
#include "maintenance/ui/scan_setup_page.h"
#include "support/gui/opened_urls.h"
#include "support/gui/results_probe.h"
#include "support/gui/scan_setup_probe.h"
#include "support/gui/window_under_test.h"

namespace tarvenix::test {

using namespace tarvenix::maintenance;
using namespace tarvenix::app;
using namespace tarvenix::shell;

inline ScanSetupPage& scan_setup_page(TarvexWindow& window) {
    return *window.find_page<ScanSetupPage>(QStringLiteral("scan_setup"));
}
inline ResultsProbe results_page(TarvexWindow& window) {
    return ResultsProbe(window);
}
// The widgets of the two maintenance pages.
inline ScanSetupWidgets setup_widgets(TarvexWindow& window) {
    return scan_setup_widgets(&scan_setup_page(window));
}
inline ResultsWidgets results_widgets(TarvexWindow& window) {
    return results_page(window).widgets();
}

// The texts of one column of the results table, top to bottom.
QStringList results_column(const ResultsProbe& page, int column);
// Makes `row` of the results table the current, selected row, as a click would.
void select_result_row(const ResultsProbe& page, int row);

// A ZIP archive with one empty stored entry "a.txt": valid, and small enough to write by hand.
std::string valid_zip_bytes();

}  // namespace tarvenix::test
