#pragma once

#include <atomic>

namespace tarvenix::maintenance {

// What the window knows of the last disk repair: whether it waits for the next restart. The running disk
// repair task writes it (so it is atomic); the views of the window's state read it, and clearing the
// results clears it. The application makes one and hands it to the pages and views that use it.
struct DiskRepairState {
    std::atomic<bool> restart_required{false};
};

}  // namespace tarvenix::maintenance
