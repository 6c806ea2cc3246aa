/*
 * Shows the quarantine index of the current workspace and lets the user restore, delete or locate
 * its entries. refresh_quarantine_table is the centre: it loads the index into
 * quarantine_entries_, redraws the table and publishes the count, and the news subscription, the
 * shell's refresh signal, the refresh button and finished actions all lead to it. The list is kept
 * even before the widgets exist, and widget() builds them on its first call and fills them from
 * it. Row n of the table is element n of quarantine_entries_, which is how a selection is turned
 * back into entries. Restore and delete each fill a SelectionAction with callbacks and hand it to
 * run_selection_action together with copies of the selected entries.
 */
#include "security/ui/quarantine_page.h"

#include <algorithm>
#include <system_error>

#include <QAction>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/shell/guard.h"
#include "app/shell/keyboard_access.h"
#include "app/shell/paths.h"
#include "app/shell/published_action.h"
#include "app/shell/selection_action.h"
#include "platform/file_io.h"
#include "platform/utf8_path.h"
#include "security/sha256.h"
#include "security/ui/quarantine_confirm_dialog.h"
#include "security/ui/window_restored_files.h"

namespace tarvenix::security {

using namespace tarvenix::shell;

namespace {

namespace fs = std::filesystem;

// Reads the message's bytes as UTF-8, which is what QString::fromStdString expects.
QString error_text(const std::exception& failure) {
    return QString::fromStdString(failure.what());
}

// The member pointer chooses which path is listed: restoring passes original_path, where the files
// will go, and deleting passes quarantined_path, the stored files that will vanish. The order of
// the entries is kept.
QStringList paths_of(const std::vector<QuarantineEntry>& entries, fs::path QuarantineEntry::*path) {
    QStringList paths;
    for (const QuarantineEntry& entry : entries) {
        paths << path_to_qstring(entry.*path);
    }
    return paths;
}

// Setting the flags outright leaves out editing, dragging and checking. The table owns the item
// once setItem has taken it.
QTableWidgetItem* cell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

}  // namespace

// Creates no widgets and loads nothing itself; it only subscribes and publishes commands.
// run_dialog_ starts as a plain exec(), and confirm_quarantine_action calls it through this
// member, so another function can answer in place of a real dialog.
QuarantinePage::QuarantinePage(Shell& shell, SecurityNews& news, QWidget* parent)
    : QWidget(parent),
      shell_(shell),
      news_(news),
      run_dialog_([](QDialog& dialog) { return dialog.exec(); }) {
    setObjectName(QStringLiteral("quarantinePage"));
    // The list and its count follow the shell from the start; the table waits for the tab's first show.
    quarantine_changed_ = news_.quarantine_changed.subscribe(
        [this] { run_guarded(shell_, "Refresh Quarantine List", [this] { refresh_quarantine_table(); }); });
    connect(&shell_.shell_signals(), &ShellSignals::security_refresh_requested, this,
            [this] { run_guarded(shell_, "Refresh Security Data", [this] { refresh_quarantine_table(); }); });
    // These commands exist before the tab has been built. Restoring then finds no table and so an
    // empty selection, while opening the folder needs no table at all.
    const struct {
        const char* name;
        const char* text;
        void (QuarantinePage::*operation)();
    } commands[] = {
        {"restore_selected_quarantine", "Restore Selected Quarantine Item",
         &QuarantinePage::restore_selected_quarantine},
        {"open_quarantine_folder", "Open Quarantine Folder", &QuarantinePage::open_quarantine_folder},
    };
    for (const auto& command : commands) {
        // A copy, because the command table is a local of the constructor and the published action
        // runs later.
        const auto operation = command.operation;
        published_actions_.append(make_page_command(
            *this, this, command.name, command.text, [this, operation] { (this->*operation)(); },
            [this](const QString& message) { shell_.log(message); }));
    }
}

// Every call returns this same page, but only the first one builds it. built_ is set before the
// work because fill_table does nothing while it is false. build() must come before
// connect_signals(), which uses the buttons and table it creates. The closing fill_table() shows
// entries that refreshes loaded before the first show.
QWidget* QuarantinePage::widget() {
    if (!built_) {
        built_ = true;
        build();
        apply_common_sizes(this);
        connect_signals();
        fill_table();
    }
    return this;
}

void QuarantinePage::build() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("panel"));
    auto* bar_layout = new QHBoxLayout(bar);
    bar_layout->setContentsMargins(14, 12, 14, 12);
    bar_layout->setSpacing(10);
    btn_refresh_ = new QPushButton(QStringLiteral("Refresh Quarantine List"), bar);
    btn_restore_ = new QPushButton(QStringLiteral("Restore Selected"), bar);
    btn_delete_ = new QPushButton(QStringLiteral("Delete Permanently"), bar);
    btn_delete_->setObjectName(QStringLiteral("danger"));
    btn_open_folder_ = new QPushButton(QStringLiteral("Open Quarantine Folder"), bar);
    // The bar shows the buttons in this order, and the stretch after them keeps them to the left.
    for (QPushButton* button : {btn_refresh_, btn_restore_, btn_delete_, btn_open_folder_}) {
        bar_layout->addWidget(button);
    }
    bar_layout->addStretch();
    layout->addWidget(bar);

    // Sorting is not switched on here, and it must stay off as long as row numbers are used as
    // indexes into quarantine_entries_: a table sorted by the user would make restore and delete
    // act on other entries than the ones selected.
    quarantine_table_ = new QTableWidget(0, 5, this);
    quarantine_table_->setObjectName(QStringLiteral("quarantine_table"));
    shell::name_widget(
        quarantine_table_, QStringLiteral("Quarantine"),
        QStringLiteral("Quarantined files. Enter restores the selected items, Delete deletes them "
                       "permanently."));
    // The same paths as the buttons, with their confirmations.
    shell::bind_table_keys(quarantine_table_, btn_restore_, btn_delete_);
    quarantine_table_->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("Original Path"),
                                                  QStringLiteral("Stored Path"), QStringLiteral("Added At"),
                                                  QStringLiteral("Size")});
    // Whole rows are selected because get_selected_quarantine_entries asks for selectedRows(),
    // which reports a row only when all its columns are selected. Extended selection allows
    // several rows at once through Ctrl and Shift.
    quarantine_table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    quarantine_table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    quarantine_table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    quarantine_table_->setAlternatingRowColors(true);
    QHeaderView* header = quarantine_table_->horizontalHeader();
    // ID, date and size are as wide as their contents; the two path columns share what is left.
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    header->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(4, QHeaderView::ResizeToContents);
    layout->addWidget(quarantine_table_, 1);
}

