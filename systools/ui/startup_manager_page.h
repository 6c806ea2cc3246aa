#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

#include "app/shell/page.h"
#include "app/shell/shell.h"
#include "systools/startup_backup.h"
#include "systools/startup_items.h"
#include "systools/ui/startup_jobs.h"

namespace tarvenix::systools {

class StartupManagerView;

// How many of a list's entries are registry Run values, and how many belong to the user's own scope.
struct StartupCounts {
    int registry = 0;
    int user_scope = 0;
};
StartupCounts startup_counts(const std::vector<StartupItem>& items);

// The "Startup Manager" tab's state and its operations: what starts at logon, and the removal of a registry
// Run value with a saved copy that "Restore Removed Entry" writes back. Nothing is loaded until the operator
// asks. Every run of the scripting shell is a short job of the shell's runner (owner: the page's id) within
// its time limit (30 s for the list, 25 s for each registry read, removal or write); while one runs, the
// buttons that would start another are off in the view (built on the tab's first show). Where Windows'
// startup registry does not exist the list comes from the XDG autostart folders and is read only.
class StartupManagerPage : public QObject, public shell::Page {
    Q_OBJECT

public:
    explicit StartupManagerPage(shell::Shell& shell, QObject* parent = nullptr);
    ~StartupManagerPage() override;

    // Page
    QString id() const override { return QStringLiteral("startup_manager"); }
    QString title() const override { return QStringLiteral("Startup Manager"); }
    // Builds the view on the first call.
    QWidget* widget() override;

    // Where entries come from; the running system's source unless a test chooses.
    void set_startup_source(StartupSource source) { source_ = source; }
    // The file of saved removed entries: "startup_removed.json" in the workspace data folder.
    std::filesystem::path removed_entries_file() const;

    // These start short jobs and return; the results are shown when they end.
    void refresh_startup_items();
    // Takes the entries of a successful load: the list, the console text, the status.
    void show_startup_items(std::vector<StartupItem> items);
    // The entry the view's row `row` shows, or nothing (-1: no row selected).
    std::optional<StartupItem> startup_item_at(int row) const;
    // Disables the entry of the view's selected row `row`, after asking.
    void disable_selected_startup_item(int row);
    void open_startup_folder();
    void restore_removed_startup_entry();

    // The list of the last successful load; row n of the view's table shows entry n.
    const std::vector<StartupItem>& startup_items() const { return startup_items_; }
    // Whether a load has succeeded yet.
    bool loaded() const { return loaded_; }
    const QString& console_text() const { return console_text_; }
    // Whether one of the page's operations runs or waits.
    bool busy() const;

signals:
    void startup_items_changed();
    void console_changed();
    void busy_changed(bool busy);

private:
    void show_text(const QString& text);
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
    bool loaded_ = false;
    QString console_text_;
    QPointer<StartupManagerView> view_;
};

}  // namespace tarvenix::systools
