#pragma once

#include <QApplication>

namespace tarvenix::systools {

// The window waits for the scripting shell on the GUI thread; the cursor says so while it does.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace tarvenix::systools