// Must run once only, as a second call would connect each button again and run its operation twice
// per click.
void QuarantinePage::connect_signals() {
    const struct {
        QPushButton* button;
        const char* where;
        void (QuarantinePage::*operation)();
    } actions[] = {
        {btn_refresh_, "Refresh Quarantine List", &QuarantinePage::refresh_quarantine_table},
        {btn_restore_, "Restore Selected", &QuarantinePage::restore_selected_quarantine},
        {btn_delete_, "Delete Permanently", &QuarantinePage::delete_selected_quarantine},
        {btn_open_folder_, "Open Quarantine Folder", &QuarantinePage::open_quarantine_folder},
    };
    for (const auto& action : actions) {
        // Copied for the lambda, since the table of actions is a local. `where` points to a string
        // literal and stays valid.
        const auto operation = action.operation;
        const char* where = action.where;
        connect(action.button, &QPushButton::clicked, this, [this, operation, where] {
            run_guarded(shell_, where, [this, operation] { (this->*operation)(); });
        });
    }
    // A double click makes its row the current one first, and that is the row
    // open_selected_quarantine reads.
    connect(quarantine_table_, &QTableWidget::doubleClicked, this,
            [this] { run_guarded(shell_, "Open quarantine entry", [this] { open_selected_quarantine(); }); });
}

