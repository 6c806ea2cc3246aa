#pragma once

#include <filesystem>
#include <memory>

#include <QLockFile>
#include <QObject>
#include <QString>

class QLocalServer;

namespace tarvenix::app {

// One Tarvenix per user: a lock file in the workspace data folder (a lock left by an instance that died is
// taken over) and a local socket, open to this user only, through which a later launch asks the running
// instance to come back from the tray. Two instances would race on the quarantine index, the settings
// and the download watcher.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Outcome {
        First,             // this process holds the lock and should run
        HandedOver,        // the running instance was asked to come forward: exit 0
        OtherNotAnswering  // another holds the lock and did not answer: exit non-zero
    };

    // The message a later launch sends; anything else is ignored.
    static constexpr const char* RESTORE_MESSAGE = "restore";

    explicit SingleInstance(const std::filesystem::path& data_folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock, waiting up to `wait_for_lock_ms` for an instance that is leaving (an elevated
    // relaunch waits for the one that started it); else asks the holder to come forward, waiting up to
    // `answer_ms` for its answer.
    Outcome acquire(int wait_for_lock_ms = 0, int answer_ms = 5000);
    // The first instance listens for later launches from here on.
    bool listen();
    // The local socket's name for this user's data folder.
    const QString& server_name() const { return server_name_; }

signals:
    // A later launch asked for the window.
    void restore_requested();

private:
    QLockFile lock_;
    QString server_name_;
    std::unique_ptr<QLocalServer> server_;
};

}  // namespace tarvenix::app
