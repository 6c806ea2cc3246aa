/*
 * Moves the workspace between the form, the pages and one JSON file. Saving gathers the workspace
 * fields and lets each page add its own, then replaces the file; loading runs the other way and
 * afterwards rewrites a file that still holds a plain VirusTotal key. Two members tie the paths
 * together: loading_ tells values coming from the file from the operator's edits, and
 * kept_protected_key_ carries an undecipherable stored key from a load to the next save. A file
 * that does not parse is renamed aside by whichever of load or save meets it first.
 */
#include "app/workspace_settings.h"

#include <ctime>
#include <stdexcept>
#include <system_error>

#include <QAction>
#include <QByteArray>
#include <QDir>
#include <QJsonDocument>
#include <QStringDecoder>
#include <nlohmann/json.hpp>

#include "app/shell/constants.h"
#include "app/shell/guard.h"
#include "app/shell/paths.h"
#include "app/shell/published_action.h"
#include "app/shell/settings_text.h"
#include "app/shell/widgets.h"
#include "engine/file_read.h"
#include "platform/file_io.h"
#include "platform/local_time.h"

namespace tarvenix::app {

using namespace tarvenix::shell;

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

const QString SETTINGS_NAME = QStringLiteral("tarvenix_settings.json");
const QString PROTECTED_KEY = QStringLiteral("vt_api_key_protected");
// Accepted when loading, but taken out of what settings_payload builds and out of the file by
// rewrite_legacy_key.
const QString PLAIN_KEY = QStringLiteral("vt_api_key");
const QString INCLUDE_KEY = QStringLiteral("save_vt_key");

QString file_text() {
    return path_to_qstring(SETTINGS_FILE());
}

// Local time as eight digits, a dash and six digits: 15 characters, well within the buffer.
std::string time_stamp() {
    const std::tm now = platform::local_time(std::time(nullptr));
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &now);
    return stamp;
}

}  // namespace

fs::path damaged_settings_path(const fs::path& file, const std::string& stamp) {
    const fs::path first = fs::path(file).concat(".damaged-" + stamp);
    fs::path candidate = first;
    std::error_code error;
    // symlink_status does not follow links, so a dangling link also counts as a taken name. If the
    // status cannot be read, exists gives false and the loop ends with the current candidate.
    for (int counter = 2; fs::exists(fs::symlink_status(candidate, error)); ++counter) {
        // Built from the first name each time, so the suffixes do not pile up: after "-2" comes
        // "-3", not "-2-3".
        candidate = fs::path(first).concat("-" + std::to_string(counter));
    }
    return candidate;
}

QString protect_vt_key(const QString& key, platform::DataProtection& protection) {
    const QByteArray utf8 = key.toUtf8();
    const std::string sealed = protection.protect(std::string_view(utf8.constData(), utf8.size()), {}, {});
    // The sealed bytes are binary, which a JSON string cannot carry; Base64 is plain ASCII, so the
    // Latin-1 conversion loses nothing.
    return QString::fromLatin1(QByteArray::fromStdString(sealed).toBase64());
}

// Undoes protect_vt_key step by step: JSON string, Base64, unprotect, UTF-8. A failed check throws
// instead of returning a partly decoded key, which lets load_key keep the stored value.
QString unprotect_vt_key(const QJsonValue& stored, platform::DataProtection& protection) {
    if (!stored.isString()) {
        throw platform::DataProtectionError("The saved key is not text.");
    }
    // By default Qt skips characters outside the alphabet and would decode a damaged value to
    // other bytes; the abort option makes it an error. Characters beyond Latin-1 become "?", which
    // is rejected as well.
    const auto decoded =
        QByteArray::fromBase64Encoding(stored.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        throw platform::DataProtectionError("The saved key is not Base64 text.");
    }
    const std::string plain =
        protection.unprotect(std::string_view(decoded.decoded.constData(), decoded.decoded.size()), {});
    // Stateless makes a sequence cut off at the end of the input an error, where a stateful
    // decoder would wait for more bytes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding happens during this conversion to QString, so hasError means something only after
    // it.
    const QString key = utf8(QByteArray::fromStdString(plain));
    if (utf8.hasError()) {
        throw platform::DataProtectionError("The saved key is not UTF-8 text.");
    }
    return key;
}

