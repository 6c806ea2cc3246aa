/*
 * Runs the monitor on a thread of its own and passes its callbacks on as Qt signals. The callbacks
 * convert std::string to QString and emit; a receiver living on another thread gets the signals
 * through its event loop.
 */
#include "security/ui/live_monitor_worker.h"

#include <exception>

namespace tarvenix::security {

namespace {

QString text_of(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

// callbacks() is called while monitor_ is still being built, so it may capture this but must not
// use monitor_.
LiveMonitorWorker::LiveMonitorWorker(LiveMonitorConfig config, VtClient client, QObject* parent)
    : QThread(parent), monitor_(std::move(config), std::move(client), callbacks()) {
    // Queued signals carry copies of their arguments, for which Qt has to know FileIssue as a
    // metatype.
    qRegisterMetaType<tarvenix::FileIssue>();
}

// Both calls must come before the members go: monitor_ is destroyed right after this body, and run
// uses it until the thread ends.
LiveMonitorWorker::~LiveMonitorWorker() {
    stop();
    wait();
}

LiveMonitorCallbacks LiveMonitorWorker::callbacks() {
    LiveMonitorCallbacks callbacks;
    callbacks.log = [this](const std::string& text) { emit log(text_of(text)); };
    callbacks.event = [this](const std::string& level, const std::string& text) {
        emit monitor_event(text_of(level), text_of(text));
    };
    callbacks.detection = [this](const FileIssue& issue, bool quarantined) {
        emit detection(issue, quarantined);
    };
    callbacks.status = [this](const std::string& text, const std::string& detail) {
        emit status(text_of(text), text_of(detail));
    };
    callbacks.stats = [this](long long scanned, long long detections, long long quarantined) {
        emit stats(scanned, detections, quarantined);
    };
    return callbacks;
}

void LiveMonitorWorker::run() {
    // No exception may leave the thread: the watcher reports it and ends.
    try {
        monitor_.run();
    } catch (const std::exception& failure) {
        emit log(
            QStringLiteral("[-] Live protection stopped after an error: %1").arg(text_of(failure.what())));
        emit status(QStringLiteral("Live protection stopped"), text_of(failure.what()));
    } catch (...) {
        emit status(QStringLiteral("Live protection stopped"), QStringLiteral("Unexpected error"));
    }
}

}  // namespace tarvenix::security
