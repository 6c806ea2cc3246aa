#pragma once

#include "platform/data_protection.h"
#include "security/vt_client.h"

namespace tarvenix::app {

// The outside services the window's pages talk to. The defaults are the product's; tests aim them at
// stand-ins on the loopback interface.
struct WindowServices {
    security::VtService virus_total;
    // How the saved VirusTotal key is protected; null means the current user's protection.
    platform::DataProtection* data_protection = nullptr;
};

}  // namespace tarvenix::app
