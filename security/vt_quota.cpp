#include "security/vt_quota.h"

#include <algorithm>
#include <charconv>
#include <thread>

#include "engine/records.h"

namespace tarvenix::security {

namespace {

constexpr std::chrono::milliseconds WAIT_STEP{200};
// A Retry-After beyond this is read as a fault of the reply rather than honoured.
constexpr std::chrono::seconds LONGEST_RETRY_AFTER{3600};

int whole_seconds_left(std::chrono::milliseconds left) {
    return static_cast<int>((left.count() + 999) / 1000);
}

}  // namespace

std::chrono::milliseconds VtQuota::reserve(std::string_view key) {
    std::lock_guard lock(mutex_);
    auto found = books_.find(key);
    if (found == books_.end()) {
        found = books_.emplace(std::string(key), KeyBook{}).first;
    }
    KeyBook& book = found->second;
    const Clock::time_point now = Clock::now();
    while (!book.recent.empty() && now - book.recent.front() >= policy_.paced_window) {
        book.recent.pop_front();
    }
    if (book.paced && static_cast<int>(book.recent.size()) >= std::max(1, policy_.paced_requests)) {
        const auto free_at = book.recent.front() + policy_.paced_window;
        return std::max(std::chrono::milliseconds(1),
                        std::chrono::ceil<std::chrono::milliseconds>(free_at - now));
    }
    book.recent.push_back(now);
    return std::chrono::milliseconds::zero();
}

void VtQuota::note_throttled(std::string_view key) {
    std::lock_guard lock(mutex_);
    auto found = books_.find(key);
    if (found == books_.end()) {
        found = books_.emplace(std::string(key), KeyBook{}).first;
    }
    found->second.paced = true;
}

bool VtQuota::is_paced(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const auto found = books_.find(key);
    return found != books_.end() && found->second.paced;
}

void wait_for_quota(std::chrono::milliseconds duration, const VtCallHooks& hooks) {
    const auto until = VtQuota::Clock::now() + duration;
    int told = -1;
    for (;;) {
        if (hooks.cancelled && hooks.cancelled()) {
            throw ScanCancelledError("The wait for the request quota was stopped.");
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - VtQuota::Clock::now());
        if (left <= std::chrono::milliseconds::zero()) {
            return;
        }
        const int seconds = whole_seconds_left(left);
        if (seconds != told && hooks.waiting) {
            hooks.waiting(seconds);
            told = seconds;
        }
        std::this_thread::sleep_for(std::min(left, WAIT_STEP));
    }
}

std::chrono::milliseconds retry_delay(std::string_view retry_after, std::chrono::milliseconds fallback) {
    long long seconds = -1;
    const char* end = retry_after.data() + retry_after.size();
    const auto [stop, error] = std::from_chars(retry_after.data(), end, seconds);
    if (retry_after.empty() || error != std::errc() || stop != end || seconds < 0 ||
        seconds > LONGEST_RETRY_AFTER.count()) {
        return fallback;  // an HTTP date or anything unreadable
    }
    return std::chrono::seconds(seconds);
}

}  // namespace tarvenix::security
