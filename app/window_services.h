#pragma once

#include <vector>

#include "app/connectivity.h"
#include "platform/cpu_times.h"
#include "security/vt_client.h"

namespace tarvenix::app {

// The outside services the window's pages talk to. The defaults are the product's; tests aim them at
// stand-ins on the loopback interface.
struct WindowServices {
    security::VtService virus_total;
    // What the header's internet check tries to reach, in order.
    std::vector<ReachabilityTarget> internet_targets = app::internet_targets();
    // Where the CPU card's processor times come from; the running system's when null. One handed in must
    // outlive the window.
    const platform::CpuTimes* cpu_times = nullptr;
};

}  // namespace tarvenix::app
