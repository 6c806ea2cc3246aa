/*
 * Keeps a book per API key so that calls sharing a VtQuota stay within that key's request quota,
 * and turns throttling replies into waits and texts. Before a request, reserve either books it or
 * names a wait; wait_for_quota sleeps that long in short steps, and reserve must then be asked
 * again. After a 429, note_throttled switches the key to pacing, and note_spent blocks it for a
 * time that spent_for reads back. One mutex guards the books and is not held while waiting.
 */
#include "security/vt_quota.h"

#include <algorithm>
#include <charconv>
#include <thread>

#include "engine/records.h"
#include "platform/ascii_text.h"

namespace tarvenix::security {

namespace {

// Also bounds how long a stop request can go unnoticed, since the hooks are asked once per step.
constexpr std::chrono::milliseconds WAIT_STEP{200};
// A Retry-After beyond this is read as a fault of the reply rather than honoured.
constexpr std::chrono::seconds LONGEST_RETRY_AFTER{3600};

// Rounds up, so 1 ms counts as 1 s and 1001 ms as 2 s; a wait still running is not told as 0.
int whole_seconds_left(std::chrono::milliseconds left) {
    return static_cast<int>((left.count() + 999) / 1000);
}

}  // namespace

// The base class is built before the members, so the text reads period before it is moved into
// period_.
VtQuotaSpentError::VtQuotaSpentError(std::string period, std::chrono::seconds retry_after)
    : std::runtime_error(
          "The VirusTotal " + (period.empty() ? std::string() : period + " ") +
          "request quota of this API key is spent" +
          (retry_after.count() > 0 ? "; the service asks to wait " + wait_text(retry_after) : std::string()) +
          "."),
      period_(std::move(period)),
      retry_after_(retry_after) {}

std::string spent_quota_period(std::string_view body) {
    const std::string lowered = platform::lower_ascii(body.substr(0, 4096));
    if (lowered.find("daily") != std::string::npos) {
        return "daily";
    }
    if (lowered.find("monthly") != std::string::npos) {
        return "monthly";
    }
    return {};
}

std::string wait_text(std::chrono::seconds wait) {
    const long long seconds = std::max<long long>(0, wait.count());
    if (seconds < 60) {
        return std::to_string(seconds) + " s";
    }
    // Rounds up so that the text does not understate the wait: 61 s gives 2 min, and 7500 s is 125
    // min, shown as 2 h 5 min.
    const long long minutes = (seconds + 59) / 60;
    if (minutes < 60) {
        return std::to_string(minutes) + " min";
    }
    const long long rest = minutes % 60;
    return std::to_string(minutes / 60) + " h" + (rest > 0 ? " " + std::to_string(rest) + " min" : "");
}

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
    // Unpaced requests are booked too, so pacing starts with the recent history. With 4 requests
    // per 60 s booked at 0, 10, 20 and 30 s, one at 40 s is told to wait 20 s. Nothing is booked
    // in that case, and after a larger unpaced burst the next call can name a further wait, so a
    // caller has to ask until it gets zero.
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

void VtQuota::note_spent(std::string_view key, const std::string& period, std::chrono::milliseconds hold) {
    std::lock_guard lock(mutex_);
    auto found = books_.find(key);
    if (found == books_.end()) {
        found = books_.emplace(std::string(key), KeyBook{}).first;
    }
    // Pacing outlasts the hold: once spent_until has passed, the key can send again but stays
    // limited per window.
    found->second.paced = true;
    found->second.spent_until = Clock::now() + hold;
    found->second.spent_period = period;
}

std::chrono::milliseconds VtQuota::spent_for(std::string_view key, std::string* period) const {
    std::lock_guard lock(mutex_);
    const auto found = books_.find(key);
    if (found == books_.end()) {
        return std::chrono::milliseconds::zero();
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(found->second.spent_until - Clock::now());
    if (left <= std::chrono::milliseconds::zero()) {
        return std::chrono::milliseconds::zero();
    }
    // Written while the key still counts as spent; otherwise the caller's string keeps its old
    // value.
    if (period != nullptr) {
        *period = found->second.spent_period;
    }
    return left;
}

void wait_for_quota(std::chrono::milliseconds duration, const VtCallHooks& hooks) {
    const auto until = VtQuota::Clock::now() + duration;
    int told = -1;
    for (;;) {
        // Comes before the deadline check, so even a wait of zero can be stopped.
        if (hooks.cancelled && hooks.cancelled()) {
            throw ScanCancelledError("The wait for the request quota was stopped.");
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - VtQuota::Clock::now());
        if (left <= std::chrono::milliseconds::zero()) {
            if (told > 0 && hooks.waiting) {
                hooks.waiting(0);
            }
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
    // The whole text must be a number in range: "30" gives 30 s, while "30s", "-5" and "3601" give
    // the fallback.
    if (retry_after.empty() || error != std::errc() || stop != end || seconds < 0 ||
        seconds > LONGEST_RETRY_AFTER.count()) {
        return fallback;  // an HTTP date or anything unreadable
    }
    return std::chrono::seconds(seconds);
}

}  // namespace tarvenix::security
