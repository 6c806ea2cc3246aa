#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace tarvenix::compact {

// The level travels with each line but is not shown.
enum class LogLevel { info, error };

struct LogEntry {
    LogLevel level = LogLevel::info;
    std::string line;
};

// Console lines on their way from any thread to the window, which drains them on a timer.
class LogQueue {
public:
    void put(LogLevel level, std::string line);
    // Every queued entry, oldest first; the queue is empty afterwards.
    std::vector<LogEntry> take_all();

private:
    std::mutex mutex_;
    std::deque<LogEntry> entries_;
};

}  // namespace tarvenix::compact
