#pragma once

#include <vector>

#include "app/shell/page.h"

namespace tarvenix::app {

// The pages of the main window, in tab order.
std::vector<shell::PageFactory> registered_pages();

}  // namespace tarvenix::app
