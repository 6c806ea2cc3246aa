#pragma once

#include "app/tarvex_window.h"
#include "support/fake_tools.h"
#include "support/gui/window_under_test.h"

namespace tarvenix::test {

using namespace tarvenix::app;
using namespace tarvenix::maintenance;
using namespace tarvenix::security;
using namespace tarvenix::shell;

}  // namespace tarvenix::test
