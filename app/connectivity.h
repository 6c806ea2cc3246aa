#pragma once

#include <vector>

#include <QString>
#include <QThread>

namespace tarvenix::app {

// One address the internet check tries to reach over TCP. `address` is an IP literal: the check never
// looks a name up, so a dead resolver cannot stall it and the answer says nothing about name service.
struct ReachabilityTarget {
    QString address;
    quint16 port = 0;
    QString label;

    bool operator==(const ReachabilityTarget&) const = default;
};

// The product's targets, tried in this order: Cloudflare's and Google's public DNS resolvers on port 53.
std::vector<ReachabilityTarget> internet_targets();

// Seconds each connection attempt may take.
inline constexpr double INTERNET_CHECK_TIMEOUT_SECONDS = 1.5;

struct ConnectivityResult {
    bool connected = false;
    QString detail;
};

// Tries the targets in order, each by opening a TCP connection bounded by `timeout` seconds (a proxy is
// never used). The first that answers gives (true, "Connected via {label}"), the connection closed at once.
// When none does: (false, "Disconnected: {last error}"), or (false, "No internet access detected") when
// there was no error text (no targets). Blocks for up to `timeout` per target: run it off the GUI thread.
ConnectivityResult check_internet_connectivity(const std::vector<ReachabilityTarget>& targets,
                                               double timeout = INTERNET_CHECK_TIMEOUT_SECONDS);

// Runs one internet check on its own thread and sends the answer with `checked`. It touches nothing but
// its own copy of the targets. Destroying it waits for a check that is still running (at most one
// timeout per target).
class ConnectivityWorker : public QThread {
    Q_OBJECT

public:
    explicit ConnectivityWorker(std::vector<ReachabilityTarget> targets,
                                double timeout = INTERNET_CHECK_TIMEOUT_SECONDS, QObject* parent = nullptr);
    ~ConnectivityWorker() override;

signals:
    void checked(bool connected, const QString& detail);

protected:
    void run() override;

private:
    const std::vector<ReachabilityTarget> targets_;
    const double timeout_;
};

}  // namespace tarvenix::app