// Each way out redraws the table and publishes a count, zero when there is no folder or the index
// cannot be read, so listeners do not keep an old number. The folder is asked for anew each time
// because the workspace may have changed since the last refresh.
void QuarantinePage::refresh_quarantine_table() {
    const fs::path folder = shell_.workspace().quarantine_dir();
    if (folder.empty()) {
        // No backup folder, so no quarantine to list (rather than one in the current folder).
        quarantine_entries_.clear();
        fill_table();
        news_.quarantine_listed.publish(0);
        return;
    }
    try {
        // What a Tarvenix killed in the middle of a quarantine left behind (never the only copy of a file).
        // Whatever it left is older than this process, so one look per folder is enough: a refresh
        // otherwise reads only the index.
        std::error_code missing;
        // The order of the two tests matters. A folder that does not exist yet fails the first and
        // is not recorded, so it still gets its one look when a later refresh finds it. insert()
        // reports true only for a folder not seen before, so the second refresh of the same folder
        // skips the clean-up. The process start time is passed as the age limit for what may be
        // removed.
        const auto leftovers = fs::is_directory(folder, missing) && cleaned_folders_.insert(folder).second
                                   ? remove_quarantine_leftovers(folder, platform::process_start_time())
                                   : std::vector<fs::path>{};
        if (!leftovers.empty()) {
            shell_.log(QStringLiteral(
                           "[i] Removed %1 leftover file(s) of an interrupted quarantine operation from %2")
                           .arg(leftovers.size())
                           .arg(path_to_qstring(folder)));
        }
        // If loading throws, nothing is assigned and the earlier entries are still in place; the
        // handler clears them so that they cannot be taken for the present state.
        quarantine_entries_ = load_quarantine_entries(folder);
    } catch (const std::exception& failure) {
        // The table shows what the index holds; an index that cannot be read holds nothing usable.
        quarantine_entries_.clear();
        // The table is emptied before the message is shown, so no rows of the earlier list stand
        // behind it.
        fill_table();
        shell_.prompts().critical(error_text(failure));
        news_.quarantine_listed.publish(0);
        return;
    }
    fill_table();
    news_.quarantine_listed.publish(quarantine_entries_.size());
}

// Before the first show there is no table, so this returns and the entries wait in
// quarantine_entries_ until widget() calls again. Any code that changes quarantine_entries_ has to
// call this afterwards, or rows and entries no longer match.
void QuarantinePage::fill_table() {
    if (!built_) {
        return;
    }
    // Deletes the old cells but keeps the column headings. The row count is then set to the number
    // of entries, so an empty list leaves an empty table.
    quarantine_table_->clearContents();
    quarantine_table_->setRowCount(static_cast<int>(quarantine_entries_.size()));
    for (int row = 0; row < static_cast<int>(quarantine_entries_.size()); ++row) {
        const QuarantineEntry& entry = quarantine_entries_[static_cast<std::size_t>(row)];
        quarantine_table_->setItem(row, 0, cell(QString::fromStdString(entry.entry_id)));
        quarantine_table_->setItem(row, 1, cell(path_to_qstring(entry.original_path)));
        quarantine_table_->setItem(row, 2, cell(path_to_qstring(entry.quarantined_path)));
        quarantine_table_->setItem(row, 3, cell(QString::fromStdString(entry.created_at)));
        quarantine_table_->setItem(row, 4, cell(QString::number(entry.size)));
    }
}

// Goes by the current row, the one with the keyboard focus, and not by the selection: with several
// rows selected it still yields a single entry. currentRow() is -1 when there is none, which gives
// no entry, as does a page not built yet.
std::optional<QuarantineEntry> QuarantinePage::get_selected_quarantine_entry() const {
    if (!built_) {
        return std::nullopt;
    }
    const int row = quarantine_table_->currentRow();
    if (row < 0 || static_cast<std::size_t>(row) >= quarantine_entries_.size()) {
        return std::nullopt;
    }
    return quarantine_entries_[static_cast<std::size_t>(row)];
}