// The shell and the protection are held by reference and must outlive this object. The page list
// is a function called anew for each operation, so it can give a different set of pages later.
WorkspaceSettings::WorkspaceSettings(Shell& shell, PageList pages, platform::DataProtection& protection,
                                     std::function<void()> refresh_identity_profile, QObject* parent)
    : QObject(parent),
      shell_(shell),
      pages_(std::move(pages)),
      protection_(protection),
      refresh_identity_profile_(std::move(refresh_identity_profile)) {
    publish_actions();
    // A key typed by the operator, or the key box unticked, ends the keeping of an unreadable stored key.
    Workspace& workspace = shell_.workspace();
    // load_settings fills the same fields through the same setters; the loading_ test keeps those
    // changes from counting as the operator's typing.
    connect(&workspace, &Workspace::vt_api_key_changed, this, [this] {
        if (!loading_) {
            kept_protected_key_.reset();
        }
    });
    // Ticking the box leaves the kept key in place; only unticking drops it.
    connect(&workspace, &Workspace::include_vt_key_changed, this, [this](bool include) {
        if (!loading_ && !include) {
            kept_protected_key_.reset();
        }
    });
}

void WorkspaceSettings::publish_actions() {
    // Save and reload pass silent as false here, so their outcome is also shown in a dialog, not
    // just logged.
    const struct {
        const char* name;
        const char* text;
        std::function<void()> run;
    } commands[] = {
        {"save_settings", "Save Workspace", [this] { save_settings(false); }},
        {"load_settings", "Reload Workspace", [this] { load_settings(false); }},
        {"reset_workspace_defaults", "Reset Workspace to Defaults", [this] { reset_workspace_defaults(); }},
        {"open_target_folder", "Open Target Folder", [this] { open_target_folder(); }},
        {"open_workspace_data_folder", "Open Workspace Data Folder",
         [this] { open_workspace_data_folder(); }},
        {"open_report_folder", "Open Report Folder", [this] { open_report_folder(); }},
        {"open_workspace_settings_file", "Open Workspace Settings File",
         [this] { open_workspace_settings_file(); }},
    };
    for (const auto& command : commands) {
        actions_.append(make_published_action(this, command.name, command.text, command.run,
                                              [this](const QString& message) { shell_.log(message); }));
    }
}

// The pages write into the same object after the workspace's own keys, so a page using one of
// those names would replace the value.
QJsonObject WorkspaceSettings::settings_payload(bool protect_key) const {
    const Workspace& workspace = shell_.workspace();
    QJsonObject settings{
        {QStringLiteral("target_folder"), workspace.target_folder().trimmed()},
        {QStringLiteral("report_file"), workspace.report_file().trimmed()},
        {QStringLiteral("backup_folder"), workspace.backup_folder().trimmed()},
        {QStringLiteral("drive"), workspace.drive().trimmed()},
        {INCLUDE_KEY, workspace.include_vt_key()},
    };
    for (const Page* page : pages_()) {
        page->save_settings(settings);
    }
    // Both key entries are removed after the pages have written, so nothing a page put under these
    // names can reach the file or the caller.
    settings.remove(PLAIN_KEY);
    settings.remove(PROTECTED_KEY);
    // The kept value goes first because load_key emptied the field when it could not read the
    // stored key; protecting the field instead would overwrite that key with an empty one.
    if (protect_key && workspace.include_vt_key()) {
        settings.insert(PROTECTED_KEY, kept_protected_key_
                                           ? *kept_protected_key_
                                           : protect_vt_key(workspace.vt_api_key(), protection_));
    }
    return settings;
}

// The steps run in one try block, so a failure to create the folder, move the damaged file,
// protect the key or write ends in the same critical box and false.
bool WorkspaceSettings::save_settings(bool silent) {
    const fs::path file = SETTINGS_FILE();
    try {
        fs::create_directories(file.parent_path());
        // A damaged file is kept aside, never written over: it may be all the operator has.
        if (read_settings_file(file).state == SettingsFileRead::State::Damaged) {
            const fs::path kept = damaged_settings_path(file, time_stamp());
            // This overload throws on failure, which stops the save before the write below could
            // replace the damaged file.
            fs::rename(file, kept);
            shell_.log(
                QStringLiteral("[!] The damaged settings file was kept as %1.").arg(path_to_qstring(kept)));
        }
        // The payload is built before the write starts, so a key that cannot be protected leaves
        // the file at this path untouched.
        platform::write_file_atomically(file, settings_file_text(settings_payload(true)), true);
    } catch (const std::exception& failure) {
        // Shown for a silent save too; silent only suppresses the success dialog.
        shell_.prompts().critical(QStringLiteral("Could not save workspace settings:\n\n") +
                                  QString::fromStdString(failure.what()));
        return false;
    }
    shell_.log(QStringLiteral("[+] Workspace saved to: ") + file_text());
    shell_.set_status(QStringLiteral("Workspace saved"),
                      QStringLiteral("Configuration stored in ") + SETTINGS_NAME);
    if (!silent) {
        shell_.show_workspace_dialog(
            QStringLiteral("Workspace Saved"),
            QStringLiteral("Tarvenix stored your workspace configuration successfully."), file_text());
    }
    return true;
}

