/*
 * Handles the GUI side of listing, disabling and restoring startup entries: it checks the
 * operator's choice, asks for confirmation, passes the slow work to a job and turns the result
 * into prompts, console text and status. Jobs get copies of what they need, and only their end
 * callbacks use the page. The loaded list is the shared state: row numbers index it, and a load or
 * a successful change replaces it as a whole. A restore uses two jobs in a row, one to see whether
 * the value's name is taken and one to write.
 */
#include "systools/ui/startup_manager_page.h"

#include <system_error>

#include <QDialog>
#include <QTableWidget>

#include "app/shell/constants.h"
#include "app/shell/paths.h"
#include "platform/ascii_text.h"
#include "platform/file_io.h"
#include "systools/clixml.h"
#include "systools/ui/page_jobs.h"
#include "systools/ui/page_widgets.h"
#include "systools/ui/startup_jobs.h"
#include "systools/ui/startup_manager_view.h"
#include "systools/ui/startup_restore_dialog.h"

namespace tarvenix::systools {

using namespace tarvenix::shell;

namespace {

const QString START_TEXT = QStringLiteral(
    "Startup Manager ready.\n"
    "\n"
    "Use 'Load Startup Items' to inspect startup entries.\n"
    "Registry-based Run entries can be disabled directly from this panel.");

// These two open several of the warnings below; with_reason puts the cause under them after a
// blank line.
const QString NOT_DISABLED = QStringLiteral("The startup item could not be disabled.");
const QString NOT_RESTORED = QStringLiteral("The startup entry could not be restored.");

QString with_reason(const QString& message, const QString& reason) {
    return message + QStringLiteral("\n\n") + reason;
}

// The login name the XDG entries of the user's own folder belong to.
QString login_name(const std::filesystem::path& home) {
    // USER is preferred to LOGNAME, and an empty variable counts as unset. With neither set, a
    // home of /home/op gives "op".
    for (const char* variable : {"USER", "LOGNAME"}) {
        const QString name = qEnvironmentVariable(variable);
        if (!name.isEmpty()) {
            return name;
        }
    }
    return path_to_qstring(home.filename());
}

}  // namespace

// The two counts are independent: an entry can add to both, to one or to neither, so they need not
// sum to the size of the list. One registry entry in user scope among three items can give 1 and
// 1.
StartupCounts startup_counts(const std::vector<StartupItem>& items) {
    StartupCounts counts;
    for (const StartupItem& item : items) {
        counts.registry += is_registry_item(item);
        counts.user_scope += is_user_scope_item(item);
    }
    return counts;
}

// The source is settled once, here, and later decides both how entries are listed and which folder
// is opened. The runner's busy state for this page's id is passed on as the page's own signal.
StartupManagerPage::StartupManagerPage(Shell& shell, QObject* parent)
    : QObject(parent), shell_(shell), source_(native_startup_source()), console_text_(START_TEXT) {
    setObjectName(QStringLiteral("startupManager"));
    follow_busy(shell_, this, id(), [this](bool busy) { emit busy_changed(busy); });
}

StartupManagerPage::~StartupManagerPage() {
    // A view the window never took into a tab has no parent to end it.
    if (view_ && view_->parent() == nullptr) {
        delete view_.data();
    }
}

// The runner is asked each time rather than a flag kept here, so there is no second state that
// could disagree with it.
bool StartupManagerPage::busy() const {
    return shell_.short_tasks().busy(id());
}

// The view is created without a parent being passed, and the same one is returned while view_
// holds it. Whoever places it in a tab gives it a parent; the destructor deals with the other
// case.
QWidget* StartupManagerPage::widget() {
    if (!view_) {
        view_ = new StartupManagerView(*this);
    }
    return view_;
}

// The text is stored before the signal goes out, so a listener that reads it back from the page
// gets the new one. Storing it also keeps it for a view that is built later.
void StartupManagerPage::show_text(const QString& text) {
    console_text_ = text;
    emit console_changed();
}

// Removal, choice and write-back all take the path from here, so a copy saved by one is found by
// the others.
std::filesystem::path StartupManagerPage::removed_entries_file() const {
    return USER_DATA_DIR() / STARTUP_REMOVED_FILE;
}

// Gathers on the calling thread what a listing needs, so that the job itself does not have to
// reach into the shell or the page. For a source other than the XDG folders, home and user stay
// empty.
StartupLister StartupManagerPage::lister() const {
    StartupLister lister;
    lister.source = source_;
    if (source_ == StartupSource::xdg_autostart) {
        lister.home = shell_.system().home_folder();
        lister.user = login_name(lister.home).toStdString();
    }
    return lister;
}

// In the capture, `lister()` calls this page's method and stores its result; in the lambda's body
// the same words run the stored object, which does the listing. The first call therefore happens
// here and the second inside the job.
void StartupManagerPage::refresh_startup_items() {
    run_page_job(
        shell_, id(), QStringLiteral("Load Startup Items"), [lister = lister()] { return lister(); },
        [this](const std::vector<StartupItem>& items) { show_startup_items(items); },
        {[this](const QString& error) { show_load_failure(error); },
         [this] { show_stopped(QStringLiteral("The startup listing was stopped before it finished")); }});
}

// The list, `loaded_` and the console text are left as they were, so an earlier successful load
// stays on view.
void StartupManagerPage::show_load_failure(const QString& error) {
    shell_.prompts().warning(with_reason(QStringLiteral("Startup items could not be loaded."), error));
}

// A stop is reported on the status line alone, without a dialog.
void StartupManagerPage::show_stopped(const QString& detail) {
    shell_.set_status(QStringLiteral("Startup operation stopped"), detail);
}

void StartupManagerPage::show_listing(const StartupListing& listing) {
    if (listing.items) {
        show_startup_items(*listing.items);
    } else {
        show_load_failure(listing.error);
    }
}

// The list and `loaded_` are set before the signal, because its receivers may read both from the
// page. This is also the end of a successful disable or restore, so the console summary and the
// status are rewritten then too.
void StartupManagerPage::show_startup_items(std::vector<StartupItem> items) {
    startup_items_ = std::move(items);
    loaded_ = true;
    emit startup_items_changed();
    // Counted from the member: `items` has been moved from and can no longer be relied on.
    const StartupCounts counts = startup_counts(startup_items_);
    const auto count = static_cast<qsizetype>(startup_items_.size());
    const int registry = counts.registry;
    const int user_scope = counts.user_scope;
    show_text(QStringLiteral("Loaded startup items: %1\nRegistry-backed Run entries: %2\nUser-scope "
                             "entries: %3\n\nOnly registry-based Run items can be disabled directly "
                             "from this panel.")
                  .arg(count)
                  .arg(registry)
                  .arg(user_scope));
    shell_.set_status(QStringLiteral("Startup items loaded"),
                      QStringLiteral("Manual startup inventory completed successfully"));
}

// Gives a copy, so the caller's item stays the same if the list is replaced later. With four
// entries, rows 0 to 3 are valid; -1, a table's answer when no row is current, gives nothing.
std::optional<StartupItem> StartupManagerPage::startup_item_at(int row) const {
    if (row < 0 || row >= static_cast<int>(startup_items_.size())) {
        return std::nullopt;
    }
    return startup_items_[static_cast<std::size_t>(row)];
}

// Goes from the cheap checks to the question and only then to the job: a row must be chosen, name
// and location must be present, and the location must parse as a registry key. Each failed check
// ends with a prompt and changes nothing.
void StartupManagerPage::disable_selected_startup_item(int row) {
    const auto selected = startup_item_at(row);
    if (!selected) {
        shell_.prompts().information(QStringLiteral("Select a startup item first."));
        return;
    }
    // The value keeps its name exactly as listed: a registry value may be named " x " beside another named
    // "x", and only the listed one may go. White space alone is no name.
    StartupItem item = *selected;
    // Only the location is trimmed, since it is parsed and must not fail over stray spaces. The
    // name test below works on a trimmed result and leaves item.name alone: " x " passes and stays
    // " x ", while a name of spaces is turned away.
    item.location = platform::trimmed(item.location);
    if (platform::trimmed(item.name).empty() || item.location.empty()) {
        shell_.prompts().warning(
            QStringLiteral("The selected startup item does not contain enough information to disable it."));
        return;
    }
    const auto key = registry_key_path(item.location);
    if (!key) {
        shell_.prompts().information(
            QStringLiteral("This startup entry is not registry-backed. Open the Startup folder or Task "
                           "Manager for this item."));
        return;
    }
    // The question names the copied item, so "yes" applies to what the operator read even if the
    // page's list has changed by then.
    if (!shell_.prompts().ask_yes_no(
            QStringLiteral("Disable this startup item?\n\n%1\n%2").arg(qs(item.name), qs(item.location)))) {
        return;
    }
    remove_value(item, *key);
}

// The item, the key, the file path and the lister are copied into the job. Name and location also
// go to the end callback, because the removal result does not carry them.
void StartupManagerPage::remove_value(const StartupItem& item, const RegistryKeyPath& key) {
    const QString name = qs(item.name);
    const QString location = qs(item.location);
    // The error callback serves a job that fails as a whole. Outcomes such as a refusal or a
    // time-out arrive as an ordinary StartupRemoval and are told apart in show_removal.
    run_page_job(
        shell_, id(), QStringLiteral("Disable Selected Startup"),
        [item, key, file = removed_entries_file(), lister = lister(), console = console_from_job(shell_)] {
            return remove_startup_value(item, key, file, lister, console);
        },
        [this, name, location](const StartupRemoval& removal) { show_removal(removal, name, location); },
        {[this](const QString& error) { shell_.prompts().warning(with_reason(NOT_DISABLED, error)); },
         [this] {
             show_stopped(
                 QStringLiteral("The removal was stopped before it finished; a saved copy is kept for "
                                "'Restore Removed Entry'"));
         }});
}

void StartupManagerPage::show_removal(const StartupRemoval& removal, const QString& name,
                                      const QString& location) {
    // Every step but `removed` warns and returns, so the code after the switch runs for a success
    // only. A new step needs its own case here, or it would fall through to the success messages.
    switch (removal.step) {
        case StartupRemoval::Step::read_failed:
        case StartupRemoval::Step::could_not_start:
            shell_.prompts().warning(with_reason(NOT_DISABLED, removal.error));
            return;
        case StartupRemoval::Step::missing:
            shell_.prompts().warning(
                NOT_DISABLED +
                QStringLiteral("\n\nThe value %1 no longer exists in %2.").arg(name, removal.key_name));
            return;
        // Here `error` holds the value's kind, not a message, so it is worked into the sentence
        // instead of being added as a reason.
        case StartupRemoval::Step::unrestorable:
            shell_.prompts().warning(
                NOT_DISABLED +
                QStringLiteral(
                    "\n\nIts registry value of kind %1 could not be saved to be put back later, so "
                    "it was left in place.")
                    .arg(removal.error));
            return;
        case StartupRemoval::Step::copy_failed:
            shell_.prompts().warning(
                with_reason(QStringLiteral("The startup item was not disabled: its copy could not be saved."),
                            removal.error));
            return;
        case StartupRemoval::Step::timed_out:
            // Whether the value went before the shell was ended is unknown: the copy stays.
            shell_.prompts().warning(
                with_reason(NOT_DISABLED, removal.error) +
                QStringLiteral("\n\nIts saved copy is kept; 'Restore Removed Entry' can put "
                               "it back if Windows removed it."));
            return;
        // The shell's own text is shown alone when there is one; the general sentence is for a
        // shell that failed without a word.
        case StartupRemoval::Step::refused:
            shell_.prompts().warning(removal.error.isEmpty()
                                         ? QStringLiteral("The startup entry could not be disabled.")
                                         : removal.error);
            return;
        case StartupRemoval::Step::removed:
            break;
    }
    // The listing goes first because a successful one sets its own console text and status; the
    // set_status at the end then replaces that status with the outcome of the removal. If the
    // listing failed, its warning appears and the success dialog still follows, as the entry is
    // gone either way.
    show_listing(removal.listing);
    shell_.show_operation_success_dialog(
        QStringLiteral("Startup Entry Disabled"),
        QStringLiteral("The selected startup entry was removed from the Windows Run registry location."),
        {QStringLiteral("Entry: ") + name, QStringLiteral("Location: ") + location});
    shell_.set_status(QStringLiteral("Startup entry disabled"),
                      QStringLiteral("Registry-backed startup item removed: ") + name);
}

void StartupManagerPage::open_startup_folder() {
    std::filesystem::path folder;
    if (source_ == StartupSource::xdg_autostart) {
        folder = autostart_folders(shell_.system().home_folder()).user;
    } else {
        const QString app_data = qEnvironmentVariable("APPDATA");
        const std::filesystem::path base = path_from_qstring(app_data);
        // With APPDATA unset, the path below would be relative and the folders would be created
        // under the current directory. A relative value is turned down for the same reason.
        if (app_data.isEmpty() || !base.is_absolute()) {
            shell_.prompts().warning(QStringLiteral(
                "The startup folder is not available: APPDATA does not name a full folder path."));
            return;
        }
        folder = base / "Microsoft" / "Windows" / "Start Menu" / "Programs" / "Startup";
    }
    std::error_code error;
    // Creates missing parent folders as well. A folder that already exists is no error, and the
    // error_code form reports a failure here instead of throwing.
    std::filesystem::create_directories(folder, error);
    if (error) {
        shell_.prompts().warning(QStringLiteral("The startup folder could not be created.\n\n") +
                                 qs(platform::describe_error(error)) + QStringLiteral(": ") +
                                 path_to_qstring(folder));
        return;
    }
    open_path(folder);
    shell_.set_status(QStringLiteral("Startup folder opened"),
                      QStringLiteral("User startup folder opened: ") + path_to_qstring(folder));
}

// Returns nothing when the dialog is not accepted, when its table is not found or when no valid
// row is current. The row is used directly as an index into `entries`, so the dialog's table must
// keep the order of that list.
std::optional<RemovedStartupEntry> StartupManagerPage::choose_removed_entry(
    const std::vector<RemovedStartupEntry>& entries) {
    auto dialog = build_startup_restore_dialog(shell_.window_widget(), entries);
    shell_.prompts().run_dialog(*dialog);
    if (dialog->result() != QDialog::Accepted) {
        return std::nullopt;
    }
    // The table is found by its object name, which must match the one the dialog's builder sets.
    // The read comes before the return, while `dialog` still keeps the table alive.
    const auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("startup_restore_table"));
    const int row = table ? table->currentRow() : -1;
    if (row < 0 || row >= static_cast<int>(entries.size())) {
        return std::nullopt;
    }
    return entries[static_cast<std::size_t>(row)];
}

