// The Quarantine tab in the real window: the list of the store, restore and permanent deletion behind the
// red confirmation, opening folders, and the failures the store can report.
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>

#include "app/shell/paths.h"
#include "engine/quarantine_store.h"
#include "security/ui/quarantine_confirm_dialog.h"
#include "security/ui/quarantine_page.h"
#include "support/gui/opened_urls.h"
#include "support/gui/quarantine_probe.h"
#include "support/gui/table_selection.h"
#include "support/gui/window_under_test.h"
#include "support/temp_dir.h"

namespace tarvenix::test {

using namespace tarvenix::shell;
using namespace tarvenix::security;
namespace {

// Rows count from 0 in the table as it stands now. A finished restore or a refresh can shift them,
// so tests select again before acting on a changed table.
void select_quarantine_rows(QuarantinePage& page, const std::vector<int>& rows) {
    select_rows(*quarantine_widgets(page.widget()).table, rows);
}

namespace fs = std::filesystem;
using Kind = ScriptedPrompts::Kind;

// The window with its quarantine in a folder of the test's own, and a way to answer the confirmation.
struct QuarantineFixture {
    // Runs after all members are built, so the window already exists when its backup folder is
    // set. The page and `folder()` must point at the same store from here on, because tests write
    // through one and read through the other.
    QuarantineFixture() {
        t.window->workspace().set_backup_folder(path_to_qstring(backup.path()));
        // The runner stands in for showing the dialog modally, which would block the test. It
        // captures `this`, so the fixture has to stay where it was built for as long as the page
        // can ask.
        page().set_dialog_runner([this](QDialog& dialog) {
            ++confirmations;
            const QTextEdit* list = dialog.findChild<QTextEdit*>("confirmItems");
            // Read before the click, while the dialog still holds the items the page passed in.
            listed = list->toPlainText();
            // `confirm` is read at the moment of the question, so a test can flip it between two
            // presses without setting a new runner. Clicking the button ends the dialog, which
            // makes `result()` valid on the next line.
            dialog.findChild<QPushButton*>(confirm ? "confirmDanger" : "confirmCancel")->click();
            return dialog.result();
        });
    }
    QuarantinePage& page() { return *t.window->find_page<QuarantinePage>(QStringLiteral("quarantine")); }
    // The subfolder name has to match the one the page derives from the backup folder; otherwise
    // entries stored through the engine would not show up in the table.
    fs::path folder() const { return backup / "quarantine"; }
    // Presses a button whose work may run on the background task, and waits for that task's end.
    void press(QPushButton* button) {
        button->click();
        // A failed ASSERT in this helper returns from `press` alone. The calling test goes on, so
        // its own checks still run.
        ASSERT_TRUE(t.wait_for_end());
    }
    QString console() { return t.console(); }

    // Quarantines files named after `names` (each holding its own name) and shows the store.
    std::vector<fs::path> quarantine(const std::vector<std::string>& names) {
        // Returned in the order of `names`, so an index into the result is also the table row in a
        // fresh store, as the restore test relies on.
        std::vector<fs::path> originals;
        for (const std::string& name : names) {
            const fs::path original = files / name;
            write_bytes(original, "contents of " + name);
            // Calls the engine directly, past the page. The page learns of the new entries through
            // the refresh after the loop, and the original is gone from `files` once this returns.
            quarantine_file(original, folder());
            originals.push_back(original);
        }
        // One refresh after the loop lists all new entries together, so a test starts with a table
        // that matches the store.
        quarantine_widgets(page().widget()).btn_refresh->click();
        return originals;
    }

