#pragma once

#include <vector>

#include "app/feature_news.h"
#include "app/shell/page.h"
#include "app/window_services.h"
#include "maintenance/disk_repair_state.h"
#include "maintenance/results_model.h"

namespace tarvenix::app {

// The pages of the main window, in tab order; those that show results get `results`, and those that send
// or follow a feature's news get it from `news`, and the disk repair's pages `disk_repair`; all outlive
// them.
std::vector<shell::PageFactory> registered_pages(const WindowServices& services,
                                                 maintenance::ResultsModel& results, FeatureNews& news,
                                                 maintenance::DiskRepairState& disk_repair);

}  // namespace tarvenix::app
