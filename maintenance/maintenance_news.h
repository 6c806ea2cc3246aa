#pragma once

#include "engine/news.h"
#include "engine/task_context.h"

namespace tarvenix::maintenance {

// The maintenance feature's news between the window's views. The application makes one and hands it to
// the views that send or follow it.
struct MaintenanceNews {
    // A task published the findings of a scan; the Results page takes them. The folder, system and disk
    // tasks of Scan Setup send it, and the Security Center's antivirus scan through the publication the
    // application hands it.
    News<const ScanResults&> scan_results_arrived;
    // The number of files repaired since the results were last cleared (the dashboard's card follows it).
    News<long long> repaired_total_changed;
};

}  // namespace tarvenix::maintenance
