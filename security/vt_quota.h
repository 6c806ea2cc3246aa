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
// A quota that stays spent past the per-minute window is no wait: when the retries of one request have
// waited `paced_window` in all, when the reply names a daily or monthly quota, or when its Retry-After asks
// for longer than the window, the request fails with VtQuotaSpentError, and the key's further requests
// fail the same way without being sent for the wait the service named (else for one window).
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
    // Told the whole seconds left, each time that figure changes, while the call waits for the quota, and
    // 0 once the wait is over, so that a wait text never outlives the wait.
    std::function<void(int seconds)> waiting;
    // False for callers that must not block (the window's own thread): a wait is raised as
    // VtQuotaWaitError instead.
    bool may_wait = true;
    // Asked with the digest before a file the service has no report for is uploaded; false sends nothing
    // and the call answers with the "no report" summary (VT_LABEL_NO_REPORT, zero counts). Absent: upload.
    std::function<bool(const std::string& sha256)> may_upload;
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

// The key's quota is spent beyond the per-minute window: waiting request by request would take minutes
// each. The message never holds the key.
class VtQuotaSpentError : public std::runtime_error {
public:
    // `period`: "daily", "monthly" or empty when the reply did not say; `retry_after`: the wait the service
    // named, zero when it named none.
    VtQuotaSpentError(std::string period, std::chrono::seconds retry_after);
    const std::string& period() const { return period_; }
    std::chrono::seconds retry_after() const { return retry_after_; }

private:
    std::string period_;
    std::chrono::seconds retry_after_;
};

// "daily" or "monthly" when a 429 reply's body names that quota, else empty.
std::string spent_quota_period(std::string_view body);
// "45 s", "6 min", "2 h 5 min": a wait as the operator reads it.
std::string wait_text(std::chrono::seconds wait);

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
    // The key's quota is spent: its requests fail without being sent for `hold`.
    void note_spent(std::string_view key, const std::string& period, std::chrono::milliseconds hold);
    // How much longer the key's quota counts as spent (zero when it does not), and which period it named.
    std::chrono::milliseconds spent_for(std::string_view key, std::string* period = nullptr) const;

private:
    struct KeyBook {
        bool paced = false;
        Clock::time_point spent_until;
        std::string spent_period;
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