// Reads the saved copies directly, without a job, then lets the operator choose and confirm. An
// unreadable file and an empty list get different messages, so a damaged file is not taken for one
// with nothing saved.
void StartupManagerPage::restore_removed_startup_entry() {
    std::vector<RemovedStartupEntry> entries;
    try {
        entries = load_removed_entries(removed_entries_file());
    } catch (const std::exception& error) {
        shell_.prompts().warning(
            with_reason(QStringLiteral("The saved startup entries could not be read."), qs(error.what())));
        return;
    }
    if (entries.empty()) {
        shell_.prompts().information(QStringLiteral("No removed startup entries are saved."));
        return;
    }
    const auto entry = choose_removed_entry(entries);
    if (!entry) {
        return;
    }
    if (!shell_.prompts().ask_yes_no(QStringLiteral("Put this startup entry back?\n\n%1\n%2")
                                         .arg(qs(entry->value.name), qs(entry->location)))) {
        return;
    }
    write_back(*entry);
}

// Checks all that can be checked without the shell before the first job starts. The key is parsed
// again from the saved location, because that text comes from a file and may not name a registry
// key.
void StartupManagerPage::write_back(const RemovedStartupEntry& entry) {
    const auto key = registry_key_path(entry.location);
    if (!key) {
        shell_.prompts().warning(NOT_RESTORED +
                                 QStringLiteral("\n\nIts saved location is not a registry key: ") +
                                 qs(entry.location));
        return;
    }
    std::string script;
    // The script is built before any job, so an entry it cannot be made for is reported at once,
    // with the registry untouched.
    try {
        script = registry_value_write_script(*key, entry.value);
    } catch (const std::exception& error) {
        shell_.prompts().warning(with_reason(NOT_RESTORED, qs(error.what())));
        return;
    }
    const QString stopped = QStringLiteral("Putting the startup entry back was stopped before it finished");
    // First whether a value of that name is there now; the operator decides whether the copy replaces it.
    run_page_job(
        shell_, id(), QStringLiteral("Restore Removed Entry"),
        [key = *key, name = entry.value.name] { return read_registry_value(key, name); },
        [this, entry, key = *key, script, stopped](const std::optional<RegistryValue>& present) {
            // With no value of that name, `present` is empty and the question is skipped. A "no"
            // ends here, and the saved copy stays in the file because no write has run.
            if (present && !shell_.prompts().ask_yes_no(
                               QStringLiteral("A value named %1 already exists in %2.\n\nReplace "
                                              "it with the saved copy?")
                                   .arg(qs(entry.value.name), qs(registry_key_name(key))))) {
                return;
            }
            shell_.log(QStringLiteral("[>] Writing startup value %1 back to %2")
                           .arg(qs(entry.value.name), qs(registry_key_name(key))));
            // The second job starts from the first one's end callback, since the operator's answer
            // is needed in between. It bears the same title, so both read as one operation. The
            // file path and the lister are taken here, before the job runs.
            run_page_job(
                shell_, id(), QStringLiteral("Restore Removed Entry"),
                [entry, script, file = removed_entries_file(), lister = lister(),
                 console = console_from_job(shell_)] {
                    return write_startup_value(entry, script, file, lister, console);
                },
                [this, entry](const StartupWriteBack& write) { show_write_back(write, entry); },
                {[this](const QString& error) { shell_.prompts().warning(with_reason(NOT_RESTORED, error)); },
                 [this, stopped] { show_stopped(stopped); }});
        },
        {[this](const QString& error) { shell_.prompts().warning(with_reason(NOT_RESTORED, error)); },
         [this, stopped] { show_stopped(stopped); }});
}

