#pragma once

#include <atomic>
#include <filesystem>
#include <optional>

#include <QObject>
#include <QString>

namespace tarvenix::shell {

// The operator's workspace: the target folder, report file, backup folder and drive the maintenance and
// antivirus tasks work with, and the VirusTotal key. The page that shows a field keeps it in step with
// this model; every other page reads the model and follows its change signals, so no page reaches into
// another page's widgets. Values are the texts as typed (tilde and relative paths unexpanded).
//
// Everything here is for the GUI thread, except `restart_required_task`, which a running task writes.
class Workspace : public QObject {
    Q_OBJECT

public:
    // The start values: the home folder, the report and backup folder in the workspace data folder, no
    // drive (the page that shows the drive list picks one), the key from VT_API_KEY.
    Workspace();

    QString target_folder() const { return target_folder_; }
    QString report_file() const { return report_file_; }
    QString backup_folder() const { return backup_folder_; }
    QString drive() const { return drive_; }
    QString vt_api_key() const { return vt_api_key_; }
    // Whether a saved workspace includes the VirusTotal key.
    bool include_vt_key() const { return include_vt_key_; }

    // Each setter sends its change signal only when the value really changes.
    void set_target_folder(const QString& value);
    void set_report_file(const QString& value);
    void set_backup_folder(const QString& value);
    void set_drive(const QString& value);
    void set_vt_api_key(const QString& value);
    void set_include_vt_key(bool value);

    // "quarantine" under the backup folder (tilde expanded, absolute, links resolved), anew each call;
    // empty while the backup folder is blank, which would otherwise name the current folder.
    std::filesystem::path quarantine_dir() const;

    // The folder and report of the last folder task that started, for the views of its results.
    const std::optional<std::filesystem::path>& last_scan_root() const { return last_scan_root_; }
    const std::optional<std::filesystem::path>& last_report_path() const { return last_report_path_; }
    void note_folder_task(const std::filesystem::path& root, const std::filesystem::path& report);

    // Set while a disk repair waits for the next restart. Written by the running task, read by the views
    // of the window's state and cleared when the operator clears the results.
    std::atomic<bool>& restart_required_task() { return restart_required_task_; }
    bool restart_pending() const { return restart_required_task_.load(); }

signals:
    void target_folder_changed(const QString& value);
    void report_file_changed(const QString& value);
    void backup_folder_changed(const QString& value);
    void drive_changed(const QString& value);
    void vt_api_key_changed(const QString& value);
    void include_vt_key_changed(bool value);

private:
    QString target_folder_;
    QString report_file_;
    QString backup_folder_;
    QString drive_;
    QString vt_api_key_;
    bool include_vt_key_ = false;
    std::optional<std::filesystem::path> last_scan_root_;
    std::optional<std::filesystem::path> last_report_path_;
    std::atomic<bool> restart_required_task_{false};
};

}  // namespace tarvenix::shell
