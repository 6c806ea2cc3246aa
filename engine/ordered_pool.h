#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace tarvenix {

// A small pool of worker threads that takes jobs in order and gives them back, done, in the same order.
// At most `window` jobs are in flight (submitted and not yet taken back), so memory follows the window,
// never the number of jobs. The thread that submits is the only one that takes back; `work` runs on the
// workers and must not throw.
template <typename Job>
class OrderedPool {
public:
    OrderedPool(std::size_t workers, std::size_t window, std::function<void(Job&)> work)
        : window_(window < 1 ? 1 : window), work_(std::move(work)) {
        threads_.reserve(workers);
        try {
            for (std::size_t i = 0; i < workers; ++i) {
                threads_.emplace_back([this] { run(); });
            }
        } catch (...) {
            close();  // the threads already started end before the failure goes on
            throw;
        }
    }
    ~OrderedPool() { close(); }
    OrderedPool(const OrderedPool&) = delete;
    OrderedPool& operator=(const OrderedPool&) = delete;

    std::size_t window() const { return window_; }
    bool full() const { return slots_.size() >= window_; }
    bool empty() const { return slots_.empty(); }

    // The oldest job in flight, possibly running: only what the workers do not change may be read (only
    // when not empty()).
    const Job& oldest() const { return slots_.front().job; }

    // Only when not full(). Idle workers are woken one per WAKE_BATCH jobs waiting, and all of them once
    // the submitter waits: a worker woken for every small job would cost more than the job.
    void submit(Job job) {
        bool wake = false;
        {
            std::lock_guard lock(mutex_);
            slots_.push_back(Slot{std::move(job), false});
            wake = idle_ > 0 && (slots_.size() - claimed_) % WAKE_BATCH == 0;
        }
        if (wake) {
            work_ready_.notify_one();
        }
    }

    // Waits until the oldest job is done and moves it to `out`. While waiting, `keep_waiting` is asked
    // every `poll` (without the pool's lock held); a false answer ends the wait and returns false.
    bool take_oldest(Job& out, const std::function<bool()>& keep_waiting, std::chrono::milliseconds poll) {
        std::unique_lock lock(mutex_);
        if (!slots_.front().done && idle_ > 0 && claimed_ < slots_.size()) {
            work_ready_.notify_all();
        }
        while (!slots_.front().done) {
            if (keep_waiting) {
                if (job_done_.wait_for(lock, poll, [this] { return slots_.front().done; })) {
                    break;
                }
                lock.unlock();
                const bool go_on = keep_waiting();
                lock.lock();
                if (!go_on) {
                    return false;
                }
            } else {
                job_done_.wait(lock, [this] { return slots_.front().done; });
            }
        }
        out = std::move(slots_.front().job);
        slots_.pop_front();
        --claimed_;
        return true;
    }

    // Asks the jobs running now to end early (they read `stopping()`); jobs not started are not started.
    void stop() {
        stopping_.store(true, std::memory_order_relaxed);
        work_ready_.notify_all();
    }
    const std::atomic<bool>& stopping() const { return stopping_; }

private:
    void close() {
        stop();
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
        }
        work_ready_.notify_all();
        for (auto& thread : threads_) {
            thread.join();
        }
        threads_.clear();
    }

    struct Slot {
        Job job;
        bool done;
    };

    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idle_;
            work_ready_.wait(lock,
                             [this] { return closing_ || stopping_.load() || claimed_ < slots_.size(); });
            --idle_;
            if (closing_ || stopping_.load()) {
                return;
            }
            // A deque keeps references to its elements while others are added at the back; the slot
            // leaves only once it is done and taken back.
            Slot& slot = slots_[claimed_++];
            lock.unlock();
            work_(slot.job);
            lock.lock();
            slot.done = true;
            if (&slot == &slots_.front()) {
                job_done_.notify_one();
            }
        }
    }

    const std::size_t window_;
    const std::function<void(Job&)> work_;
    std::mutex mutex_;
    std::condition_variable work_ready_;
    std::condition_variable job_done_;
    std::deque<Slot> slots_;
    static constexpr std::size_t WAKE_BATCH = 16;
    std::size_t claimed_ = 0;  // slots_[0, claimed_) are taken by a worker (running or done)
    std::size_t idle_ = 0;     // workers waiting for a job
    std::atomic<bool> stopping_{false};
    bool closing_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace tarvenix
