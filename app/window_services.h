#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/connectivity.h"
#include "app/tray_icon.h"
#include "platform/cpu_times.h"
#include "platform/data_protection.h"
#include "platform/outcome.h"
#include "security/vt_client.h"

namespace tarvenix::app {

// The outside services the window's pages talk to. The defaults are the product's; tests aim them at
// stand-ins on the loopback interface.
struct WindowServices {
    security::VtService virus_total;
    // How the saved VirusTotal key is protected; null means the current user's protection.
    platform::DataProtection* data_protection = nullptr;
    // The notification area's icon; empty means the system's.
    TrayFactory tray;
    // Starts this program again with administrator rights (a failure names the reason); empty
    // means the system's way.
    std::function<platform::Outcome(const std::string& arguments)> relaunch;
    // What the header's internet check tries to reach, in order.
    std::vector<ReachabilityTarget> internet_targets = app::internet_targets();
    // Where the CPU card's processor times come from; the running system's when null. One handed in must
    // outlive the window.
    const platform::CpuTimes* cpu_times = nullptr;
};

}  // namespace tarvenix::app
