#pragma once

#include <filesystem>
#include <memory>

#include "platform/file_lock.h"

#include <QObject>
#include <QString>

class QLocalServer;

namespace tarvenix::app {

// One Tarvenix per user: a lock file in the workspace data folder, held through the system's file lock
// (so a lock whose holder died is taken over, whatever the file holds), and a local socket, open to this
// user only, through which a later launch asks the running instance to come back from the tray. Two
// instances would race on the settings and the download watcher.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Outcome {
        First,              // this process holds the lock and should run
        HandedOver,         // the running instance was asked to come forward: exit 0
        OtherNotAnswering,  // another holds the lock and did not answer: exit non-zero
        LockRefused         // the lock's name is not a regular file: problem() says so; exit non-zero
    };

    // The message a later launch sends; anything else is ignored.
    static constexpr const char* RESTORE_MESSAGE = "restore";

    explicit SingleInstance(const std::filesystem::path& data_folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock, waiting up to `wait_for_lock_ms` for an instance that is leaving (an elevated
    // relaunch waits for the one that started it); else asks the holder to come forward, waiting up to
    // `answer_ms` for its answer (the holder may not be listening yet when both start together). Where no
    // lock can be made at all (a read-only data folder, a full disk) a running instance is still asked
    // to come forward; if none answers this one runs, and problem() says why it has no lock. Never
    // blocks on a special file of the lock's name.
    Outcome acquire(int wait_for_lock_ms = 0, int answer_ms = 5000);
    // The first instance listens for later launches from here on: call it before building the window.
    bool listen();
    // Why the lock was refused (LockRefused), or why this instance runs without one (First); empty when
    // the lock is held.
    const QString& problem() const { return problem_; }
    // The local socket's name for this user's data folder.
    const QString& server_name() const { return server_name_; }

signals:
    // A later launch asked for the window.
    void restore_requested();

private:
    bool ask_running_instance(int answer_ms, bool wait_for_listener);

    std::filesystem::path lock_path_;
    platform::FileLock lock_;
    QString server_name_;
    QString problem_;
    std::unique_ptr<QLocalServer> server_;
};

}  // namespace tarvenix::app
