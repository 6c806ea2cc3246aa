/*
 * Runs the security tab's commands and keeps its detections, quarantine count and scan target in
 * step with the window's news. The constructor publishes the actions, builds live protection and
 * then subscribes, while the view waits for the first widget() call. A full scan goes to the shell
 * as a worker task with copied inputs. A command on one file first resolves the selection to the
 * original or its quarantined copy, then hands a job to run_short, which works off the GUI thread
 * and reports back through a callback. One such short job runs at a time for this page.
 */
#include "security/ui/security_center_page.h"

#include <any>
#include <system_error>

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QGuiApplication>
#include <QUrl>

#include "app/shell/constants.h"
#include "app/shell/guard.h"
#include "app/shell/paths.h"
#include "app/shell/published_action.h"
#include "platform/data_protection.h"
#include "platform/path_compare.h"
#include "platform/stop_request.h"
#include "platform/utf8_path.h"
#include "security/detection.h"
#include "security/quarantine_digest.h"
#include "security/sha256.h"
#include "security/ui/live_protection.h"
#include "security/ui/security_center_view.h"

namespace tarvenix::security {

using namespace tarvenix::shell;

namespace {

namespace fs = std::filesystem;

constexpr const char* NO_TARGET = "Select a file or folder in the Antivirus tab first.";
constexpr const char* NO_KEY = "Add a VirusTotal API key in the dedicated field or in VT_API_KEY.";
// These two markers go into SecurityFile::source. They decide whether a file may be uploaded and
// where its digest comes from, so they are compared as well as set.
constexpr const char* SOURCE_ORIGINAL = "original";
constexpr const char* SOURCE_QUARANTINE = "quarantine";

// The position in this list is the index that show_sub_page stores and emits, so
// "security/overview" is 1. Reordering the list changes which sub-tab a listener opens.
const QStringList SUB_PAGES = {QStringLiteral("security/scan"), QStringLiteral("security/overview"),
                               QStringLiteral("security/threats")};

QString text_of(const std::string& text) {
    return QString::fromStdString(text);
}

// The error_code overload makes a path that cannot be queried count as absent instead of throwing.
// A folder gives false too.
bool is_existing_file(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

}  // namespace

SecurityCenterPage::SecurityCenterPage(Shell& shell, SecurityCenterNews news, VtService virus_total,
                                       CurrentResults* results, QObject* parent)
    : QObject(parent),
      shell_(shell),
      news_(news),
      results_(results),
      client_(std::move(virus_total)),
      run_dialog_([this](QDialog& dialog) {
          // The result code is read from the dialog itself after it has run. The lambda uses
          // shell_ only when called, by which time the page is constructed.
          shell_.prompts().run_dialog(dialog);
          return dialog.result();
      }) {
    setObjectName(QStringLiteral("securityCenterPage"));
    // This comes before build_live_protection, which walks published_actions_ and appends its own
    // start and stop commands to the same list.
    publish_actions();
    // Live protection is real from the start (its settings keys, watch folders, badge and actions); the
    // sub-tabs wait for the tab's first show.
    build_live_protection();
    // The news handlers dereference live_, so they are connected only after live protection has
    // been built.
    connect_news();
    follow_short_tasks();
}

QWidget* SecurityCenterPage::widget() {
    if (!view_) {
        view_ = new SecurityCenterView(*this);
    }
    return view_;
}

QStringList SecurityCenterPage::sub_page_ids() const {
    return SUB_PAGES;
}

void SecurityCenterPage::show_sub_page(const QString& sub_page_id) {
    const auto index = SUB_PAGES.indexOf(sub_page_id);
    // An unknown id gives -1 and is ignored, leaving the current sub-tab as it was.
    if (index >= 0) {
        // The index is stored as well as emitted, because a menu command can ask for a sub-tab
        // before widget() has built the view, when no view is there to receive the signal.
        sub_page_index_ = static_cast<int>(index);
        emit sub_page_requested(sub_page_index_);
    }
}

void SecurityCenterPage::settings_missing() {
    live_->refresh_live_monitor_folder_box();
    live_->refresh_live_monitor_stats();
}

void SecurityCenterPage::reset_settings() {
    // The form's antivirus target; live protection's folders and auto start stay as they are.
    vt_selected_target_.reset();
    emit target_changed();
}

// Each row ties an action's object name and menu text to a method of this page. follow_short_tasks
// finds three of these actions by object name, so a renamed row must be renamed there too.
void SecurityCenterPage::publish_actions() {
    const struct {
        const char* name;
        const char* text;
        void (SecurityCenterPage::*operation)();
    } commands[] = {
        {"open_antivirus_setup", "Open Antivirus Scan Center", &SecurityCenterPage::open_antivirus_setup},
        {"open_security_center", "Open Security Center", &SecurityCenterPage::open_security_center},
        {"open_security_threats", "Open Threat Response", &SecurityCenterPage::open_security_threats},
        {"run_antivirus_scan", "Run Antivirus Scan", &SecurityCenterPage::start_antivirus_scan},
        {"virustotal_selected", "VirusTotal Selected", &SecurityCenterPage::virus_total_selected},
        {"calculate_selected_sha256", "Calculate Selected SHA256", &SecurityCenterPage::show_selected_hash},
        {"copy_selected_sha256", "Copy Selected SHA256", &SecurityCenterPage::copy_selected_hash},
        {"open_virustotal_report", "Open VirusTotal Report",
         &SecurityCenterPage::open_selected_detection_report},
        {"quarantine_selected_threat", "Quarantine Selected Threat",
         &SecurityCenterPage::quarantine_selected_detection},
        {"delete_selected_threat", "Delete Selected Threat", &SecurityCenterPage::delete_selected_detection},
        {"export_security_summary", "Export Security Summary", &SecurityCenterPage::export_security_summary},
        {"export_audit_bundle", "Export Audit Bundle", &SecurityCenterPage::export_audit_bundle},
    };
    for (const auto& command : commands) {
        // The method pointer is copied for the lambda to capture by value. The commands array is
        // local and is gone by the time an action is triggered.
        const auto operation = command.operation;
        published_actions_.append(make_published_action(
            this, command.name, command.text, [this, operation] { (this->*operation)(); },
            [this](const QString& message) { shell_.log(message); }));
    }
}

void SecurityCenterPage::connect_news() {
    ShellSignals& news = shell_.shell_signals();
    connect(&news, &ShellSignals::results_changed, this,
            [this] { run_guarded(shell_, "Detected Threats", [this] { refresh_detections_table(); }); });
    // The subscriptions are kept in followed_. The count is stored before the guarded table
    // refresh, so it is current even when that refresh fails.
    followed_.quarantine_listed = news_.security.quarantine_listed.subscribe([this](std::size_t count) {
        quarantine_count_ = count;
        run_guarded(shell_, "Detected Threats", [this] { refresh_detections_table(); });
    });
    connect(&news, &ShellSignals::security_refresh_requested, this, [this] {
        run_guarded(shell_, "Refresh Security Data", [this] {
            refresh_detections_table();
            live_->refresh_live_monitor_folder_box();
            live_->refresh_live_monitor_stats();
        });
    });
    followed_.threat_alert = news_.security.threat_alert_requested.subscribe(
        [this] { run_guarded(shell_, "Threat alert", [this] { show_antivirus_alert(); }); });
    // A scan that is stopped or fails delivers no results, yet may have quarantined files already.
    connect(&shell_.shell_signals(), &ShellSignals::task_finished, this,
            [this](bool success, bool cancelled) {
                // The signal belongs to the shell and reports other tasks as well, so the flag
                // picks out the end of this page's scan. Success with no cancellation publishes
                // nothing here; a cancelled scan publishes quarantine_changed, so that the list is
                // read again.
                if (scan_running_) {
                    scan_running_ = false;
                    if (!success || cancelled) {
                        news_.security.quarantine_changed.publish();
                    }
                }
            });
}

// The scan flag is left alone here. It is cleared when task_finished arrives, and that handler
// also announces files quarantined before the stop.
void SecurityCenterPage::stop_antivirus_scan() {
    shell_.request_stop();
}

void SecurityCenterPage::open_antivirus_setup() {
    shell_.show_page(QStringLiteral("security/scan"));
    shell_.set_status(QStringLiteral("Antivirus center ready"),
                      QStringLiteral("Select a file or folder in the Antivirus tab"));
}

void SecurityCenterPage::open_security_center() {
    shell_.show_page(QStringLiteral("security/overview"));
    shell_.set_status(QStringLiteral("Security center ready"),
                      QStringLiteral("Review the enterprise security overview and threat posture"));
}

void SecurityCenterPage::open_security_threats() {
    shell_.show_page(QStringLiteral("security/threats"));
    shell_.set_status(QStringLiteral("Threat response center"),
                      QStringLiteral("Review detections, VirusTotal verdicts, and response actions"));
}

void SecurityCenterPage::select_target(const QString& chosen) {
    // A cancelled picker returns an empty string, and the earlier target is then kept.
    if (chosen.isEmpty()) {
        return;
    }
    vt_selected_target_ = resolved_path(path_from_qstring(chosen));
    const QString shown = path_to_qstring(*vt_selected_target_);
    // Emitted after the new target is stored, so a listener that reads it back gets the new value.
    emit target_changed();
    shell_.log(QStringLiteral("[i] Antivirus target selected: %1").arg(shown));
}

void SecurityCenterPage::pick_vt_file() {
    select_target(shell_.prompts().choose_open_file(QStringLiteral("Select file for VirusTotal scan"),
                                                    shell_.workspace().target_folder(),
                                                    QStringLiteral("All files (*.*)")));
}

void SecurityCenterPage::pick_vt_folder() {
    select_target(shell_.prompts().choose_folder(QStringLiteral("Select folder for VirusTotal scan"),
                                                 shell_.workspace().target_folder()));
}

// Reads the workspace afresh on each call, so a scan, live protection and the upload check all
// work with the folders set at that moment.
AntivirusScanInputs SecurityCenterPage::antivirus_scan_inputs() const {
    Workspace& workspace = shell_.workspace();
    AntivirusScanInputs inputs;
    inputs.api_key = vt_api_key(workspace.vt_api_key().toStdString());
    inputs.key_source = vt_api_key_source(workspace.vt_api_key().toStdString());
    inputs.target = vt_selected_target_;
    inputs.quarantine_dir = workspace.quarantine_dir();
    // A backup folder of only spaces counts as not set: "  " trims to nothing and gives an empty
    // path instead of going through expand_user_path.
    const QString backup = workspace.backup_folder().trimmed();
    inputs.own_folders =
        OwnFolders({USER_DATA_DIR(), backup.isEmpty() ? fs::path() : expand_user_path(backup),
                    inputs.quarantine_dir, platform::protection_key_folder()});
    return inputs;
}

void SecurityCenterPage::start_antivirus_scan() {
    if (!vt_selected_target_) {
        shell_.prompts().information(QString::fromLatin1(NO_TARGET));
        open_antivirus_setup();
        return;
    }
    // The inputs and the client are copied here, before the worker starts, so the task needs
    // neither the workspace nor the page while it runs.
    const AntivirusScanInputs inputs = antivirus_scan_inputs();
    const VtClient client = client_;
    TaskOptions options;
    options.progress = TaskProgress::Percentage;
    // The findings the task publishes go from the window, which runs the task, to the Results page.
    const QString name = text_of(antivirus_task_name(*vt_selected_target_));
    scan_running_ = shell_.start_worker(
        name, [inputs, client](TaskContext& task) { run_antivirus_scan(inputs, client, task); },
        std::move(options));
}

// A row selected among the detected threats wins over one on the Results page. With both selected,
// the security commands act on the detection.
std::optional<FileIssue> SecurityCenterPage::active_security_issue() const {
    if (auto detection = get_selected_detection()) {
        return detection;
    }
    if (results_ != nullptr) {
        return results_->get_selected_issue();
    }
    return std::nullopt;
}

std::optional<QuarantineEntry> SecurityCenterPage::find_quarantine_entry_by_original_path(
    const fs::path& path) const {
    // With no quarantine folder set there is nothing to search, so the store is not loaded at all.
    const fs::path folder = shell_.workspace().quarantine_dir();
    if (folder.empty()) {
        return std::nullopt;
    }
    // The store is read again on each call. If several entries share the original path, the first
    // in load order is returned.
    for (const QuarantineEntry& entry : load_quarantine_entries(folder)) {
        if (platform::same_path(entry.original_path, path)) {
            return entry;
        }
    }
    return std::nullopt;
}

// Shows its own message whenever it returns nothing, so callers simply stop. A file still at its
// original path is preferred even if a quarantined copy exists too.
std::optional<SecurityFile> SecurityCenterPage::resolve_selected_file_for_security() {
    const std::optional<FileIssue> issue = active_security_issue();
    if (!issue) {
        shell_.prompts().information(QStringLiteral("Select a result or a detected threat first."));
        return std::nullopt;
    }
    if (is_existing_file(issue->path)) {
        return SecurityFile{issue->path, QString::fromLatin1(SOURCE_ORIGINAL), *issue, std::nullopt};
    }
    if (auto entry = find_quarantine_entry_by_original_path(issue->path);
        entry && is_existing_file(entry->quarantined_path)) {
        // The path now points to the stored copy, while the issue keeps the original path. Callers
        // take the displayed name from the issue, so a quarantined setup.exe is still shown as
        // setup.exe.
        return SecurityFile{entry->quarantined_path, QString::fromLatin1(SOURCE_QUARANTINE), *issue, entry};
    }
    shell_.prompts().warning(
        QStringLiteral("The selected file is no longer available on disk or in quarantine."));
    return std::nullopt;
}

std::optional<SecurityFile> SecurityCenterPage::selected_existing_file() {
    std::optional<SecurityFile> file = resolve_selected_file_for_security();
    if (file && file->source == QLatin1String(SOURCE_QUARANTINE)) {
        shell_.log(QStringLiteral("[i] Using quarantined copy for security action: %1")
                       .arg(path_to_qstring(file->path)));
    }
    return file;
}

namespace {

// The digest a security action works on: the original's, also for a quarantined copy (never the stored
// payload's). Runs off the GUI thread: it may read a large file.
std::string digest_of(const SecurityFile& file, const std::function<bool()>& cancelled) {
    if (file.source == QLatin1String(SOURCE_ORIGINAL)) {
        return sha256_file(file.path, cancelled);
    }
    // A digest recorded with the issue saves looking it up through the quarantine entry. The entry
    // can be dereferenced because resolve_selected_file_for_security fills it in for each file
    // marked as quarantined.
    std::string digest = issue_sha256(file.issue);
    return digest.empty() ? quarantined_original_digest(*file.entry) : digest;
}

// Gives the hashing and the VirusTotal client a function they can call repeatedly during the work,
// so a stop takes effect midway and not only at the end.
std::function<bool()> job_stop_request() {
    return [] { return platform::stop_requested(); };
}

}  // namespace

void SecurityCenterPage::run_short(const QString& name, ShortTasks::Job job,
                                   std::function<void(const ShortTaskResult&)> done) {
    // The page may be gone when the job ends. The guarded pointer then drops the result, which is
    // why the callbacks passed in may capture the page directly.
    QPointer<SecurityCenterPage> self(this);
    // The page's id is the owner name, and short_task_running and follow_short_tasks match on the
    // same id.
    shell_.short_tasks().run(id(), name, std::move(job),
                             [self, done = std::move(done)](const ShortTaskResult& result) {
                                 if (self) {
                                     run_guarded(self->shell_, "Security Center", [&] { done(result); });
                                 }
                             });
}

void SecurityCenterPage::follow_short_tasks() {
    connect(&shell_.short_tasks(), &ShortTasks::busy_changed, this, [this](const QString& owner, bool busy) {
        // Short tasks of other owners raise this signal too and must not disable this page's
        // actions.
        if (owner != id()) {
            return;
        }
        // While a check or a digest runs, nothing here starts another.
        for (QAction* action : published_actions_) {
            const QString name = action->objectName();
            if (name == QLatin1String("virustotal_selected") ||
                name == QLatin1String("calculate_selected_sha256") ||
                name == QLatin1String("copy_selected_sha256")) {
                action->setEnabled(!busy);
            }
        }
    });
}

bool SecurityCenterPage::short_task_running() const {
    return shell_.short_tasks().busy(id());
}

void SecurityCenterPage::virus_total_selected() {
    // Disabling the menu actions does not stop a direct call to this method, so the busy state is
    // checked here as well.
    if (short_task_running()) {
        return;
    }
    const std::optional<SecurityFile> file = selected_existing_file();
    if (!file) {
        return;
    }
    const std::string key = vt_api_key(shell_.workspace().vt_api_key().toStdString());
    // Checked before the job is started, so a missing key costs no background work.
    if (key.empty()) {
        shell_.prompts().warning(QString::fromLatin1(NO_KEY));
        return;
    }
    // A quarantined copy, or a file in Tarvenix's own folders, is looked up by the original's digest and
    // never uploaded.
    const bool may_upload = file->source == QLatin1String(SOURCE_ORIGINAL) &&
                            !antivirus_scan_inputs().own_folders.holds(file->path);
    const QString name = path_to_qstring(file->issue.path.filename());
    run_short(
        QStringLiteral("VirusTotal Selected"),
        [client = client_, key, file = *file, may_upload]() -> std::any {
            VtCallHooks hooks;
            // A wait would keep the page's single short task busy and its three actions disabled.
            hooks.may_wait = false;  // a short operation never sleeps on the quota
            hooks.cancelled = job_stop_request();
            if (may_upload) {
                return client.scan_summary(file.path, key, hooks);
            }
            // Only the digest and the original's file name are passed on here, not the path of the
            // stored copy.
            return client.lookup_digest(digest_of(file, hooks.cancelled),
                                        platform::path_to_utf8(file.issue.path.filename()), key, hooks);
        },
        [this, name](const ShortTaskResult& result) {
            // Tested before ok(), so a stop the user asked for ends with a status text and no
            // error box.
            if (result.stopped) {
                shell_.set_status(QStringLiteral("VirusTotal check stopped"),
                                  QStringLiteral("No report was opened for %1").arg(name));
                return;
            }
            if (!result.ok()) {
                shell_.set_status(QStringLiteral("VirusTotal check failed"),
                                  QStringLiteral("%1 could not be checked").arg(name));
                shell_.prompts().critical(result.error);
                return;
            }
            // The cast must name the type the job returned, which is the same for the upload and
            // the lookup branch. Another type would throw std::bad_any_cast.
            const auto& summary = std::any_cast<const VtScanSummary&>(result.value);
            shell_.log(text_of(summary.text));
            QDesktopServices::openUrl(QUrl(text_of(summary.url)));
            shell_.set_status(QStringLiteral("VirusTotal check completed"),
                              QStringLiteral("The report of %1 was opened in the browser").arg(name));
        });
}

// Shared by the show and copy commands. It resolves the selection, calculates the digest as a
// short task and calls use only if that succeeded; a stop or a failure is reported here.
void SecurityCenterPage::with_selected_digest(const QString& task_name,
                                              std::function<void(const SecurityFile&, const QString&)> use) {
    if (short_task_running()) {
        return;
    }
    const std::optional<SecurityFile> file = selected_existing_file();
    if (!file) {
        return;
    }
    const QString name = path_to_qstring(file->issue.path.filename());
    // Both lambdas hold their own copy of the file, so changing the selection during a long
    // calculation does not change which file the digest is reported for.
    run_short(
        task_name, [file = *file]() -> std::any { return digest_of(file, job_stop_request()); },
        [this, file = *file, name, use = std::move(use)](const ShortTaskResult& result) {
            if (result.stopped) {
                shell_.set_status(QStringLiteral("SHA256 stopped"),
                                  QStringLiteral("The digest of %1 was not calculated").arg(name));
                return;
            }
            if (!result.ok()) {
                shell_.set_status(QStringLiteral("SHA256 failed"),
                                  QStringLiteral("%1 could not be read").arg(name));
                shell_.prompts().critical(result.error);
                return;
            }
            use(file, text_of(std::any_cast<const std::string&>(result.value)));
        });
}

void SecurityCenterPage::show_selected_hash() {
    with_selected_digest(
        QStringLiteral("Calculate Selected SHA256"), [this](const SecurityFile& file, const QString& digest) {
            const QString name = path_to_qstring(file.issue.path.filename());
            // The digest is logged before the message box opens, so it remains in the console
            // after the box is closed.
            shell_.log(QStringLiteral("[i] SHA256 for %1: %2").arg(name, digest));
            shell_.set_status(QStringLiteral("SHA256 calculated"),
                              QStringLiteral("The SHA256 of %1 is in the console").arg(name));
            shell_.prompts().information(QStringLiteral("SHA256\n\nFile: %1\n\n%2").arg(name, digest));
        });
}

void SecurityCenterPage::copy_selected_hash() {
    with_selected_digest(QStringLiteral("Copy Selected SHA256"), [this](const SecurityFile& file,
                                                                        const QString& digest) {
        QGuiApplication::clipboard()->setText(digest);
        // For a quarantined copy this logs the path of the stored file, while the status text
        // below names the original. The copied digest is the original's in both cases.
        shell_.log(QStringLiteral("[+] SHA256 copied to clipboard for: %1").arg(path_to_qstring(file.path)));
        shell_.set_status(QStringLiteral("SHA256 copied"),
                          QStringLiteral("The SHA256 of %1 is on the clipboard")
                              .arg(path_to_qstring(file.issue.path.filename())));
    });
}

}  // namespace tarvenix::security
