#pragma once

#include <any>
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include <QObject>
#include <QString>

namespace tarvenix::shell {

// How a short job ended. `value` holds what the job returned when it finished; `error` the failure in
// the operator's words when it threw; `stopped` when Stop or Exit ended it (its tool was ended) or
// dropped it before it started.
struct ShortTaskResult {
    std::any value;
    QString error;
    bool stopped = false;
    bool ok() const { return error.isEmpty() && !stopped; }
};

// The window's runner for short operations: a firewall change, a scripting-shell query, a lookup, a
// single VirusTotal check. A page hands it a named job and a completion; the job runs on a thread of its
// own, never on the GUI thread, and the completion runs on the GUI thread afterwards. Jobs of one owner
// (a page) run one after another in the order they were asked for, so a page's sequence (a lockdown
// blocks host after host, each with its feed line as it finishes) keeps its order; different owners run
// side by side.
//
// A running job's stop request is its thread's (platform/stop_request.h): the process facility and the
// command runner end the tool the job waits on, so Stop and Exit never wait a tool's full time limit.
class ShortTasks : public QObject {
    Q_OBJECT

public:
    using Job = std::function<std::any()>;
    using Completion = std::function<void(const ShortTaskResult&)>;

    // `log` receives the runner's own console lines (stops and dropped jobs).
    explicit ShortTasks(std::function<void(const QString&)> log, QObject* parent = nullptr);
    ~ShortTasks() override;

    // Queues `job` for `owner`; `done` runs on the GUI thread when it ended (also when it was dropped).
    // A job that throws ends with the exception's text (engine/error_text.h). After shut_down nothing
    // is queued: `done` runs at once with `stopped`.
    void run(const QString& owner, const QString& name, Job job, Completion done);

    // Whether `owner` has a job running or waiting.
    bool busy(const QString& owner) const;
    bool any_busy() const;
    // The name of the owner's running job; empty when none runs.
    QString running_name(const QString& owner) const;

    // Ends the owner's running job (its tool is ended) and drops its waiting ones, with one "[!]" line.
    // False when the owner had nothing to stop.
    bool stop(const QString& owner);
    // stop for every owner; false when nothing ran.
    bool stop_all();
    // For Exit: no job starts from here on, the running ones are asked to stop. Returns at once.
    void shut_down();
    // Whether some job's thread still runs.
    bool threads_running() const;

signals:
    // The owner got its first job, or its last one ended.
    void busy_changed(const QString& owner, bool busy);
    // A job of the owner starts running.
    void job_started(const QString& owner, const QString& name);

private:
    struct Pending {
        QString name;
        Job job;
        Completion done;
    };
    struct Lane {
        std::deque<Pending> waiting;
        QString running;
        Completion running_done;
        std::shared_ptr<std::atomic<bool>> stop_flag;
        std::thread thread;
    };

    void start_next(const QString& owner);
    void finish(const QString& owner, ShortTaskResult result);
    void drop_waiting(Lane& lane);

    std::function<void(const QString&)> log_;
    std::map<QString, Lane> lanes_;
    bool shut_down_ = false;
    // Threads that ended their job while the runner was being destroyed are joined here.
    std::atomic<int> threads_running_{0};
};

}  // namespace tarvenix::shell
