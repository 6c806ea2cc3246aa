#pragma once

#include <functional>
#include <optional>
#include <set>
#include <vector>

#include <QString>
#include <QStringList>
#include <QWidget>

#include "app/shell/page.h"
#include "app/shell/selection_action.h"
#include "app/shell/shell.h"
#include "engine/quarantine_store.h"
#include "security/security_news.h"

class QAction;
class QDialog;
class QPushButton;
class QTableWidget;

namespace tarvenix::security {

// The "Quarantine" tab: every file held in the quarantine store of the window's quarantine folder, with
// restore, permanent deletion and the folder itself. Everything runs on the GUI thread.
class QuarantinePage : public QWidget, public shell::Page {
    Q_OBJECT

public:
    // The page follows and sends `news`' quarantine news; the news outlives it.
    QuarantinePage(shell::Shell& shell, SecurityNews& news, QWidget* parent = nullptr);

    // Page
    QString id() const override { return QStringLiteral("quarantine"); }
    QString title() const override { return QStringLiteral("Quarantine"); }
    // Builds the tab's table and buttons on the first call (the list itself is kept from the start).
    QWidget* widget() override;
    // "restore_selected_quarantine" and "open_quarantine_folder", for the menus.
    QList<QAction*> actions() override { return published_actions_; }

    // Runs a built modal dialog and returns its result code. The default runs it with exec(); tests put
    // in a runner that presses the dialog's own buttons instead.
    using DialogRunner = std::function<int(QDialog&)>;
    void set_dialog_runner(DialogRunner runner) { run_dialog_ = std::move(runner); }

    const std::vector<QuarantineEntry>& quarantine_entries() const { return quarantine_entries_; }

    void refresh_quarantine_table();
    void restore_selected_quarantine();
    void delete_selected_quarantine();
    void open_quarantine_folder();
    void open_selected_quarantine();
    std::optional<QuarantineEntry> get_selected_quarantine_entry() const;
    std::vector<QuarantineEntry> get_selected_quarantine_entries() const;
    bool confirm_quarantine_action(const QString& title, const QString& subtitle, const QStringList& items,
                                   const QString& confirm_label = QStringLiteral("Continue"));

private:
    void build();
    void connect_signals();
    void fill_table();
    // Reloads the list after a restore or deletion and shows the failure that stopped it; true when items
    // were done and nothing failed, so the caller shows its success dialog.
    bool show_list_after(const shell::SelectionOutcome<QuarantineEntry>& outcome);
    // Asks before a restore would replace a file that now stands at the entry's original path.
    bool may_restore_over(const QuarantineEntry& entry);

    shell::Shell& shell_;
    SecurityNews& news_;
    News<>::Subscription quarantine_changed_;
    QTableWidget* quarantine_table_ = nullptr;
    QPushButton* btn_refresh_ = nullptr;
    QPushButton* btn_restore_ = nullptr;
    QPushButton* btn_delete_ = nullptr;
    QPushButton* btn_open_folder_ = nullptr;
    std::vector<QuarantineEntry> quarantine_entries_;
    // Quarantine folders already cleared of an interrupted run's leftovers.
    std::set<std::filesystem::path> cleaned_folders_;
    DialogRunner run_dialog_;
    QList<QAction*> published_actions_;
    bool built_ = false;
};

}  // namespace tarvenix::security
