#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>

#include "app/shell/page.h"
#include "app/shell/settings_text.h"
#include "app/shell/shell.h"
#include "platform/data_protection.h"

class QAction;

namespace tarvenix::app {

// The first free name for keeping a damaged settings file: "{name}.damaged-{stamp}", then "-2", "-3", ...
std::filesystem::path damaged_settings_path(const std::filesystem::path& file, const std::string& stamp);

// The VirusTotal key as the settings file stores it: the UTF-8 text protected for the current user without
// entropy, in Base64 with padding; and back. Reading throws DataProtectionError for a value that cannot be
// decoded or unprotected.
QString protect_vt_key(const QString& key, platform::DataProtection& protection);
QString unprotect_vt_key(const QJsonValue& stored, platform::DataProtection& protection);

// The workspace settings file: builds what the window would save, writes it, reads it back into the
// workspace model and every page, resets the form, and opens the workspace's folders and the file. Its
// commands are published as actions ("save_settings", "load_settings", "reset_workspace_defaults",
// "open_target_folder", "open_workspace_data_folder", "open_report_folder",
// "open_workspace_settings_file"). GUI thread only.
class WorkspaceSettings : public QObject {
    Q_OBJECT

public:
    using PageList = std::function<std::vector<shell::Page*>()>;

    WorkspaceSettings(shell::Shell& shell, PageList pages, platform::DataProtection& protection,
                      std::function<void()> refresh_identity_profile, QObject* parent = nullptr);

    // The record the file holds, from the window's state now: the workspace's keys, then each page's.
    // With `protect_key` and the key box ticked it holds the key protected (which may throw); without, no
    // key in any form.
    QJsonObject settings_payload(bool protect_key = true) const;
    // Writes the file atomically; false (after a critical box) when it could not be written.
    bool save_settings(bool silent = false);
    void load_settings(bool silent = false);
    void reset_workspace_defaults();
    void open_target_folder();
    void open_workspace_data_folder();
    void open_report_folder();
    void open_workspace_settings_file();

    const QList<QAction*>& actions() const { return actions_; }

private:
    void publish_actions();
    void load_key(const QJsonObject& settings, bool silent);
    // A file that still holds the key in plain text is written again without it (protected when kept).
    void rewrite_legacy_key(const shell::SettingsFileRead& read);
    void warn(const QString& text, bool silent);

    shell::Shell& shell_;
    PageList pages_;
    platform::DataProtection& protection_;
    std::function<void()> refresh_identity_profile_;
    QList<QAction*> actions_;
    // A stored key this user cannot read: written back unchanged until a key is typed or the key box is
    // unticked, so no save erases it.
    std::optional<QJsonValue> kept_protected_key_;
    bool loading_ = false;
};

}  // namespace tarvenix::app