// Returns copies, so a refresh that replaces quarantine_entries_ while an action is under way does
// not disturb the entries it works on.
std::vector<QuarantineEntry> QuarantinePage::get_selected_quarantine_entries() const {
    if (!built_) {
        return {};
    }
    std::vector<int> rows;
    for (const QModelIndex& index : quarantine_table_->selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    // The selection model makes no promise about order, so the rows are sorted and the action
    // follows the table from top to bottom. Rows picked as 4, 1, 2 give the entries 1, 2, 4.
    // unique() only drops neighbours that are equal, so it needs the sort before it.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<QuarantineEntry> entries;
    for (const int row : rows) {
        if (row >= 0 && static_cast<std::size_t>(row) < quarantine_entries_.size()) {
            entries.push_back(quarantine_entries_[static_cast<std::size_t>(row)]);
        }
    }
    return entries;
}

// Waits for the answer, then destroys the dialog on return. Only an accepted dialog counts as
// consent; every other result is a no.
bool QuarantinePage::confirm_quarantine_action(const QString& title, const QString& subtitle,
                                               const QStringList& items, const QString& confirm_label) {
    const std::unique_ptr<QDialog> dialog =
        build_quarantine_confirm_dialog(shell_.window_widget(), title, subtitle, items, confirm_label);
    return run_dialog_(*dialog) == QDialog::Accepted;
}

// Asks only when something is found at the original path. symlink_status looks at the path itself
// and does not follow a link, so a link whose target is gone still counts as something that would
// be replaced.
bool QuarantinePage::may_restore_over(const QuarantineEntry& entry) {
    std::error_code error;
    if (!fs::exists(fs::symlink_status(entry.original_path, error))) {
        return true;
    }
    return shell_.prompts().ask_yes_no(QStringLiteral("A file now stands at the original path:\n\n") +
                                       path_to_qstring(entry.original_path) +
                                       QStringLiteral("\n\nReplace it with the quarantined file?"));
}

// The last step of both restore and delete. The list is refreshed even after a failure, because
// entries finished before it have already left the quarantine. True means no failure and at least
// one entry done, which the callers rely on when they read outcome.done.back(); if every entry was
// skipped, the result is false and no success dialog follows.
bool QuarantinePage::show_list_after(const SelectionOutcome<QuarantineEntry>& outcome) {
    refresh_quarantine_table();
    if (outcome.failure) {
        shell_.prompts().critical(QString::fromStdString(*outcome.failure));
        return false;
    }
    return !outcome.done.empty();
}

// Fills in the callbacks of the action and starts it at the end. `confirm` is asked about the
// whole selection, `keep` about one entry at a time, `act` restores one entry, and `report`
// receives the outcome. The quarantine folder is read once here, so a workspace change during the
// action does not send later entries to another folder.
void QuarantinePage::restore_selected_quarantine() {
    const fs::path folder = shell_.workspace().quarantine_dir();
    SelectionAction<QuarantineEntry> restore;
    restore.task_name = QStringLiteral("Quarantine Restore");
    restore.nothing_selected = QStringLiteral("Select one or more quarantine entries.");
    restore.confirm = [this](const std::vector<QuarantineEntry>& entries) {
        const QStringList items = paths_of(entries, &QuarantineEntry::original_path);
        return confirm_quarantine_action(
            QStringLiteral("Restore Quarantine Items"),
            QStringLiteral(
                "Tarvenix will decrypt and restore the selected quarantined files to their original paths."),
            items, QStringLiteral("Restore"));
    };
    // Declining to replace a file drops that one entry, not the whole action, and the log tells
    // which path was left alone.
    restore.keep = [this](const QuarantineEntry& entry) {
        if (may_restore_over(entry)) {
            return true;
        }
        shell_.log(QStringLiteral("[!] Restore skipped, the file standing at its path was kept: ") +
                   path_to_qstring(entry.original_path));
        return false;
    };
    // Captures the folder and the record of restored files by value and not the page, and logs
    // through the task, so the work does not touch the page's members.
    restore.act = [folder, restored = window_restored_files(shell_.window_widget())](
                      const QuarantineEntry& entry, TaskContext& task) {
        restore_quarantine_entry(entry.entry_id, folder);
        task.log("[+] File restored: " + platform::path_to_utf8(entry.original_path));
        // The operator's decision: live protection leaves this content alone where it was put back.
        try {
            // The hash is taken from the file now at the original path, so it can only be computed
            // after the restore. It is stored together with the path, which ties the decision to
            // this content in this place.
            restored->add(entry.original_path, sha256_file(entry.original_path, task.cancel_callback()));
        } catch (const std::exception&) {
            // Unreadable right after its restore: live protection checks it as any other file.
        }
    };
    // The count covers what was really restored, also after a failure: if three entries were done
    // before one failed, the status reads "Quarantine restore stopped" with "3 item(s) restored to
    // their original paths".
    restore.report = [this](const SelectionOutcome<QuarantineEntry>& outcome) {
        shell_.set_status(
            outcome.failure ? QStringLiteral("Quarantine restore stopped")
                            : QStringLiteral("Quarantine restore completed"),
            QStringLiteral("%1 item(s) restored to their original paths").arg(outcome.done.size()));
        // Entries restored before a failure stay restored; the failed one and the rest stay listed.
        if (!show_list_after(outcome)) {
            return;
        }
        shell_.show_operation_success_dialog(
            QStringLiteral("Quarantine Restore Completed"),
            QStringLiteral("Selected items were decrypted and restored successfully."),
            {QStringLiteral("Items restored: %1").arg(outcome.done.size()),
             QStringLiteral("Latest restored item: ") + path_to_qstring(outcome.done.back().original_path),
             QStringLiteral("Tarvenix removed the restored items from the encrypted quarantine store.")});
    };
    // The selection is read at this point, as copies. When it is empty, the nothing_selected text
    // is there for the user.
    run_selection_action(shell_, get_selected_quarantine_entries(), std::move(restore));
}

// Built like the restore, with two differences: the confirmation lists the stored paths, as those
// files are what disappears, and there is no `keep` step, since deleting writes nothing to the
// original paths and so has nothing to replace.
void QuarantinePage::delete_selected_quarantine() {
    const fs::path folder = shell_.workspace().quarantine_dir();
    SelectionAction<QuarantineEntry> remove;
    remove.task_name = QStringLiteral("Quarantine Cleanup");
    remove.nothing_selected = QStringLiteral("Select one or more quarantine entries.");
    remove.confirm = [this](const std::vector<QuarantineEntry>& entries) {
        const QStringList items = paths_of(entries, &QuarantineEntry::quarantined_path);
        return confirm_quarantine_action(
            QStringLiteral("Permanent Quarantine Deletion"),
            QStringLiteral(
                "Selected quarantine items will be deleted permanently from the encrypted quarantine vault."),
            items, QStringLiteral("Delete Permanently"));
    };
    // The entry is found by its ID in the folder captured at the start. The log line comes after
    // the deletion, so an entry whose deletion throws is not logged as deleted.
    remove.act = [folder](const QuarantineEntry& entry, TaskContext& task) {
        delete_quarantine_entry(entry.entry_id, folder);
        task.log("[+] File permanently deleted from quarantine: " +
                 platform::path_to_utf8(entry.quarantined_path));
    };
    remove.report = [this](const SelectionOutcome<QuarantineEntry>& outcome) {
        shell_.set_status(
            outcome.failure ? QStringLiteral("Quarantine cleanup stopped")
                            : QStringLiteral("Quarantine cleanup completed"),
            QStringLiteral("%1 item(s) deleted permanently from the quarantine").arg(outcome.done.size()));
        // Past this check at least one entry was deleted, so done.back() below is valid.
        if (!show_list_after(outcome)) {
            return;
        }
        shell_.show_operation_success_dialog(
            QStringLiteral("Quarantine Cleanup Completed"),
            QStringLiteral("Selected encrypted quarantine items were deleted permanently."),
            {QStringLiteral("Items deleted: %1").arg(outcome.done.size()),
             QStringLiteral("Latest deleted item: ") + path_to_qstring(outcome.done.back().quarantined_path),
             QStringLiteral("No original files were restored during this operation.")});
    };
    run_selection_action(shell_, get_selected_quarantine_entries(), std::move(remove));
}

// Opens the folder that holds the stored file and not the file itself. If that file is gone or
// cannot be examined, the quarantine folder is opened instead; the error_code overload turns such
// errors into false where the other one would throw.
void QuarantinePage::open_selected_quarantine() {
    const std::optional<QuarantineEntry> entry = get_selected_quarantine_entry();
    if (!entry) {
        shell_.prompts().information(QStringLiteral("Select a quarantine entry first."));
        return;
    }
    std::error_code error;
    if (fs::is_regular_file(entry->quarantined_path, error)) {
        open_path(entry->quarantined_path.parent_path());
    } else {
        open_path(shell_.workspace().quarantine_dir());
    }
}

// An empty path means no backup folder is set, so it is answered with a hint before anything is
// created.
void QuarantinePage::open_quarantine_folder() {
    const fs::path folder = shell_.workspace().quarantine_dir();
    if (folder.empty()) {
        shell_.prompts().information(QStringLiteral("Enter the backup folder that holds the quarantine."));
        return;
    }
    try {
        // Makes the folder if nothing has been quarantined yet, so there is something to open; an
        // existing folder is no error. If it cannot be created, the reason is shown and nothing is
        // opened.
        fs::create_directories(folder);
    } catch (const std::exception& failure) {
        shell_.prompts().critical(error_text(failure));
        return;
    }
    open_path(folder);
}

}  // namespace tarvenix::security