    // Members are destroyed in reverse order: the window goes first and the two folders after it,
    // so the page is gone before its store is deleted.
    TempDir backup;
    TempDir files;
    WindowUnderTest t;
    // Confirms by default; a test sets it to false for the refused half of its scenario.
    bool confirm = true;
    // Counts every dialog the page ran, so 0 proves that an action stopped before asking.
    int confirmations = 0;
    // Holds the list from the latest dialog, one path per line, and is overwritten by the next
    // one.
    QString listed;
};

// Compares the table with the store as read from disk, row by row, and then moves the page to a
// second store to show that nothing of the first stays listed.
TEST(QuarantineCenter, TheTableListsTheStoreOfTheCurrentBackupFolder) {
    QuarantineFixture f;
    f.quarantine({"one.exe", "two.dll"});
    const std::vector<QuarantineEntry> entries = load_quarantine_entries(f.folder());
    QTableWidget* table = quarantine_widgets(f.page().widget()).table;
    // The counts are asserted, not just expected, because the loops below dereference header and
    // cell items, and a missing one would be a null pointer.
    ASSERT_EQ(table->rowCount(), 2);
    ASSERT_EQ(table->columnCount(), 5);
    const QStringList headers = {"ID", "Original Path", "Stored Path", "Added At", "Size"};
    for (int column = 0; column < 5; ++column) {
        EXPECT_EQ(table->horizontalHeaderItem(column)->text(), headers[column]);
    }
    // Row n must show entry n: the page keeps the order of the store's index, and restore and
    // delete depend on that mapping.
    for (int row = 0; row < 2; ++row) {
        const QuarantineEntry& entry = entries[static_cast<std::size_t>(row)];
        EXPECT_EQ(table->item(row, 0)->text(), QString::fromStdString(entry.entry_id));
        EXPECT_EQ(table->item(row, 1)->text(), path_to_qstring(entry.original_path));
        EXPECT_EQ(table->item(row, 2)->text(), path_to_qstring(entry.quarantined_path));
        EXPECT_EQ(table->item(row, 3)->text(), QString::fromStdString(entry.created_at));
        EXPECT_EQ(table->item(row, 4)->text(), QString::number(entry.size));
        EXPECT_FALSE(table->item(row, 1)->flags() & Qt::ItemIsEditable);
    }
    // The size is that of the quarantined contents: 12 characters of "contents of " plus 7 of
    // "one.exe" make 19 bytes.
    EXPECT_EQ(table->item(0, 4)->text(), "19");  // "contents of one.exe"
    // Multiple selection of whole rows is what lets restore and delete take several entries at
    // once.
    EXPECT_EQ(table->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(table->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(table->verticalHeader()->defaultSectionSize(), 28);
    // The card sits outside the page, so this checks that the count also reaches the window's
    // frame.
    EXPECT_TRUE(f.t.window->frame().threat_card->toPlainText().contains("Quarantine items: 2"));

    // Another backup folder is another store: empty when it has none.
    TempDir elsewhere;
    f.t.window->workspace().set_backup_folder(path_to_qstring(elsewhere.path()));
    // The refresh reads the store again for the new folder; the table pointer stays valid because
    // the same widget is refilled.
    quarantine_widgets(f.page().widget()).btn_refresh->click();
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_TRUE(f.page().quarantine_entries().empty());
}

TEST(QuarantineCenter, ARefreshClearsWhatAnInterruptedRunLeftAndSaysSo) {
    QuarantineFixture f;
    // A stored file written by a run killed before it listed the entry (its original stayed in place),
    // there before the window first lists this store.
    const fs::path orphan = f.folder() / "20200101-000000_killed.exe.txq";
    write_bytes(orphan, "protected bytes nobody lists");
    // Moves the write time 48 hours back, so the cleanup meets an old file and not one that looks
    // as if it were still being written.
    fs::last_write_time(orphan, fs::file_time_type::clock::now() - std::chrono::hours(48));
    // The refresh inside this helper is the first listing of the store and therefore the one that
    // has to clean up.
    f.quarantine({"one.exe"});
    EXPECT_FALSE(fs::exists(orphan));
    // The cleanup must spare stored files that the index lists, so the entry just quarantined is
    // still there.
    EXPECT_EQ(quarantine_widgets(f.page().widget()).table->rowCount(), 1);
    EXPECT_TRUE(
        f.console().contains("[i] Removed 1 leftover file(s) of an interrupted quarantine operation from " +
                             path_to_qstring(f.folder())))
        << f.console().toStdString();
}

TEST(QuarantineCenter, TheConfirmationListsTwelveItemsAndCountsTheRest) {
    struct Case {
        int items;
        int listed_lines;
        QString last_line;
    };
    // With 15 items the first 12 are listed and one line counts the other 15 - 12 = 3, which gives
    // 13 lines. Exactly 12 items fit without a count line, and numbering from 0 makes the last one
    // item11.
    const Case cases[] = {{15, 13, "... and 3 more item(s)"}, {12, 12, "C:/item11"}, {1, 1, "C:/item0"}};
    for (const Case& c : cases) {
        QStringList items;
        for (int i = 0; i < c.items; ++i) {
            items << QString("C:/item%1").arg(i);
        }
        // Built without a parent, so the `unique_ptr` is the sole owner. The dialog is not shown;
        // its text is complete as soon as it is built.
        const std::unique_ptr<QDialog> dialog = build_quarantine_confirm_dialog(
            nullptr, "Restore Quarantine Items", "The subtitle.", items, "Restore");
        const QStringList lines = dialog->findChild<QTextEdit*>("confirmItems")->toPlainText().split('\n');
        EXPECT_EQ(lines.size(), c.listed_lines) << c.items;
        EXPECT_EQ(lines.last(), c.last_line) << c.items;
        EXPECT_EQ(lines.first(), "C:/item0") << c.items;
    }
}

// Gives one dialog three answers in turn: the Cancel button, the Escape key and the confirm
// button.
TEST(QuarantineCenter, TheConfirmationAcceptsOnlyOnItsConfirmButton) {
    const std::unique_ptr<QDialog> dialog = build_quarantine_confirm_dialog(
        nullptr, "Permanent Quarantine Deletion", "Deleted for good.", {"a"}, "Delete Permanently");
    EXPECT_EQ(dialog->windowTitle(), "Tarvenix");
    EXPECT_EQ(dialog->size(), QSize(700, 420));
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(dialog->findChild<QLabel*>("confirmTitle")->text(), "Permanent Quarantine Deletion");
    EXPECT_EQ(dialog->findChild<QLabel*>("confirmSubtitle")->text(), "Deleted for good.");
    EXPECT_TRUE(dialog->findChild<QLabel*>("confirmSubtitle")->wordWrap());
    // The fixture's dialog runner finds the two buttons by these object names, so renaming them
    // breaks the other tests too.
    QPushButton* confirm = dialog->findChild<QPushButton*>("confirmDanger");
    QPushButton* cancel = dialog->findChild<QPushButton*>("confirmCancel");
    ASSERT_NE(confirm, nullptr);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(confirm->text(), "Delete Permanently");
    EXPECT_EQ(cancel->text(), "Cancel");

    cancel->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    // -1 is neither Rejected (0) nor Accepted (1). Without this reset the Rejected left by Cancel
    // would make the Escape check pass even if the key did nothing.
    dialog->setResult(-1);
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    confirm->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST(QuarantineCenter, RestoreTakesTheSelectedRowsInTableOrderAfterConfirmation) {
    QuarantineFixture f;
    const std::vector<fs::path> originals = f.quarantine({"r0.bin", "r1.bin", "r2.bin", "r3.bin", "r4.bin"});
    std::vector<std::size_t> card_values;
    // Subscribed after the fixture's refresh, so `card_values` records just what the two presses
    // below publish.
    const auto listed = f.t.window->news().security.quarantine_listed.subscribe(
        [&](std::size_t count) { card_values.push_back(count); });

    // Refused: nothing happens.
    select_quarantine_rows(f.page(), {4, 1, 2});
    f.confirm = false;
    f.press(quarantine_widgets(f.page().widget()).btn_restore);
    EXPECT_EQ(f.confirmations, 1);
    // A refusal leaves all five entries in the store, and the original path stays empty because
    // quarantining had removed the file.
    EXPECT_EQ(f.page().quarantine_entries().size(), 5u);
    EXPECT_FALSE(fs::exists(originals[1]));
    EXPECT_TRUE(f.t.prompts->texts(Kind::Success).isEmpty());

    f.confirm = true;
    // The rows are not selected again, so this also shows that a refused confirmation keeps the
    // selection.
    f.press(quarantine_widgets(f.page().widget()).btn_restore);
    // Restoring lists the original paths, where the files will go; deletion lists the stored paths
    // instead.
    EXPECT_EQ(f.listed, path_to_qstring(originals[1]) + "\n" + path_to_qstring(originals[2]) + "\n" +
                            path_to_qstring(originals[4]));
    for (const std::size_t index : {1u, 2u, 4u}) {
        EXPECT_EQ(read_bytes(originals[index]), "contents of r" + std::to_string(index) + ".bin");
    }
    EXPECT_FALSE(fs::exists(originals[0]));
    EXPECT_FALSE(fs::exists(originals[3]));
    // Console lines in row order.
    const QString console = f.console();
    const auto line = [&](std::size_t index) {
        return console.indexOf("[+] File restored: " + path_to_qstring(originals[index]));
    };
    EXPECT_LT(line(1), line(2));
    EXPECT_LT(line(2), line(4));
    EXPECT_GE(line(1), 0);

    ASSERT_EQ(f.t.prompts->shown.back().kind, Kind::Success);
    EXPECT_EQ(f.t.prompts->shown.back().title, "Quarantine Restore Completed");
    EXPECT_EQ(f.t.prompts->shown.back().text, "Selected items were decrypted and restored successfully.");
    EXPECT_EQ(f.t.prompts->shown.back().details,
              QStringList({"Items restored: 3", "Latest restored item: " + path_to_qstring(originals[4]),
                           "Tarvenix removed the restored items from the encrypted quarantine store."}));
    // Five entries less three leave r0 and r3, so r3 has moved up from row 3 to row 1.
    ASSERT_EQ(quarantine_widgets(f.page().widget()).table->rowCount(), 2);
    EXPECT_EQ(quarantine_widgets(f.page().widget()).table->item(1, 1)->text(), path_to_qstring(originals[3]));
    // One value for the whole test: the refused press published nothing, and the three restored
    // files led to a single new listing with 2 entries.
    EXPECT_EQ(card_values, std::vector<std::size_t>({2}));
}

TEST(QuarantineCenter, DeleteRemovesTheStoredFilesAfterConfirmation) {
    QuarantineFixture f;
    const std::vector<fs::path> originals = f.quarantine({"d0.bin", "d1.bin", "d2.bin"});
    // A copy taken before anything is deleted. The page's own list shrinks afterwards, but the
    // stored paths are still needed for the checks.
    const std::vector<QuarantineEntry> entries = f.page().quarantine_entries();

    // Selected in reverse, with row 1 left out, to check both the order of the list and that the
    // entry in between is spared.
    select_quarantine_rows(f.page(), {2, 0});
    f.confirm = false;
    f.press(quarantine_widgets(f.page().widget()).btn_delete);
    EXPECT_EQ(f.page().quarantine_entries().size(), 3u);
    EXPECT_TRUE(fs::exists(entries[0].quarantined_path));

    f.confirm = true;
    f.press(quarantine_widgets(f.page().widget()).btn_delete);
    EXPECT_EQ(f.listed, path_to_qstring(entries[0].quarantined_path) + "\n" +
                            path_to_qstring(entries[2].quarantined_path));
    EXPECT_FALSE(fs::exists(entries[0].quarantined_path));
    EXPECT_FALSE(fs::exists(entries[2].quarantined_path));
    EXPECT_TRUE(fs::exists(entries[1].quarantined_path));
    // Deletion must not bring a file back to its original path, neither for the deleted entries
    // nor for the one that stays.
    for (const fs::path& original : originals) {
        EXPECT_FALSE(fs::exists(original));
    }
    EXPECT_TRUE(f.console().contains("[+] File permanently deleted from quarantine: " +
                                     path_to_qstring(entries[2].quarantined_path)));
    ASSERT_EQ(f.t.prompts->shown.back().kind, Kind::Success);
    EXPECT_EQ(f.t.prompts->shown.back().title, "Quarantine Cleanup Completed");
    EXPECT_EQ(f.t.prompts->shown.back().text,
              "Selected encrypted quarantine items were deleted permanently.");
    EXPECT_EQ(f.t.prompts->shown.back().details,
              QStringList({"Items deleted: 2",
                           "Latest deleted item: " + path_to_qstring(entries[2].quarantined_path),
                           "No original files were restored during this operation."}));
    // Reads the index from disk again, so the entries are shown to be gone from the store itself
    // and not just from the table.
    EXPECT_EQ(load_quarantine_entries(f.folder()), std::vector<QuarantineEntry>({entries[1]}));
}

TEST(QuarantineCenter, RestoringOntoAFileThatNowStandsThereAsksFirst) {
    QuarantineFixture f;
    const fs::path original = f.quarantine({"report.docx"})[0];
    // Occupies the original path after quarantining, which is the one condition that triggers the
    // extra question.
    write_bytes(original, "a newer file");
    const QString question = "A file now stands at the original path:\n\n" + path_to_qstring(original) +
                             "\n\nReplace it with the quarantined file?";

    select_quarantine_rows(f.page(), {0});
    // Two separate questions are involved: the fixture's runner accepts the confirmation dialog,
    // and this answers the yes/no box about replacing the file.
    f.t.prompts->yes_no_answers = {false};
    f.press(quarantine_widgets(f.page().widget()).btn_restore);
    EXPECT_EQ(f.t.prompts->texts(Kind::Question), QStringList({question}));
    // Declining keeps both copies: the newer file on disk and the quarantined one in the store.
    EXPECT_EQ(read_bytes(original), "a newer file");
    EXPECT_EQ(f.page().quarantine_entries().size(), 1u);
    EXPECT_TRUE(f.t.prompts->texts(Kind::Success).isEmpty());

    // Selected anew, so the second press does not depend on what the declined restore did to the
    // selection.
    select_quarantine_rows(f.page(), {0});
    f.t.prompts->yes_no_answers = {true};
    f.press(quarantine_widgets(f.page().widget()).btn_restore);
    EXPECT_EQ(read_bytes(original), "contents of report.docx");
    EXPECT_TRUE(f.page().quarantine_entries().empty());
    // Counted over both presses, so the declined one is shown to have reported no success.
    EXPECT_EQ(f.t.prompts->texts(Kind::Success).size(), 1);
}

TEST(QuarantineCenter, RestoreRunsAsTheBackgroundTaskAndLeavesTheOperatorOnTheTab) {
    QuarantineFixture f;
    const fs::path original = f.quarantine({"busy.bin"})[0];
    app::TarvexWindow& w = *f.t.window;
    ASSERT_TRUE(w.show_page("quarantine"));
    const int quarantine_tab = w.frame().tabs->currentIndex();

    // While another task runs, the restore waits its turn like any task.
    std::atomic<bool> release{false};
    // The worker polls a flag that lives on this test's stack. The flag must be set and the task
    // awaited before the test returns, and it is atomic because two threads use it.
    ASSERT_TRUE(w.start_worker("Long task", [&release](TaskContext&) {
        while (!release.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }));
    // Brings the tab to the front again, whatever starting the task may have shown.
    ASSERT_TRUE(w.show_page("quarantine"));
    select_quarantine_rows(f.page(), {0});
    // A plain click and not `press()`, which would wait for the long task while `release` is still
    // false.
    quarantine_widgets(f.page().widget()).btn_restore->click();
    EXPECT_EQ(f.t.prompts->texts(Kind::Information), QStringList({"An operation is already running."}));
    release = true;
    ASSERT_TRUE(f.t.wait_for_end());
    // The refused restore was not queued: with the long task over, the file is still absent and a
    // new press is needed.
    EXPECT_FALSE(fs::exists(original));

    select_quarantine_rows(f.page(), {0});
    f.press(quarantine_widgets(f.page().widget()).btn_restore);
    EXPECT_EQ(read_bytes(original), "contents of busy.bin");
    // A finished restore must not switch to another tab, unlike a scan with detections, which
    // brings its threat view forward.
    EXPECT_EQ(w.frame().tabs->currentIndex(), quarantine_tab);
    EXPECT_TRUE(f.console().contains("[+] File restored: " + path_to_qstring(original)));
}

TEST(QuarantineCenter, AFailedRestoreShowsTheErrorAndLeavesTheEntryListed) {
    QuarantineFixture f;
    const fs::path original = f.quarantine({"locked.bin"})[0];
    // A damaged stored file cannot be unprotected.
    write_bytes(f.page().quarantine_entries()[0].quarantined_path, "damaged");
    select_quarantine_rows(f.page(), {0});
    f.press(quarantine_widgets(f.page().widget()).btn_restore);
    EXPECT_EQ(f.t.prompts->texts(Kind::Critical).size(), 1);
    // The failure leaves no partial file at the original path, and the entry stays listed so that
    // the user can still act on it.
    EXPECT_FALSE(fs::exists(original));
    EXPECT_EQ(quarantine_widgets(f.page().widget()).table->rowCount(), 1);
    EXPECT_TRUE(f.t.prompts->texts(Kind::Success).isEmpty());
}

TEST(QuarantineCenter, AnUnreadableIndexIsReportedAndListsNothing) {
    QuarantineFixture f;
    f.quarantine({"x.bin"});
    // Breaks the index after its entry was listed, so the refresh has a stale row to drop as well
    // as an error to report.
    write_bytes(quarantine_index_path(f.folder()), "{ not json");
    quarantine_widgets(f.page().widget()).btn_refresh->click();
    EXPECT_EQ(f.t.prompts->texts(Kind::Critical).size(), 1);
    EXPECT_EQ(quarantine_widgets(f.page().widget()).table->rowCount(), 0);
}

TEST(QuarantineCenter, EmptySelectionsAreRefused) {
    QuarantineFixture f;
    f.quarantine({"a.bin"});
    quarantine_widgets(f.page().widget()).table->clearSelection();
    // Clearing the selection leaves the current cell in place in Qt, so it is reset separately;
    // otherwise an action that falls back on the current cell would still find an entry.
    quarantine_widgets(f.page().widget()).table->setCurrentCell(-1, -1);
    f.press(quarantine_widgets(f.page().widget()).btn_restore);
    f.press(quarantine_widgets(f.page().widget()).btn_delete);
    // Opening works on a single entry, hence its different text in the third box below.
    f.page().open_selected_quarantine();
    EXPECT_EQ(f.t.prompts->texts(Kind::Information),
              QStringList({"Select one or more quarantine entries.", "Select one or more quarantine entries.",
                           "Select a quarantine entry first."}));
    // The selection is checked before the dialog is built, so no empty confirmation appears.
    EXPECT_EQ(f.confirmations, 0);
}

TEST(QuarantineCenter, OpeningShowsTheStoredFilesFolderOrTheQuarantineFolder) {
    QuarantineFixture f;
    OpenedUrls opened;
    // Never used: the folder is made before it is opened.
    quarantine_widgets(f.page().widget()).btn_open_folder->click();
    EXPECT_TRUE(fs::is_directory(f.folder()));

    f.quarantine({"o.bin"});
    // The backup field now names another folder: the entry's stored file still lies in the first one.
    TempDir elsewhere;
    f.t.window->workspace().set_backup_folder(path_to_qstring(elsewhere.path()));
    // No refresh follows the change of folder, so the table still lists the entry of the first
    // store.
    QTableWidget* table = quarantine_widgets(f.page().widget()).table;
    // Emitting the signal does not move the current cell as a real double click would, so it is
    // set by hand.
    table->setCurrentCell(0, 1);
    emit table->doubleClicked(table->model()->index(0, 1));
    // The stored file removed by hand: the (current) quarantine folder is opened instead.
    fs::remove(f.page().quarantine_entries()[0].quarantined_path);
    emit table->doubleClicked(table->model()->index(0, 1));
    // In order: the button opens the first store, the double click opens the folder of the
    // existing stored file, and after that file is removed the double click falls back to the
    // store of the new backup folder.
    EXPECT_EQ(opened.paths, QStringList({path_to_qstring(f.folder()), path_to_qstring(f.folder()),
                                         path_to_qstring(elsewhere / "quarantine")}));
}

}  // namespace
}  // namespace tarvenix::test
