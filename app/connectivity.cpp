/*
 * Decides whether the machine is online by opening TCP connections to a list of targets until one
 * answers. A blocking function does the probing and returns a flag with a text. A thread class
 * calls it once per run and emits the result as a signal, turning a standard exception into a
 * disconnected answer.
 */
#include "app/connectivity.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpSocket>

namespace tarvenix::app {

std::vector<ReachabilityTarget> internet_targets() {
    return {
        {QStringLiteral("1.1.1.1"), 53, QStringLiteral("Cloudflare DNS")},
        {QStringLiteral("8.8.8.8"), 53, QStringLiteral("Google DNS")},
    };
}

namespace {

int timeout_milliseconds(double seconds) {
    // At least one millisecond: QAbstractSocket reads -1 as "wait for ever", and a NaN or a negative
    // figure must not turn into that.
    if (!(seconds > 0.0)) {
        return 1;
    }
    // Rounding up keeps tiny waits above zero: 1.5 gives 1500 and 0.0004 gives 1. The cap of one
    // day, 86400000, keeps even infinity within int before the cast.
    return static_cast<int>(std::clamp(std::ceil(seconds * 1000.0), 1.0, 24.0 * 3600.0 * 1000.0));
}

}  // namespace

ConnectivityResult check_internet_connectivity(const std::vector<ReachabilityTarget>& targets,
                                               double timeout) {
    const int wait_ms = timeout_milliseconds(timeout);
    QString last_error;
    for (const ReachabilityTarget& target : targets) {
        QHostAddress address;
        if (!address.setAddress(target.address)) {
            // A malformed target is skipped, but its text is what gets reported if no later target
            // connects or fails.
            last_error = target.address + QStringLiteral(" is not an IP address");
            continue;
        }
        QTcpSocket socket;
        socket.setProxy(QNetworkProxy::NoProxy);
        socket.connectToHost(address, target.port);
        if (socket.waitForConnected(wait_ms)) {
            socket.abort();
            return {true, QStringLiteral("Connected via ") + target.label};
        }
        // Taken before abort(), because closing a QIODevice resets its error string.
        last_error = socket.errorString();
        socket.abort();
    }
    if (last_error.isEmpty()) {
        return {false, QStringLiteral("No internet access detected")};
    }
    return {false, QStringLiteral("Disconnected: ") + last_error};
}

ConnectivityWorker::ConnectivityWorker(std::vector<ReachabilityTarget> targets, double timeout,
                                       QObject* parent)
    : QThread(parent), targets_(std::move(targets)), timeout_(timeout) {}

ConnectivityWorker::~ConnectivityWorker() {
    // run() reads targets_ and timeout_, so the thread must end before they are destroyed;
    // destroying a running QThread is also fatal.
    wait();
}

void ConnectivityWorker::run() {
    ConnectivityResult result;
    try {
        result = check_internet_connectivity(targets_, timeout_);
    } catch (const std::exception& failure) {
        result = {false, QStringLiteral("Disconnected: ") + QString::fromStdString(failure.what())};
    }
    emit checked(result.connected, result.detail);
}

}  // namespace tarvenix::app
