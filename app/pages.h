#pragma once

#include <vector>

#include "app/shell/page.h"
#include "app/window_services.h"
#include "maintenance/results_model.h"

namespace tarvenix::app {

// The pages of the main window, in tab order; those that show results get `results`, which outlives them.
std::vector<shell::PageFactory> registered_pages(const WindowServices& services,
                                                 maintenance::ResultsModel& results);

}  // namespace tarvenix::app
