#pragma once

#include "engine/news.h"

namespace tarvenix::systools {

// The system tools' news between the window's views. The application makes one and hands it to the
// views that send or follow it.
struct SystoolsNews {
    // The Memory Optimizer measured the share of physical memory in use (percent); the frame's "Memory
    // Load" card shows it.
    News<int> memory_load_changed;
};

}  // namespace tarvenix::systools