// Only a Loaded file gets past the switch; the other states return early and leave the four text
// fields as they are.
void WorkspaceSettings::load_settings(bool silent) {
    Workspace& workspace = shell_.workspace();
    const fs::path file = SETTINGS_FILE();
    // A save cut short by a killed Tarvenix leaves its temporary beside the file.
    for (const fs::path& leftover :
         platform::remove_stale_temporaries(file, platform::process_start_time())) {
        shell_.log(QStringLiteral("[i] Removed the temporary of an interrupted settings save: ") +
                   path_to_qstring(leftover));
    }
    const SettingsFileRead read = read_settings_file(file);
    switch (read.state) {
        case SettingsFileRead::State::Missing:
            workspace.set_include_vt_key(false);
            // Dropped explicitly, since there is no file left whose key would need preserving,
            // whether or not the box changed just above.
            kept_protected_key_.reset();
            refresh_identity_profile_();
            for (Page* page : pages_()) {
                page->settings_missing();
            }
            shell_.set_status(QStringLiteral("Workspace settings"),
                              QStringLiteral("No saved settings file found yet"));
            return;
        // Reading failed, which says nothing about the content, so the file stays where it is.
        case SettingsFileRead::State::Unreadable:
            shell_.prompts().warning(QStringLiteral("Could not load settings: ") + read.error);
            return;
        case SettingsFileRead::State::Damaged: {
            QString text = QStringLiteral("Could not load settings: ") + read.error;
            std::error_code error;
            const fs::path kept = damaged_settings_path(file, time_stamp());
            // Once moved, the file is Missing for the next load and a save starts afresh. A failed
            // rename is not fatal here: the warning just omits the note about the copy, and
            // save_settings tries the move again.
            fs::rename(file, kept, error);
            if (!error) {
                text += QStringLiteral("\n\nThe damaged file was kept as %1.")
                            .arg(path_to_qstring(kept.filename()));
                // The two-argument arg fills both places in one pass, so a "%2" inside the error
                // text is not taken for a placeholder.
                shell_.log(QStringLiteral("[!] Could not load settings: %1 The damaged file was kept as %2.")
                               .arg(read.error, path_to_qstring(kept)));
            }
            shell_.prompts().warning(text);
            return;
        }
        case SettingsFileRead::State::Loaded:
            break;
    }

    const QJsonObject& settings = read.settings;
    // Stays set until the pages have loaded, covering the setters below, load_key and whatever the
    // pages change in the workspace.
    loading_ = true;
    // A key kept from an earlier load must not be saved over what this file holds; load_key sets
    // it again if needed.
    kept_protected_key_.reset();
    const struct {
        const char* key;
        void (Workspace::*set)(const QString&);
    } fields[] = {
        {"target_folder", &Workspace::set_target_folder},
        {"report_file", &Workspace::set_report_file},
        {"backup_folder", &Workspace::set_backup_folder},
        {"drive", &Workspace::set_drive},
    };
    for (const auto& field : fields) {
        // An absent key gives an undefined value, neither string nor null. So a file without
        // "drive" keeps the current drive, "drive": null clears it, and "drive": 5 changes
        // nothing.
        const QJsonValue value = settings.value(QString::fromLatin1(field.key));
        // A text replaces the field and null empties it; a value of another kind leaves it alone.
        if (value.isString() || value.isNull()) {
            (workspace.*field.set)(value.toString());
        }
    }
    const bool include_key = settings_truth(settings.value(INCLUDE_KEY));
    workspace.set_include_vt_key(include_key);
    // Without the tick the key field is not touched, so a key already typed stays in the form.
    if (include_key) {
        load_key(settings, silent);
    }
    // Each page reads its own keys (the drive list is refreshed there, keeping the drive text just set).
    for (Page* page : pages_()) {
        page->load_settings(settings);
    }
    loading_ = false;
    refresh_identity_profile_();
    shell_.log(QStringLiteral("[+] Workspace loaded from: ") + file_text());
    shell_.set_status(QStringLiteral("Workspace loaded"),
                      QStringLiteral("Settings restored from ") + SETTINGS_NAME);
    // Runs last because it compares the key in the rewritten file with the one load_key has put in
    // the field.
    rewrite_legacy_key(read);
    if (!silent) {
        shell_.show_workspace_dialog(
            QStringLiteral("Workspace Ready"),
            QStringLiteral("Tarvenix restored your saved workspace and prepared the operator console."),
            file_text());
    }
}

