#include "compact/close_on_signal.h"

#include <QSocketNotifier>
#include <QWidget>

namespace tarvenix::compact {

CloseOnSignal::CloseOnSignal(QWidget* window)
    : QObject(window), signals_(std::make_unique<platform::TerminationSignals>()) {
    if (signals_->descriptor() < 0) {
        return;  // the window still closes normally; signals keep their default effect
    }
    auto* notifier = new QSocketNotifier(signals_->descriptor(), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this, window] {
        signals_->drain();
        window->close();
    });
}

// The notifier, a child, is deleted by ~QObject after `signals_` has closed its descriptor; it is
// disabled first so Qt never watches a closed descriptor.
CloseOnSignal::~CloseOnSignal() {
    for (auto* notifier : findChildren<QSocketNotifier*>(Qt::FindDirectChildrenOnly)) {
        notifier->setEnabled(false);
    }
}

}  // namespace tarvenix::compact
