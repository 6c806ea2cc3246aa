#include "compact/task_channel.h"

#include <QMetaObject>
#include <QObject>
#include <exception>
#include <iostream>

namespace tarvenix::compact {

void TaskChannel::post(std::function<void()> call) {
    const std::lock_guard lock(mutex_);
    if (receiver_ == nullptr) {
        return;
    }
    // Posting only queues an event; Qt discards it if the receiver is destroyed before it runs.
    QMetaObject::invokeMethod(
        receiver_,
        [call = std::move(call)] {
            try {
                call();
            } catch (const std::exception& error) {
                std::cerr << "Tarvenix: " << error.what() << '\n';
            } catch (...) {
                std::cerr << "Tarvenix: unexpected failure while updating the window\n";
            }
        },
        Qt::QueuedConnection);
}

void TaskChannel::detach() {
    const std::lock_guard lock(mutex_);
    receiver_ = nullptr;
}

}  // namespace tarvenix::compact
