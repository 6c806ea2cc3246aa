#pragma once

#include <cstddef>

#include "engine/news.h"
#include "security/live_monitor.h"

namespace tarvenix::security {

// The security feature's news between the window's views. The application makes one and hands it to the
// views that send or follow it (the quarantine and the threat views, live protection, the Results page,
// the dashboard).
struct SecurityNews {
    // Files were moved into or out of the quarantine store: views of it reload.
    News<> quarantine_changed;
    // The quarantine list was (re)loaded and holds this many entries.
    News<std::size_t> quarantine_listed;
    // New results hold a dangerous detection: the threat view raises its alert.
    News<> threat_alert_requested;
    // Live protection's counts since the window opened (scanned: of the current run).
    News<const LiveCounts&> live_counts_changed;
};

}  // namespace tarvenix::security
