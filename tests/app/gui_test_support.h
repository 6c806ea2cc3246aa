#pragma once

#include "app/tarvex_window.h"
#include "maintenance/ui/results_page.h"
#include "maintenance/ui/scan_setup_page.h"
#include "security/ui/quarantine_page.h"
#include "support/fake_tools.h"
#include "support/gui/window_under_test.h"

namespace tarvenix::test {

using namespace tarvenix::app;
using namespace tarvenix::maintenance;
using namespace tarvenix::security;
using namespace tarvenix::shell;

}  // namespace tarvenix::test
