#pragma once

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
// Everything here is for the GUI thread.
class Workspace : public QObject {
    Q_OBJECT

public:
    // The start values: the home folder, the report and backup folder in the workspace data folder, no
    // drive (the page that shows the drive list picks one), and the key given (the window gives the
    // value of the VirusTotal key's environment variable).
    explicit Workspace(const QString& vt_api_key = QString());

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
};

}  // namespace tarvenix::shell
