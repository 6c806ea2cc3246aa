#pragma once

#include <atomic>
#include <functional>
#include <mutex>

#include "compact/log_queue.h"

class QObject;

namespace tarvenix::compact {

// What the window shares with its operation threads. Threads hold it by shared_ptr, so it outlives a
// window that is closed while an operation still runs; from then on their posts are dropped.
class TaskChannel {
public:
    explicit TaskChannel(QObject* receiver) : receiver_(receiver) {}

    // Runs `call` on the receiver's thread, unless the receiver has gone. An exception from `call` is
    // written to standard error and goes no further.
    void post(std::function<void()> call);
    // Called by the receiver before it is destroyed; later posts are dropped.
    void detach();

    LogQueue log_queue;
    // Written by the window thread, read by the operation.
    std::atomic<bool> cancel_requested{false};

private:
    // Held while posting and while detaching, so a post never reaches a receiver being destroyed.
    std::mutex mutex_;
    QObject* receiver_;
};

}  // namespace tarvenix::compact
