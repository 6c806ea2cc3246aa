#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/scripted_prompts.h"
#include "app/shell/worker.h"
#include "app/tarvex_window.h"
#include "support/fake_tools.h"
#include "support/gui/window_under_test.h"
#include "support/recording_task.h"

namespace tarvenix::test {

using namespace tarvenix::shell;
using namespace tarvenix::app;

// The window under test of the GUI kit, by the name this suite has used.
using MaintenanceWindow = WindowUnderTest;

}  // namespace tarvenix::test
