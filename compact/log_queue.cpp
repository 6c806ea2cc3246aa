/*
 * One mutex guards the deque for writers and reader alike, so lines keep their order of arrival.
 */
#include "compact/log_queue.h"

namespace tarvenix::compact {

void LogQueue::put(LogLevel level, std::string line) {
    const std::lock_guard lock(mutex_);
    entries_.push_back({level, std::move(line)});
}

std::vector<LogEntry> LogQueue::take_all() {
    std::deque<LogEntry> taken;
    {
        const std::lock_guard lock(mutex_);
        // Swapping keeps the lock short; the entries are moved into the vector after its release.
        taken.swap(entries_);
    }
    return {std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end())};
}

}  // namespace tarvenix::compact
