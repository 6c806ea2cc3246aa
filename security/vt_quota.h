#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarvenix::security {

// How the client keeps to a key's request quota. Nothing is paced until the service answers 429 for a
// key; from then on that key gets at most `paced_requests` requests in any `paced_window`, for as long as
// the quota book lives. A 429 is retried after the reply's Retry-After, else after `first_backoff`
// doubling up to `max_backoff`, at most `max_retries` times; then the 429 fails like any other status.
struct VtQuotaPolicy {
    int paced_requests = 4;
    std::chrono::milliseconds paced_window{60000};
    int max_retries = 5;
    std::chrono::milliseconds first_backoff{15000};
    std::chrono::milliseconds max_backoff{120000};
};

// What one call of the client is told by, and tells, its caller.
struct VtCallHooks {
    // Asked while the file is hashed, during every request and every quota wait; true stops the call
    // with ScanCancelledError.
    std::function<bool()> cancelled;
    // Told the whole seconds left, each time that figure changes, while the call waits for the quota.
    std::function<void(int seconds)> waiting;
    // False for callers that must not block (the window's own thread): a wait is raised as
    // VtQuotaWaitError instead.
    bool may_wait = true;
};

// A call that would have had to wait for the quota and was not allowed to.
class VtQuotaWaitError : public std::runtime_error {
public:
    explicit VtQuotaWaitError(int seconds)
        : std::runtime_error("The VirusTotal request quota of this API key is spent for now. Try again in " +
                             std::to_string(seconds) + " s."),
          seconds_(seconds) {}
    int seconds() const { return seconds_; }

private:
    int seconds_;
};

// The request book of every key a window uses, shared by all of its VirusTotal calls (the antivirus scan,
// the one-shot check, live protection) so that they keep to one quota together. Thread-safe.
class VtQuota {
public:
    using Clock = std::chrono::steady_clock;

    explicit VtQuota(VtQuotaPolicy policy = {}) : policy_(policy) {}

    const VtQuotaPolicy& policy() const { return policy_; }

    // Books a request for `key` now and returns zero, or returns how long to wait before asking again.
    std::chrono::milliseconds reserve(std::string_view key);
    // The service answered 429 for `key`: pace it from now on.
    void note_throttled(std::string_view key);
    bool is_paced(std::string_view key) const;

private:
    struct KeyBook {
        bool paced = false;
        std::deque<Clock::time_point> recent;  // requests within the last window
    };

    VtQuotaPolicy policy_;
    mutable std::mutex mutex_;
    std::map<std::string, KeyBook, std::less<>> books_;
};

// Waits `duration` in steps of at most 200 ms, telling `hooks.waiting` the seconds left and stopping
// with ScanCancelledError as soon as `hooks.cancelled` says so.
void wait_for_quota(std::chrono::milliseconds duration, const VtCallHooks& hooks);

// The delay a Retry-After value asks for, when it is a number of seconds; otherwise `fallback`.
std::chrono::milliseconds retry_delay(std::string_view retry_after, std::chrono::milliseconds fallback);

}  // namespace tarvenix::security
