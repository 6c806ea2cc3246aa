/*
 * Turns single lock attempts into a timed wait by polling until a steady-clock deadline.
 */
#include "platform/file_lock.h"

#include <thread>

namespace tarvenix::platform {

FileLock FileLock::acquire(const std::filesystem::path& path, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        FileLock lock = try_acquire(path);
        // Only held_elsewhere is retried; the deadline is checked after the attempt, so a wait of
        // 0 still tries once.
        if (lock.outcome_ != Outcome::held_elsewhere || std::chrono::steady_clock::now() >= deadline) {
            return lock;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace tarvenix::platform