// Built like show_removal: the failing steps warn and return, and only `restored` reaches the code
// after the switch. A refusal without text falls back to the general sentence.
void StartupManagerPage::show_write_back(const StartupWriteBack& write, const RemovedStartupEntry& entry) {
    switch (write.step) {
        case StartupWriteBack::Step::could_not_run:
            shell_.prompts().warning(with_reason(NOT_RESTORED, write.error));
            return;
        case StartupWriteBack::Step::refused:
            shell_.prompts().warning(write.error.isEmpty() ? NOT_RESTORED : write.error);
            return;
        case StartupWriteBack::Step::restored:
            break;
    }
    // This warning does not return: the registry value is back, so the success path goes on. The
    // copy that stayed in the file can be offered again at the next restore.
    if (!write.drop_error.isEmpty()) {
        shell_.prompts().warning(with_reason(
            QStringLiteral("The startup entry was put back, but its saved copy could not be removed."),
            write.drop_error));
    }
    const QString name = qs(entry.value.name);
    // As after a removal, the listing comes before the final status, which would otherwise be
    // overwritten by "Startup items loaded".
    show_listing(write.listing);
    shell_.show_operation_success_dialog(
        QStringLiteral("Startup Entry Restored"),
        QStringLiteral("The saved startup entry was written back to its Windows Run registry location."),
        {QStringLiteral("Entry: ") + name, QStringLiteral("Location: ") + qs(entry.location)});
    shell_.set_status(QStringLiteral("Startup entry restored"),
                      QStringLiteral("Startup entry put back: ") + name);
}

}  // namespace tarvenix::systools