void WorkspaceSettings::load_key(const QJsonObject& settings, bool silent) {
    Workspace& workspace = shell_.workspace();
    // A protected entry wins over a plain one, and there is no falling back to the plain one when
    // it cannot be read.
    if (settings.contains(PROTECTED_KEY)) {
        try {
            workspace.set_vt_api_key(unprotect_vt_key(settings.value(PROTECTED_KEY), protection_));
        } catch (const std::exception&) {
            workspace.set_vt_api_key(QString());
            // The raw JSON value is kept, not a decoded form, so even an entry that is not text or
            // not Base64 is written back as it was.
            kept_protected_key_ = settings.value(PROTECTED_KEY);
            warn(QStringLiteral(
                     "The saved VirusTotal key cannot be read for this user. It stays in the settings "
                     "file until a new key is typed or the key is no longer included."),
                 silent);
        }
        return;
    }
    const QJsonValue plain = settings.value(PLAIN_KEY);
    // A plain key of another kind, such as a number, or none at all empties the field.
    workspace.set_vt_api_key(plain.isString() ? plain.toString() : QString());
}

// Edits the file's own text instead of saving the form, so entries that no page knows survive.
// With the key box saved as ticked, a plain "abc" becomes a protected entry; unticked, it is just
// removed; with a protected entry already there, that one stays and only the plain one goes.
void WorkspaceSettings::rewrite_legacy_key(const SettingsFileRead& read) {
    if (!read.settings.contains(PLAIN_KEY)) {
        return;
    }
    const QJsonValue plain = read.settings.value(PLAIN_KEY);
    const bool keep_key = settings_truth(read.settings.value(INCLUDE_KEY));
    try {
        // Json is the ordered variant, so the remaining entries keep their order in the file.
        Json file = Json::parse(json_numbers_in_range(read.text));
        file.erase(PLAIN_KEY.toStdString());
        if (keep_key && !read.settings.contains(PROTECTED_KEY) && plain.isString()) {
            // May throw, but the write has not begun, so the file then keeps its plain key and the
            // warning below is accurate.
            file[PROTECTED_KEY.toStdString()] = protect_vt_key(plain.toString(), protection_).toStdString();
        }
        // Indents by two and escapes non-ASCII characters; the replace handler substitutes invalid
        // UTF-8, where the default would throw.
        platform::write_file_atomically(SETTINGS_FILE(),
                                        file.dump(2, ' ', true, Json::error_handler_t::replace), true);
    } catch (const std::exception& failure) {
        // Passed as silent even for a reload by the operator, so this goes to the log without a
        // box.
        warn(QStringLiteral("The saved workspace still holds the VirusTotal key in plain text: %1")
                 .arg(QString::fromStdString(failure.what())),
             true);
        return;
    }
    // What the file holds now decides what is said: protected only when it holds a protected key that
    // gives back the key now in the field.
    const SettingsFileRead written = read_settings_file(SETTINGS_FILE());
    bool protected_now = false;
    if (keep_key && written.state == SettingsFileRead::State::Loaded &&
        !written.settings.contains(PLAIN_KEY)) {
        try {
            // If the protected entry is absent, its undefined value makes unprotect_vt_key throw,
            // which counts as not protected.
            protected_now = unprotect_vt_key(written.settings.value(PROTECTED_KEY), protection_) ==
                            shell_.workspace().vt_api_key();
        } catch (const std::exception&) {
            protected_now = false;
        }
    }
    if (protected_now) {
        shell_.log(QStringLiteral("[i] The saved VirusTotal key is now stored protected for this user."));
    } else if (keep_key && !plain.isString()) {
        shell_.log(QStringLiteral(
            "[!] The saved VirusTotal key was not text and was removed from the saved workspace."));
    } else {
        shell_.log(QStringLiteral("[i] The plain VirusTotal key was removed from the saved workspace."));
    }
}

