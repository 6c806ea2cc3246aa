#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include <QString>
#include <QWidget>

#include "app/shell/page.h"
#include "app/shell/shell.h"
#include "systools/startup_backup.h"
#include "systools/startup_items.h"
#include "systools/ui/startup_jobs.h"

class QPushButton;
class QTableWidget;
class QTextEdit;

namespace tarvenix::systools {

// The "Startup Manager" tab: what starts at logon, and the removal of a registry Run value with a saved
// copy that "Restore Removed Entry" writes back. Nothing is loaded until the operator asks. Every run of
// the scripting shell is a short job of the shell's runner (owner: the page's id) within its time limit
// (30 s for the list, 25 s for each registry read, removal or write); while one runs, the buttons that
// would start another are off. Where Windows' startup registry does not exist the list comes from the XDG
// autostart folders and is read only.
class StartupManagerPage : public QWidget, public shell::Page {
    Q_OBJECT

public:
    explicit StartupManagerPage(shell::Shell& shell, QWidget* parent = nullptr);

    // Page
    QString id() const override { return QStringLiteral("startup_manager"); }
    QString title() const override { return QStringLiteral("Startup Manager"); }
    // Builds the tab's content on the first call; each operation below builds it first too.
    QWidget* widget() override;

    // Where entries come from; the running system's source unless a test chooses.
    void set_startup_source(StartupSource source) { source_ = source; }
    // The file of saved removed entries: "startup_removed.json" in the workspace data folder.
    std::filesystem::path removed_entries_file() const;

    // These start short jobs and return; the results are shown when they end.
    void refresh_startup_items();
    // Shows the entries of a successful load: table, cards, console box, status.
    void show_startup_items(std::vector<StartupItem> items);
    std::optional<StartupItem> selected_startup_item() const;
    void disable_selected_startup_item();
    void open_startup_folder();
    void restore_removed_startup_entry();

    // The list of the last successful load; row n of the table shows entry n.
    const std::vector<StartupItem>& startup_items() const { return startup_items_; }

    QTableWidget* startup_table() const { return startup_table_; }
    QTextEdit* console() const { return console_; }
    QPushButton* load_button() const { return btn_load_; }
    QPushButton* disable_button() const { return btn_disable_; }
    QPushButton* folder_button() const { return btn_folder_; }
    QPushButton* restore_button() const { return btn_restore_; }
    const shell::Card& entries_card() const { return entries_card_; }
    const shell::Card& registry_card() const { return registry_card_; }
    const shell::Card& user_scope_card() const { return user_scope_card_; }

private:
    void build();
    void show_busy(bool busy);
    // What a job lists, captured on the GUI thread.
    StartupLister lister() const;
    void show_load_failure(const QString& error);
    void show_stopped(const QString& detail);
    // The listing that follows a change: shown, or its failure's warning.
    void show_listing(const StartupListing& listing);
    void remove_value(const StartupItem& item, const RegistryKeyPath& key);
    void show_removal(const StartupRemoval& removal, const QString& name, const QString& location);
    std::optional<RemovedStartupEntry> choose_removed_entry(const std::vector<RemovedStartupEntry>& entries);
    void write_back(const RemovedStartupEntry& entry);
    void show_write_back(const StartupWriteBack& write, const RemovedStartupEntry& entry);

    shell::Shell& shell_;
    StartupSource source_;
    std::vector<StartupItem> startup_items_;
    bool built_ = false;
    shell::Card entries_card_;
    shell::Card registry_card_;
    shell::Card user_scope_card_;
    QPushButton* btn_load_ = nullptr;
    QPushButton* btn_disable_ = nullptr;
    QPushButton* btn_folder_ = nullptr;
    QPushButton* btn_restore_ = nullptr;
    QTableWidget* startup_table_ = nullptr;
    QTextEdit* console_ = nullptr;
};

}  // namespace tarvenix::systools
