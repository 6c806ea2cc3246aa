/*
 * Runs named jobs on threads of their own, with one lane per owner, so an owner's jobs follow each
 * other while those of different owners overlap. A job goes from run through start_next to its
 * thread, which posts finish back to the runner's thread; finish calls the completion and starts
 * the next job. The lanes are touched only on the runner's side. A job's thread shares just its
 * stop flag and the thread counter with it, so the lanes need no lock.
 */
#include "app/shell/short_tasks.h"

#include <exception>
#include <utility>

#include "engine/error_text.h"
#include "engine/records.h"
#include "platform/stop_request.h"

namespace tarvenix::shell {

ShortTasks::ShortTasks(std::function<void(const QString&)> log, QObject* parent)
    : QObject(parent), log_(std::move(log)) {}

ShortTasks::~ShortTasks() {
    // The join has to happen here, while the object still exists: a job's thread uses it to post
    // its result, and destroying a joinable std::thread ends the process.
    shut_down();
    // A stopped job's tool ends within a tenth of a second; its completion is not run any more.
    for (auto& [owner, lane] : lanes_) {
        if (lane.thread.joinable()) {
            lane.thread.join();
        }
    }
}

void ShortTasks::run(const QString& owner, const QString& name, Job job, Completion done) {
    if (shut_down_) {
        QMetaObject::invokeMethod(
            this,
            [done = std::move(done)] {
                done(ShortTaskResult{{}, {}, true});
            },
            Qt::QueuedConnection);
        return;
    }
    Lane& lane = lanes_[owner];
    // Taken before the push, which would make the lane look busy. The running name doubles as the
    // busy mark, so a job needs a non-empty name.
    const bool was_idle = lane.running.isEmpty() && lane.waiting.empty();
    lane.waiting.push_back({name, std::move(job), std::move(done)});
    if (was_idle) {
        emit busy_changed(owner, true);
        start_next(owner);
    }
}

bool ShortTasks::busy(const QString& owner) const {
    const auto found = lanes_.find(owner);
    return found != lanes_.end() && (!found->second.running.isEmpty() || !found->second.waiting.empty());
}

bool ShortTasks::any_busy() const {
    for (const auto& [owner, lane] : lanes_) {
        if (!lane.running.isEmpty() || !lane.waiting.empty()) {
            return true;
        }
    }
    return false;
}

QString ShortTasks::running_name(const QString& owner) const {
    const auto found = lanes_.find(owner);
    return found == lanes_.end() ? QString() : found->second.running;
}

void ShortTasks::start_next(const QString& owner) {
    Lane& lane = lanes_[owner];
    if (lane.waiting.empty() || !lane.running.isEmpty()) {
        return;
    }
    Pending next = std::move(lane.waiting.front());
    lane.waiting.pop_front();
    lane.running = next.name;
    lane.running_done = std::move(next.done);
    // Each job gets a fresh flag, so a stop meant for one job cannot reach the next. The thread
    // holds its own reference, which keeps the flag alive after the lane lets go of it.
    lane.stop_flag = std::make_shared<std::atomic<bool>>(false);
    emit job_started(owner, next.name);
    ++threads_running_;
    lane.thread = std::thread([this, owner, job = std::move(next.job), flag = lane.stop_flag] {
        ShortTaskResult result;
        {
            const platform::StopScope scope(*flag);
            // Everything is caught, because an exception that leaves a std::thread ends the
            // process.
            try {
                result.value = job();
            } catch (const ScanCancelledError&) {
                result.stopped = true;
            } catch (const std::exception& failure) {
                result.error = QString::fromStdString(error_text(failure));
            } catch (...) {
                result.error = QStringLiteral("The operation failed with an unknown error.");
            }
        }
        if (flag->load()) {
            // Whatever it returned, the tool it waited on was ended: nothing of it is to be trusted.
            result = ShortTaskResult{{}, {}, true};
        }
        // Counted down before finish is posted, so threads_running can already be false while the
        // lane is still busy.
        --threads_running_;
        QMetaObject::invokeMethod(
            this, [this, owner, result = std::move(result)]() mutable { finish(owner, std::move(result)); },
            Qt::QueuedConnection);
    });
}

void ShortTasks::finish(const QString& owner, ShortTaskResult result) {
    // A completion may call run for a new owner and add a lane; std::map keeps this reference
    // valid through that.
    Lane& lane = lanes_[owner];
    if (lane.thread.joinable()) {
        // Posting was the thread's last step, so this wait is short. It is needed because
        // start_next assigns a new thread here, and assigning over a joinable one ends the
        // process.
        lane.thread.join();
    }
    Completion done = std::move(lane.running_done);
    lane.running_done = nullptr;
    lane.stop_flag.reset();
    // The lane stays busy while the completion runs: a job it asks for waits its turn below, and the
    // owner is never told "idle" in between.
    if (done) {
        // An exception must not escape, or the lane would stay marked as running and its waiting
        // jobs would never start.
        try {
            done(result);
        } catch (const std::exception& failure) {
            log_(QStringLiteral("[-] ") + QString::fromStdString(error_text(failure)));
        } catch (...) {
            log_(QStringLiteral("[-] An operation's completion failed with an unknown error."));
        }
    }
    // Must come before start_next, which returns at once while a running name is set.
    lane.running.clear();
    if (shut_down_) {
        drop_waiting(lane);
    }
    if (lane.waiting.empty()) {
        emit busy_changed(owner, false);
    } else {
        start_next(owner);
    }
}

void ShortTasks::drop_waiting(Lane& lane) {
    while (!lane.waiting.empty()) {
        Completion done = std::move(lane.waiting.front().done);
        lane.waiting.pop_front();
        if (done) {
            // Queued rather than called here, so a completion that asks for a new job does not add
            // to the lane while it is being emptied.
            QMetaObject::invokeMethod(
                this,
                [done = std::move(done)] {
                    done(ShortTaskResult{{}, {}, true});
                },
                Qt::QueuedConnection);
        }
    }
}

bool ShortTasks::stop(const QString& owner) {
    const auto found = lanes_.find(owner);
    if (found == lanes_.end()) {
        return false;
    }
    Lane& lane = found->second;
    if (lane.running.isEmpty() && lane.waiting.empty()) {
        return false;
    }
    // Counted before the lane is emptied. With one job running and two waiting, the line ends in
    // "and dropping 2 queued operation(s)".
    const auto dropped = static_cast<qsizetype>(lane.waiting.size());
    QString line = QStringLiteral("[!] Stop requested:");
    if (!lane.running.isEmpty()) {
        line += QStringLiteral(" ending ") + lane.running;
    }
    if (dropped > 0) {
        line += (lane.running.isEmpty() ? QStringLiteral(" dropping ") : QStringLiteral(" and dropping ")) +
                QStringLiteral("%1 queued operation(s)").arg(dropped);
    }
    if (lane.stop_flag) {
        lane.stop_flag->store(true);
    }
    drop_waiting(lane);
    log_(line);
    return true;
}

bool ShortTasks::stop_all() {
    bool any = false;
    for (auto& [owner, lane] : lanes_) {
        // stop stands first so that it is called for every lane; the other way round, the first
        // success would skip the rest.
        any = stop(owner) || any;
    }
    return any;
}

// Only raises flags and empties the lanes. The threads are joined later, by finish or by the
// destructor.
void ShortTasks::shut_down() {
    shut_down_ = true;
    for (auto& [owner, lane] : lanes_) {
        if (lane.stop_flag) {
            lane.stop_flag->store(true);
        }
        drop_waiting(lane);
    }
}

bool ShortTasks::threads_running() const {
    return threads_running_.load() > 0;
}

}  // namespace tarvenix::shell
