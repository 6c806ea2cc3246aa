#include "app/single_instance.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>

#include "app/shell/paths.h"

namespace tarvenix::app {

using namespace tarvenix::shell;

namespace {

// Per user and per data folder, short enough for a socket path.
QString name_for(const std::filesystem::path& data_folder) {
    const QByteArray digest =
        QCryptographicHash::hash(path_to_qstring(data_folder).toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("tarvenix-") + QString::fromLatin1(digest.left(24));
}

}  // namespace

SingleInstance::SingleInstance(const std::filesystem::path& data_folder, QObject* parent)
    : QObject(parent), lock_path_(data_folder / "tarvenix.lock"), server_name_(name_for(data_folder)) {}

SingleInstance::~SingleInstance() = default;

SingleInstance::Outcome SingleInstance::acquire(int wait_for_lock_ms, int answer_ms) {
    problem_.clear();
    lock_ = platform::FileLock::acquire(lock_path_, std::chrono::milliseconds(wait_for_lock_ms));
    switch (lock_.outcome()) {
        case platform::FileLock::Outcome::locked:
            return Outcome::First;
        case platform::FileLock::Outcome::held_elsewhere:
            return ask_running_instance(answer_ms, true) ? Outcome::HandedOver : Outcome::OtherNotAnswering;
        case platform::FileLock::Outcome::not_a_regular_file:
            problem_ = QStringLiteral(
                           "The lock file %1 is not a regular file (%2). Remove it, then start "
                           "Tarvenix again.")
                           .arg(path_to_qstring(lock_path_), QString::fromStdString(lock_.error()));
            return Outcome::LockRefused;
        case platform::FileLock::Outcome::failed:
            break;
    }
    // No lock can be made here. A running instance still listens on its socket: one that answers gets
    // the window, so two never run side by side; with none listening there is nobody to wait for.
    if (ask_running_instance(answer_ms, false)) {
        return Outcome::HandedOver;
    }
    problem_ = QStringLiteral("Could not create the lock file %1: %2")
                   .arg(path_to_qstring(lock_path_), QString::fromStdString(lock_.error()));
    return Outcome::First;
}

bool SingleInstance::ask_running_instance(int answer_ms, bool wait_for_listener) {
    QElapsedTimer clock;
    clock.start();
    QLocalSocket socket;
    // The holder of the lock listens only once it has started: keep trying until it does or the time
    // is up.
    for (;;) {
        socket.connectToServer(server_name_);
        if (socket.waitForConnected(std::max(1, answer_ms - static_cast<int>(clock.elapsed())))) {
            break;
        }
        socket.abort();
        if (!wait_for_listener || clock.elapsed() >= answer_ms) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    socket.write(QByteArray(RESTORE_MESSAGE) + '\n');
    const int left = std::max(1, answer_ms - static_cast<int>(clock.elapsed()));
    if (!socket.waitForBytesWritten(left) || !socket.waitForReadyRead(left)) {
        return false;
    }
    return socket.readLine().trimmed() == "ok";
}

bool SingleInstance::listen() {
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by an instance that died would refuse the name.
    QLocalServer::removeServer(server_name_);
    if (!server_->listen(server_name_)) {
        return false;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* client = server_->nextPendingConnection()) {
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            connect(client, &QLocalSocket::readyRead, this, [this, client] {
                while (client->canReadLine()) {
                    if (client->readLine().trimmed() == RESTORE_MESSAGE) {
                        client->write("ok\n");
                        client->flush();
                        emit restore_requested();
                    }
                }
                // A client that sends something else, or too much, is not listened to.
                if (client->bytesAvailable() > 256) {
                    client->abort();
                }
            });
        }
    });
    return true;
}

}  // namespace tarvenix::app
