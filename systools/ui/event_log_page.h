#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

#include "app/shell/page.h"
#include "app/shell/shell.h"
#include "systools/event_log.h"

class QAction;
class QComboBox;
class QDialog;
class QPushButton;
class QTableWidget;
class QTextEdit;
class QWidget;

namespace tarvenix::systools {

// The Event Log Center: a panel built once and shown in a non-modal window of its own (never a tab). While
// the window is closed the panel waits, hidden, in `event_log_host`, so its entries, cards and selection
// survive closing and reopening. A load is a short job of the shell's runner (owner: the page's id, at most
// 35 s); while it runs the load button and the menu's load action are off, and the window stays usable.
class EventLogPage : public QObject, public shell::Page {
    Q_OBJECT

public:
    explicit EventLogPage(shell::Shell& shell, QObject* parent = nullptr);
    ~EventLogPage() override;

    // Page
    QString id() const override { return QStringLiteral("event_log"); }
    QString title() const override { return QStringLiteral("Event Log Center"); }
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
    void restore_event_log_widget();

    // Starts the load as a short job and returns; the entries are shown when it ends.
    void refresh_event_logs();
    // Shows the entries of a successful load of `log_name` with the filter `level`: table, cards, verdict,
    // status.
    void show_loaded_events(EventLogLoad load, const QString& log_name, const QString& level);
    void update_event_detail();
    void copy_selected_event();
    std::optional<EventLogEntry> selected_event_item() const;
    void run_event_recommended_action();
    void open_event_related_tool();
    void execute_event_action(const QString& action_name);
    void open_device_manager();
    void open_services_console();
    void open_event_viewer();
    void set_event_health_visual(const QString& value);

    // The center's window while it is open, else null.
    QDialog* event_log_dialog() const { return dialog_; }
    QWidget* event_log_host() const { return host_.get(); }
    QWidget* panel() { return widget(); }
    const std::vector<EventLogEntry>& event_log_rows() const { return rows_; }

    QComboBox* log_combo() { return ensure_built().log_combo; }
    QComboBox* level_combo() { return ensure_built().level_combo; }
    QTableWidget* event_table() { return ensure_built().event_table; }
    QTextEdit* recommendation_box() { return ensure_built().recommendation_box; }
    QTextEdit* detail_box() { return ensure_built().detail_box; }
    const shell::Card& loaded_card() { return ensure_built().loaded_card; }
    const shell::Card& errors_card() { return ensure_built().errors_card; }
    const shell::Card& top_source_card() { return ensure_built().top_source_card; }
    const shell::Card& health_card() { return ensure_built().health_card; }
    QPushButton* load_button() { return ensure_built().btn_load; }
    QPushButton* copy_button() { return ensure_built().btn_copy; }
    QPushButton* event_viewer_button() { return ensure_built().btn_event_viewer; }
    QPushButton* recommended_button() { return ensure_built().btn_recommended; }
    QPushButton* related_button() { return ensure_built().btn_related; }
    QPushButton* restore_point_button() { return ensure_built().btn_restore_point; }

private:
    struct Widgets {
        QWidget* panel = nullptr;
        shell::Card loaded_card;
        shell::Card errors_card;
        shell::Card top_source_card;
        shell::Card health_card;
        QComboBox* log_combo = nullptr;
        QComboBox* level_combo = nullptr;
        QPushButton* btn_load = nullptr;
        QPushButton* btn_copy = nullptr;
        QPushButton* btn_event_viewer = nullptr;
        QPushButton* btn_recommended = nullptr;
        QPushButton* btn_related = nullptr;
        QPushButton* btn_restore_point = nullptr;
        QTextEdit* recommendation_box = nullptr;
        QTableWidget* event_table = nullptr;
        QTextEdit* detail_box = nullptr;
    };

    Widgets& ensure_built();
    void build();
    void fill_table();
    void show_busy(bool busy);
    // A failed load: the warning, the "unreadable" verdict and text, the status; the entries stay.
    void show_load_failure(const QString& log_name, const QString& failure);
    void open_console(const char* console_file, const QString& status, const QString& detail,
                      const QString& failure);
    void start_scan_task(const QString& action_name);

    shell::Shell& shell_;
    EventLogSource source_;
    std::unique_ptr<QWidget> host_;
    Widgets w_;
    bool built_ = false;
    QPointer<QDialog> dialog_;
    std::vector<EventLogEntry> rows_;
    QAction* open_action_ = nullptr;
    QAction* load_action_ = nullptr;
    QAction* event_viewer_action_ = nullptr;
};

}  // namespace tarvenix::systools
