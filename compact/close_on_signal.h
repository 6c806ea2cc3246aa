#pragma once

#include <QObject>
#include <memory>

class QSocketNotifier;
class QWidget;

namespace tarvenix::compact {

// Closes `window` when the process is asked to end (SIGTERM, SIGINT from the console it was started in,
// SIGHUP when that console goes away), so the command line ends through its normal path with status 0
// instead of dying on the signal. The previous handlers come back when this object is destroyed.
// Only one may exist at a time. On Windows it does nothing: the window gets WM_CLOSE there.
class CloseOnSignal : public QObject {
public:
    explicit CloseOnSignal(QWidget* window);
    ~CloseOnSignal() override;
    CloseOnSignal(const CloseOnSignal&) = delete;
    CloseOnSignal& operator=(const CloseOnSignal&) = delete;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace tarvenix::compact
