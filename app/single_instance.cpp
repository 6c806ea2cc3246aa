#include "app/single_instance.h"

#include <QCryptographicHash>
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
    : QObject(parent),
      lock_(path_to_qstring(data_folder / "tarvenix.lock")),
      server_name_(name_for(data_folder)) {
    // Held for the whole run: it never goes stale by age, only when the process that wrote it is gone.
    lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Outcome SingleInstance::acquire(int wait_for_lock_ms, int answer_ms) {
    if (lock_.tryLock(wait_for_lock_ms)) {
        return Outcome::First;
    }
    // A data folder that cannot hold the lock at all (it could not be made): nothing to coordinate with,
    // and the window says why the folder is missing.
    if (lock_.error() != QLockFile::LockFailedError) {
        return Outcome::First;
    }
    QLocalSocket socket;
    socket.connectToServer(server_name_);
    if (!socket.waitForConnected(answer_ms)) {
        return Outcome::OtherNotAnswering;
    }
    socket.write(QByteArray(RESTORE_MESSAGE) + '\n');
    if (!socket.waitForBytesWritten(answer_ms) || !socket.waitForReadyRead(answer_ms)) {
        return Outcome::OtherNotAnswering;
    }
    return socket.readLine().trimmed() == "ok" ? Outcome::HandedOver : Outcome::OtherNotAnswering;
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
