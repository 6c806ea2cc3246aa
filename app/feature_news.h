#pragma once

#include "maintenance/maintenance_news.h"
#include "security/security_news.h"
#include "systools/systools_news.h"

namespace tarvenix::app {

// Each feature's news, one of each for the window: made before the pages and freed after them, handed to
// the pages that send or follow it and to the window's own views (the dashboard, the frame's cards).
struct FeatureNews {
    maintenance::MaintenanceNews maintenance;
    security::SecurityNews security;
    systools::SystoolsNews systools;
};

}  // namespace tarvenix::app
