#pragma once

#include <QObject>
#include <memory>

#include "platform/termination_signals.h"

class QWidget;

namespace tarvenix::compact {

// Closes `window` when the process is asked to end, so the command line ends through its normal path with
// status 0 instead of dying on the signal. Only one may exist at a time.
class CloseOnSignal : public QObject {
public:
    explicit CloseOnSignal(QWidget* window);
    ~CloseOnSignal() override;
    CloseOnSignal(const CloseOnSignal&) = delete;
    CloseOnSignal& operator=(const CloseOnSignal&) = delete;

private:
    std::unique_ptr<platform::TerminationSignals> signals_;
};

}  // namespace tarvenix::compact
