// The Security Center's exports: the security summary and the audit bundle.
#include <system_error>

#include <QFileInfo>

#include "app/shell/constants.h"
#include "app/shell/paths.h"
#include "app/shell/settings_text.h"
#include "engine/csv_writer.h"
#include "platform/file_io.h"
#include "security/security_exports.h"
#include "security/ui/security_center_page.h"

namespace tarvenix::security {

using namespace tarvenix::shell;

namespace {

namespace fs = std::filesystem;

std::string utf8(const QString& text) {
    return text.toStdString();
}

// The saved settings file's text, or none when there is no such file (nor any other regular file at its
// place). A file that cannot be read or parsed gives an empty text, which, like any text that is not a
// settings object, is not copied.
std::optional<std::string> saved_settings_text() {
    const SettingsFileRead read = read_settings_file(SETTINGS_FILE());
    std::error_code error;
    // Two cases count as no saved settings: the reader reports the file missing, or the path is
    // not a regular file, such as a folder. The error_code overload does not throw, so a path that
    // cannot be queried also ends here.
    if (read.state == SettingsFileRead::State::Missing || !fs::is_regular_file(SETTINGS_FILE(), error)) {
        return std::nullopt;
    }
    // The empty string keeps an unreadable file apart from an absent one, and export_audit_bundle
    // logs its notice only for the unreadable one.
    return read.state == SettingsFileRead::State::Loaded ? read.text : std::string();
}

}  // namespace

void SecurityCenterPage::export_security_summary() {
    Workspace& workspace = shell_.workspace();
    // The dialog starts in the report file's folder: a report at C:/work/report.csv proposes
    // C:/work.
    const fs::path report_folder = expand_user_path(workspace.report_file()).parent_path();
    SaveFileRequest request;
    request.title = QStringLiteral("Export Security Summary");
    request.directory = path_to_qstring(report_folder);
    request.proposed_name = QStringLiteral("tarvex_security_summary.txt");
    request.default_suffix = QStringLiteral("txt");
    request.filters = {QStringLiteral("Text files (*.txt)"), QStringLiteral("All files (*.*)")};
    const QString chosen = shell_.prompts().choose_save_file_as(request);
    if (chosen.isEmpty()) {
        return;
    }
    SecuritySummaryInputs inputs;
    inputs.mode = shell_.system().is_admin() ? "Administrator mode" : "Standard mode";
    inputs.target_folder = utf8(workspace.target_folder());
    inputs.report_file = utf8(workspace.report_file());
    inputs.backup_folder = utf8(workspace.backup_folder());
    // Without a results object the issue list stays empty and the summary is still written.
    if (results_ != nullptr) {
        inputs.issues = results_->issue_rows();
    }
    // This is the last count delivered by the quarantine_listed news, not a fresh read of the
    // store.
    inputs.quarantine_items = static_cast<long long>(quarantine_count_);
    const fs::path file = path_from_qstring(chosen);
    try {
        // A failed write throws, so the success line in the log is reached only once the file is
        // in place.
        platform::write_file_atomically(file, security_summary_text(inputs));
    } catch (const std::exception& failure) {
        shell_.prompts().critical(QString::fromStdString(failure.what()));
        return;
    }
    shell_.log(QStringLiteral("[+] Security summary exported to: %1").arg(path_to_qstring(file)));
}

void SecurityCenterPage::export_audit_bundle() {
    const QString chosen = shell_.prompts().choose_folder(QStringLiteral("Select audit bundle folder"),
                                                          path_to_qstring(USER_DATA_DIR()));
    if (chosen.isEmpty()) {
        return;
    }
    // The bundle goes into its own subfolder of the chosen folder. Making the path absolute also
    // means the log and the closing message show the full location.
    const fs::path folder = std::filesystem::absolute(path_from_qstring(chosen)) / AUDIT_BUNDLE_FOLDER;
    const CurrentResults* results = results_;

    // The settings copy never carries the VirusTotal key: the bundle is made to be handed to others.
    std::string settings;
    const std::optional<std::string> saved = saved_settings_text();
    // Three outcomes follow. No saved file gives no copy and no notice, a file whose text is not a
    // settings object gives a notice, and both then fall back to the current settings. A readable
    // file is copied without its key.
    std::optional<std::string> copied = saved ? settings_without_key(*saved) : std::nullopt;
    if (saved && !copied) {
        shell_.log(
            QStringLiteral("[!] The saved workspace settings could not be read; the audit bundle holds the "
                           "current settings instead."));
    }
    if (copied) {
        settings = std::move(*copied);
    } else {
        // The fallback goes through settings_without_key as well, so the key is removed whichever
        // source is used. If that gives nothing, the bundle gets an empty JSON object.
        settings = settings_without_key(settings_file_text(shell_.settings_payload(false))).value_or("{}");
    }

    try {
        // An existing folder is no error here, so a second export to the same place reuses it. The
        // four files are written one after another, and a failure stops the rest but leaves those
        // already written.
        std::filesystem::create_directories(folder);
        const std::string summary = results != nullptr ? results->build_summary_text() : std::string();
        platform::write_file_atomically(folder / AUDIT_SUMMARY_FILE, audit_summary_text(summary));
        platform::write_file_atomically(folder / AUDIT_CONSOLE_FILE, utf8(shell_.console_text()));
        platform::write_file_atomically(
            folder / AUDIT_RESULTS_FILE,
            issues_to_csv(results != nullptr ? results->issue_rows() : std::vector<FileIssue>{}));
        platform::write_file_atomically(folder / AUDIT_SETTINGS_FILE, settings);
    } catch (const std::exception& failure) {
        shell_.prompts().critical(QString::fromStdString(failure.what()));
        return;
    }
    const QString shown = path_to_qstring(folder);
    shell_.log(QStringLiteral("[+] Audit bundle exported to: %1").arg(shown));
    shell_.set_status(
        QStringLiteral("Audit bundle exported"),
        QStringLiteral("Security summary, logs, results, and workspace settings were saved to %1")
            .arg(shown));
    shell_.prompts().information(QStringLiteral("Audit bundle exported successfully.\n\n%1").arg(shown));
}

}  // namespace tarvenix::security
