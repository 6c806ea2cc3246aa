#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QList>
#include <QObject>
#include <QString>

#include "app/shell/page.h"
#include "app/shell/shell.h"
#include "systools/event_log.h"

class QAction;

namespace tarvenix::systools {

class EventLogWindow;

// The Event Log Center's state and its operations (never a tab): the entries of the last successful load,
// the cards and the health verdict, the selected entry's detail and recommendation, the chosen log and
// level. A load is a short job of the shell's runner (owner: the page's id, at most 35 s); while it runs
// the menu's "Load Recent Events" is off and the view's load button follows. The view (the center's own
// non-modal window and its panel) is built when the center is first opened and shows what the page holds,
// so a load from the menu, or one that ends while the window is closed, is shown when it opens.
class EventLogPage : public QObject, public shell::Page {
    Q_OBJECT

public:
    explicit EventLogPage(shell::Shell& shell, QObject* parent = nullptr);
    ~EventLogPage() override;

    // Page
    QString id() const override { return QStringLiteral("event_log"); }
    QString title() const override { return QStringLiteral("Event Log Center"); }
    // The center's panel; builds the view on the first call.
    QWidget* widget() override;
    QList<QAction*> actions() override;
    bool has_tab() const override { return false; }
    void show_sub_page(const QString& sub_page_id) override;

    // Where entries come from; the running system's source unless a test chooses.
    void set_event_source(EventLogSource source) { source_ = source; }

    // Menu operations: show the center; show it, then load.
    void open_event_log_center();
    void load_event_logs_from_menu();
    void show_event_log_dialog();

    // Starts the load as a short job and returns; the entries are shown when it ends.
    void refresh_event_logs();
    // Takes the entries of a successful load of `log_name` with the filter `level`: the entries, cards,
    // verdict, texts and status.
    void show_loaded_events(EventLogLoad load, const QString& log_name, const QString& level);
    // The selected row of the view's table (-1 for none); a row within range shows its detail.
    void select_event_row(int row);
    void update_event_detail();
    void copy_selected_event();
    std::optional<EventLogEntry> selected_event_item() const;
    void run_event_recommended_action();
    void open_event_related_tool();
    void execute_event_action(const QString& action_name);
    void open_device_manager();
    void open_services_console();
    void open_event_viewer();

    // The entries of the last successful load; row n of the view's table shows entry n.
    const std::vector<EventLogEntry>& event_log_rows() const { return rows_; }
    int selected_row() const { return selected_row_; }
    // The cards: errors and top source of the last successful load, and the verdict ("Waiting" at first).
    int error_count() const { return errors_; }
    const QString& top_source() const { return top_source_; }
    const QString& health() const { return health_; }
    const QString& detail_text() const { return detail_text_; }
    const QString& recommendation() const { return recommendation_; }
    // The texts of "Run Recommended Action" and "Open Related Tool": the selected entry's plan's labels.
    const QString& primary_label() const { return primary_label_; }
    const QString& secondary_label() const { return secondary_label_; }
    // The chosen log and level filter, as the view's choices read; a load takes them trimmed.
    const QString& log_name() const { return log_name_; }
    const QString& level_filter() const { return level_filter_; }
    void set_log_name(const QString& log_name) { log_name_ = log_name; }
    void set_level_filter(const QString& level) { level_filter_ = level; }
    // Whether a load runs or waits.
    bool busy() const;

signals:
    // The entries changed: the table, "Loaded Events", "Errors" and "Top Source".
    void events_changed();
    void health_changed();
    // The detail box, the recommendation box or the action buttons' texts changed.
    void detail_changed();
    void busy_changed(bool busy);

private:
    EventLogWindow& center();
    void show_busy(bool busy);
    // A failed load: the warning, the "unreadable" verdict and text, the status; the entries stay.
    void show_load_failure(const QString& log_name, const QString& failure);
    void open_console(const char* console_file, const QString& status, const QString& detail,
                      const QString& failure);
    void start_scan_task(const QString& action_name);

    shell::Shell& shell_;
    EventLogSource source_;
    std::vector<EventLogEntry> rows_;
    int selected_row_ = -1;
    int errors_ = 0;
    QString top_source_;
    QString health_;
    QString detail_text_;
    QString recommendation_;
    QString primary_label_;
    QString secondary_label_;
    QString log_name_;
    QString level_filter_;
    QAction* open_action_ = nullptr;
    QAction* load_action_ = nullptr;
    QAction* event_viewer_action_ = nullptr;
    std::unique_ptr<EventLogWindow> center_;
};

}  // namespace tarvenix::systools