void WorkspaceSettings::warn(const QString& text, bool silent) {
    if (silent) {
        shell_.log(QStringLiteral("[!] ") + text);
    } else {
        shell_.prompts().warning(text);
    }
}

// Changes the form only; the settings file keeps its old values until the next save. The text of
// the VirusTotal key is not reset either.
void WorkspaceSettings::reset_workspace_defaults() {
    if (!shell_.prompts().ask_yes_no(QStringLiteral(
            "Reset the workspace fields to the default Tarvenix values?\n\nThis will update the "
            "current form fields but will not delete any files."))) {
        return;
    }
    Workspace& workspace = shell_.workspace();
    workspace.set_target_folder(QDir::toNativeSeparators(home_path()));
    workspace.set_report_file(path_to_qstring(USER_DATA_DIR() / "tarvex_report.txt"));
    workspace.set_backup_folder(path_to_qstring(USER_DATA_DIR() / "tarvex_backups"));
    // The pages put their parts of the form back (the drive list, the antivirus target).
    for (Page* page : pages_()) {
        page->reset_settings();
    }
    // loading_ is not set here, so unticking a ticked box also drops a kept unreadable key, and
    // the next save leaves it out.
    workspace.set_include_vt_key(false);
    shell_.set_status(QStringLiteral("Workspace reset"),
                      QStringLiteral("Default workspace values were restored in the form"));
    shell_.log(QStringLiteral("[i] Workspace fields reset to default values."));
}

void WorkspaceSettings::open_target_folder() {
    const QString target = expand_tilde(shell_.workspace().target_folder());
    std::error_code error;
    // The error_code overload does not throw: a path whose status cannot be read counts as not
    // existing and gets the same message.
    if (target.trimmed().isEmpty() || !fs::exists(path_from_qstring(target), error)) {
        shell_.prompts().information(QStringLiteral("The configured target folder does not exist yet."));
        return;
    }
    open_path(path_from_qstring(target));
    shell_.set_status(QStringLiteral("Target folder opened"),
                      QStringLiteral("Workspace folder opened: ") + target);
}

void WorkspaceSettings::open_workspace_data_folder() {
    try {
        ensure_user_data_dir();
    } catch (const std::runtime_error& failure) {
        shell_.prompts().critical(QString::fromStdString(failure.what()));
        return;
    }
    open_path(USER_DATA_DIR());
    shell_.set_status(QStringLiteral("Workspace data folder opened"),
                      QStringLiteral("Application data is stored in ") + path_to_qstring(USER_DATA_DIR()));
}

void WorkspaceSettings::open_report_folder() {
    // The setting names a file, so its parent is opened: a report at "out/report.txt" leads to
    // "out".
    const fs::path folder = expand_user_path(shell_.workspace().report_file()).parent_path();
    std::error_code error;
    // An existing folder is not an error, so this creates the folder on first use and does nothing
    // later.
    fs::create_directories(folder, error);
    if (error) {
        shell_.prompts().critical(QStringLiteral("Could not create the report folder:\n\n%1")
                                      .arg(QString::fromStdString(error.message())));
        return;
    }
    open_path(folder);
    shell_.set_status(QStringLiteral("Report folder opened"),
                      QStringLiteral("Report output folder opened: ") + path_to_qstring(folder));
}

void WorkspaceSettings::open_workspace_settings_file() {
    std::error_code error;
    // With no file yet, one is saved from the current form first. That save is not silent, so the
    // operator sees its dialog or its critical box, and a failure needs no further message here.
    if (!fs::exists(SETTINGS_FILE(), error) && !save_settings(false)) {
        return;
    }
    // Looks again, because the file may have come from the save just above; nothing is opened
    // unless it is really on disk.
    if (!fs::exists(SETTINGS_FILE(), error)) {
        return;
    }
    open_path(SETTINGS_FILE());
    shell_.set_status(QStringLiteral("Workspace settings file opened"),
                      QStringLiteral("Configuration file opened: ") + SETTINGS_NAME);
}

}  // namespace tarvenix::app
