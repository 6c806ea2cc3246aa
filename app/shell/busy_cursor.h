#pragma once

#include <QApplication>

namespace tarvenix::shell {

// While the window waits on the GUI thread for a short tool or script run (the scripting shell, a
// firewall script, a network tool), the cursor says so.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace tarvenix::shell
