/*
 * Controls the live protection watcher for the window: it keeps the folder list, status, counts
 * and feed, and owns at most one worker. start_live_protection gives the worker its own
 * configuration and connects its signals; the handlers then update this object's state and pass it
 * on to the host, the news and the shell. A run number ties status and counts to the worker that
 * sent them. Folder changes do not reach a running worker, which keeps the list it started with.
 */
#include "security/ui/live_protection.h"

#include <algorithm>

#include <QAction>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QTime>
#include <QTimer>

#include "app/shell/guard.h"
#include "app/shell/paths.h"
#include "app/shell/settings_text.h"
#include "platform/path_compare.h"
#include "security/antivirus_scan.h"
#include "security/threat_classification.h"
#include "security/ui/live_monitor_worker.h"
#include "security/ui/window_restored_files.h"

namespace tarvenix::security {

using namespace tarvenix::shell;

namespace {

namespace fs = std::filesystem;

const QString FEED_START = QStringLiteral(
    "Live download protection ready.\n\n"
    "This module watches your download folders and scans new files after the transfer finishes.");
const QString NO_FOLDERS = QStringLiteral("No monitored folders configured.");
const QString INACTIVE = QStringLiteral("Inactive");
const QString NOT_RUNNING = QStringLiteral("Live protection is not running");

}  // namespace

LiveProtection::LiveProtection(Shell& shell, VtClient client, LiveProtectionHost host)
    : shell_(shell),
      client_(std::move(client)),
      host_(std::move(host)),
      status_text_(INACTIVE),
      feed_text_(FEED_START) {
    live_monitor_roots_ = default_live_monitor_roots();
    refresh_live_monitor_stats();
}

LiveProtection::~LiveProtection() {
    if (live_monitor_worker_ && live_monitor_worker_->isRunning()) {
        // Disconnected first, so a signal the worker sends during the wait does not reach an
        // object on its way out.
        live_monitor_worker_->disconnect(this);
        live_monitor_worker_->stop();
        // On a timeout, release gives up ownership on purpose: the worker's own destructor waits
        // without a limit and would block here.
        if (!live_monitor_worker_->wait(QDeadlineTimer(SHUTDOWN_WAIT_MS))) {
            // Still in a step that cannot be cut short: it ends on its own, and is never freed under it.
            (void)live_monitor_worker_.release();
        }
    }
}

fs::path LiveProtection::home() const {
    return shell_.system().home_folder();
}

std::vector<fs::path> LiveProtection::default_live_monitor_roots() const {
    // The security:: prefix picks the free function; an unqualified call would find this member of
    // the same name instead.
    return security::default_live_monitor_roots(home());
}

std::vector<fs::path> LiveProtection::sanitize_live_monitor_roots(const std::vector<fs::path>& roots) const {
    return security::sanitize_live_monitor_roots(roots, home());
}

void LiveProtection::save_workspace() {
    emit shell_.shell_signals().workspace_save_requested();
}

// False for a worker that has ended but is still held; start_live_protection replaces such a
// worker.
bool LiveProtection::is_running() const {
    return live_monitor_worker_ && live_monitor_worker_->isRunning();
}

void LiveProtection::start_live_protection() {
    if (is_running()) {
        shell_.prompts().information(QStringLiteral("Live protection is already running."));
        return;
    }
    const std::string key = vt_api_key(shell_.workspace().vt_api_key().toStdString());
    if (key.empty()) {
        shell_.prompts().warning(QStringLiteral("Add a VirusTotal API key before enabling live protection."));
        if (QAction* setup = shell_.page_action(QStringLiteral("open_antivirus_setup"))) {
            setup->trigger();
        }
        return;
    }
    // The list is checked again right before use. A differing result replaces the stored list, or
    // the default folders do when none is left, so the worker gets the list that the folder box
    // shows.
    const std::vector<fs::path> allowed = sanitize_live_monitor_roots(live_monitor_roots_);
    if (allowed != live_monitor_roots_) {
        live_monitor_roots_ = allowed.empty() ? default_live_monitor_roots() : allowed;
        refresh_live_monitor_folder_box();
        save_workspace();
    }

    LiveMonitorConfig config;
    config.roots = live_monitor_roots_;
    config.api_key = key;
    config.quarantine_dir = shell_.workspace().quarantine_dir();
    config.own_folders = host_.own_folders ? host_.own_folders() : OwnFolders();
    config.restored = window_restored_files(shell_.window_widget());
    config.timings = timings_;
    config.folder_watch = folder_watch_;
    live_monitor_worker_.reset();  // a finished watcher of an earlier start
    live_monitor_worker_ = std::make_unique<LiveMonitorWorker>(std::move(config), client_);
    LiveMonitorWorker* worker = live_monitor_worker_.get();
    // Status, counts and the end of an earlier watcher that were still queued when this one started are
    // dropped; its console lines, events and detections (a file it quarantined) are not.
    const std::uint64_t run = ++run_;
    connect(worker, &LiveMonitorWorker::log, this, [this](const QString& text) { shell_.log(text); });
    connect(worker, &LiveMonitorWorker::monitor_event, this,
            [this](const QString& level, const QString& text) {
                run_guarded(shell_, "Live protection", [&] { on_live_monitor_event(level, text); });
            });
    connect(worker, &LiveMonitorWorker::detection, this, [this](const FileIssue& issue, bool quarantined) {
        run_guarded(shell_, "Live protection", [&] { on_live_monitor_detection(issue, quarantined); });
    });
    // The run number is copied into the slot: once run 1 has ended and run 2 has started, a late
    // status from run 1 compares 1 with 2 and is ignored.
    connect(worker, &LiveMonitorWorker::status, this,
            [this, run](const QString& text, const QString& detail) {
                if (run == run_) {
                    run_guarded(shell_, "Live protection", [&] { update_live_monitor_status(text, detail); });
                }
            });
    connect(worker, &LiveMonitorWorker::stats, this,
            [this, run](qlonglong scanned, qlonglong found, qlonglong kept) {
                if (run == run_) {
                    run_guarded(shell_, "Live protection",
                                [&] { update_live_monitor_counts(scanned, found, kept); });
                }
            });
    // Queued behind the statuses the worker sent before it ended, so the inactive status comes
    // last, also after the worker's own error status.
    connect(
        worker, &QThread::finished, this,
        [this, run] {
            if (run == run_) {
                update_live_monitor_status(INACTIVE, NOT_RUNNING);
            }
        },
        Qt::QueuedConnection);
    // Started only after the connections are made, so no early signal is lost.
    worker->start();
    update_live_monitor_status(
        QStringLiteral("Starting"),
        QStringLiteral("Preparing live protection for new downloads in monitored folders"));
    append_live_monitor_event(QStringLiteral("info"),
                              QStringLiteral("Live download protection was enabled."));
}

void LiveProtection::stop_live_protection() {
    if (!is_running()) {
        update_live_monitor_status(INACTIVE, NOT_RUNNING);
        return;
    }
    live_monitor_worker_->stop();
    // The wait is bounded to keep the calling thread from hanging. A worker that outlasts it stays
    // owned, and is_running remains true until it ends, so a new start is refused for that time.
    live_monitor_worker_->wait(QDeadlineTimer(STOP_WAIT_MS));
    append_live_monitor_event(QStringLiteral("info"),
                              QStringLiteral("Live download protection was stopped."));
    update_live_monitor_status(INACTIVE, NOT_RUNNING);
}

void LiveProtection::add_live_monitor_folder() {
    const fs::path downloads = downloads_folder(home());
    const QString chosen = shell_.prompts().choose_folder(QStringLiteral("Choose a folder to monitor"),
                                                          path_to_qstring(downloads));
    if (chosen.isEmpty()) {
        return;
    }
    const std::vector<fs::path> allowed = sanitize_live_monitor_roots({path_from_qstring(chosen)});
    if (allowed.empty()) {
        shell_.prompts().information(
            QStringLiteral("Live protection can monitor only Downloads and its subfolders."));
        return;
    }
    const fs::path folder = allowed.front();
    for (const fs::path& watched : live_monitor_roots_) {
        // Compares the sanitized folder through same_path, not the text as chosen. This comes
        // before the limit check, so a duplicate is reported as such even when the list is full.
        if (platform::same_path(watched, folder)) {
            shell_.prompts().information(
                QStringLiteral("That folder is already in the live protection watch list."));
            return;
        }
    }
    if (live_monitor_roots_.size() >= LIVE_MONITOR_MAX_ROOTS) {
        shell_.prompts().information(
            QStringLiteral("Live protection watches at most %1 folders; remove one before adding another.")
                .arg(LIVE_MONITOR_MAX_ROOTS));
        return;
    }
    // After the limit check the list has room for this entry. It is then stored as the sanitizer
    // returns it, the form start_live_protection compares with.
    live_monitor_roots_.push_back(folder);
    live_monitor_roots_ = sanitize_live_monitor_roots(live_monitor_roots_);
    refresh_live_monitor_folder_box();
    save_workspace();
    append_live_monitor_event(QStringLiteral("info"),
                              QStringLiteral("Added watch folder: %1").arg(path_to_qstring(folder)));
}

void LiveProtection::reset_live_monitor_folders() {
    live_monitor_roots_ = default_live_monitor_roots();
    refresh_live_monitor_folder_box();
    save_workspace();
    append_live_monitor_event(
        QStringLiteral("info"),
        QStringLiteral("Live protection folders were reset to default download locations."));
}

QString LiveProtection::folder_box_text() const {
    QStringList lines;
    for (const fs::path& root : live_monitor_roots_) {
        lines << path_to_qstring(root);
    }
    return lines.isEmpty() ? NO_FOLDERS : lines.join(QLatin1Char('\n'));
}

void LiveProtection::refresh_live_monitor_folder_box() {
    emit folders_changed();
}

// Callers change counts_ first: the signal carries no values, and the news publishes counts_ as it
// stands. The news is optional, the signal is not.
void LiveProtection::refresh_live_monitor_stats() {
    emit counts_changed();
    if (host_.news != nullptr) {
        host_.news->live_counts_changed.publish(counts_);
    }
}

// An unchanged value does nothing, which also ends the loop when a listener sets the same value
// back. Saving the workspace is left to the caller.
void LiveProtection::set_auto_start(bool on) {
    if (auto_start_ != on) {
        auto_start_ = on;
        emit auto_start_changed(on);
    }
}

void LiveProtection::append_live_monitor_event(const QString& level, const QString& text) {
    const QTime now = QTime::currentTime();
    const std::string line =
        live_feed_line(now.hour(), now.minute(), now.second(), level.toStdString(), text.toStdString());
    const QString text_line = QString::fromStdString(line);
    // The line feed goes in front, so the stored feed never ends in one; the signal carries the
    // new line alone.
    feed_text_ += QLatin1Char('\n');
    feed_text_ += text_line;
    emit feed_line_added(text_line);
}

// Each event goes to the feed. "danger" also raises a tray message and sets the shell's status,
// "warning" sets the status only, and "info" or "clean" stop at the feed. status_text_ is left
// alone, so an event does not replace the watcher's own state.
void LiveProtection::on_live_monitor_event(const QString& level, const QString& text) {
    append_live_monitor_event(level, text);
    if (level == QLatin1String("danger")) {
        emit shell_.shell_signals().tray_message_requested(QStringLiteral("Tarvenix"), text);
        shell_.set_status(QStringLiteral("Live threat detected"), text);
    } else if (level == QLatin1String("warning")) {
        shell_.set_status(QStringLiteral("Live protection warning"), text);
    }
}

// Keeps two sets of numbers: counts_ for display and live_tallies_, split by severity, for the
// alert. A quarantined issue with malicious=2 adds 1 to detected, to dangerous and to both
// quarantined counts; an informational one that was not quarantined adds only to detected. Both
// sets are up to date before the alert is raised.
void LiveProtection::on_live_monitor_detection(const FileIssue& issue, bool quarantined) {
    if (host_.results != nullptr) {
        host_.results->append_issue(issue);
    }
    const Severity severity = issue_severity(issue);
    live_tallies_.dangerous += severity == Severity::Dangerous ? 1 : 0;
    live_tallies_.suspicious += severity == Severity::Warning ? 1 : 0;
    if (quarantined) {
        ++counts_.quarantined;
        ++live_tallies_.quarantined;
        if (host_.news != nullptr) {
            host_.news->quarantine_changed.publish();
        }
    }
    ++counts_.detected;
    refresh_live_monitor_stats();
    if (host_.alert) {
        host_.alert(live_tallies_);
    }
}

void LiveProtection::update_live_monitor_status(const QString& text, const QString& detail) {
    // The signal goes out only for a new text, but the badge and the shell's status are set on
    // each call: the detail may differ, and an event may have overwritten the shell's status
    // meanwhile.
    if (status_text_ != text) {
        status_text_ = text;
        emit status_changed(text);
    }
    if (host_.badge) {
        host_.badge(QString::fromStdString(live_protection_badge(text.toStdString())));
    }
    shell_.set_status(text, detail);
}

void LiveProtection::update_live_monitor_counts(long long scanned, long long detected,
                                                long long quarantined) {
    // Merged, not assigned: counts_ outlives a worker and is also raised by
    // on_live_monitor_detection, while each start builds a new worker that reports its own
    // figures.
    counts_ = merge_live_counts(counts_, {scanned, detected, quarantined});
    refresh_live_monitor_stats();
}

void LiveProtection::load_settings(const QJsonObject& settings) {
    set_auto_start(settings_truth(settings.value(QStringLiteral("live_monitor_auto_start"))));
    // Absent or a list: the allowed folders of it, else the default ones; any other value leaves them.
    const QJsonValue roots = settings.value(QStringLiteral("live_monitor_roots"));
    // toArray gives an empty list for an absent value, so settings without this member end up with
    // the default folders below.
    if (roots.isUndefined() || roots.isArray()) {
        // Entries past the limit are not read; the file keeps them until the workspace is saved.
        const QJsonArray entries = roots.toArray();
        // Blank entries and entries that are not strings use up the limit too: they are counted
        // here and skipped in the loop. With N + 2 entries and a limit of N, N are read and the
        // log reports 2 left out.
        const qsizetype read = std::min(entries.size(), static_cast<qsizetype>(LIVE_MONITOR_MAX_ROOTS));
        if (entries.size() > read) {
            shell_.log(
                QStringLiteral("[!] The settings file lists %1 watch folders; live protection reads the "
                               "first %2 and left out %3. The file stays as it is until the "
                               "workspace is saved.")
                    .arg(entries.size())
                    .arg(read)
                    .arg(entries.size() - read));
        }
        std::vector<fs::path> saved;
        for (qsizetype i = 0; i < read; ++i) {
            const QString text = entries[i].toString().trimmed();
            if (!text.isEmpty()) {
                saved.push_back(expand_user_path(text));
            }
        }
        const std::vector<fs::path> allowed = sanitize_live_monitor_roots(saved);
        live_monitor_roots_ = allowed.empty() ? default_live_monitor_roots() : allowed;
    }
    refresh_live_monitor_folder_box();
    refresh_live_monitor_stats();
}

// Writes the two members load_settings reads, with the folder list as it stands now, so entries
// left out at loading are not written back.
void LiveProtection::save_settings(QJsonObject& settings) const {
    settings.insert(QStringLiteral("live_monitor_auto_start"), auto_start_);
    QJsonArray roots;
    for (const fs::path& root : live_monitor_roots_) {
        roots.append(path_to_qstring(root));
    }
    settings.insert(QStringLiteral("live_monitor_roots"), roots);
}

void LiveProtection::runtime_services_ready() {
    if (auto_start_) {
        // The zero timer starts protection from the event loop after the caller has returned, as
        // the start may open a prompt. With this as context, the call is dropped if the object is
        // gone by then.
        QTimer::singleShot(
            0, this, [this] { run_guarded(shell_, "Live protection", [this] { start_live_protection(); }); });
    }
}

}  // namespace tarvenix::security
