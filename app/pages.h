#pragma once

#include <vector>

#include "app/shell/page.h"
#include "app/window_services.h"

namespace tarvenix::app {

// The pages of the main window, in tab order.
std::vector<shell::PageFactory> registered_pages(const WindowServices& services);

}  // namespace tarvenix::app
