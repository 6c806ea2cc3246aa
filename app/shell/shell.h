#pragma once

#include <any>
#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include "app/shell/prompts.h"
#include "app/shell/short_tasks.h"
#include "app/shell/widgets.h"
#include "app/shell/worker.h"
#include "app/shell/workspace.h"
#include "engine/task_context.h"
#include "platform/system_facilities.h"

class QAbstractButton;
class QAction;
class QWidget;

namespace tarvenix::shell {

// The window's own news that any page may send and any page may follow, so pages never call each other:
// the results' change, the task's end, the security refresh, a tray notice and a quiet save. A feature's
// news is not here: each feature keeps its own as a struct of `News` (engine/news.h) in its folder, which
// the application makes and hands to the pages that send or follow it.
// Everything is sent and received on the GUI thread.
class ShellSignals : public QObject {
    Q_OBJECT

signals:
    // The current result list changed (views of the findings follow it).
    void results_changed();
    // "Refresh Security Data": every security view reloads what it shows.
    void security_refresh_requested();
    // A danger worth a balloon: the tray shows it (warning icon, 4000 ms) when the window has a tray.
    void tray_message_requested(const QString& title, const QString& message);
    // The background task ended and the window has shown its end.
    void task_finished(bool success, bool cancelled);
    // A page changed settings it owns and asks for the workspace to be saved without a dialog.
    void workspace_save_requested();
};

// What a page says about the task it starts.
struct TaskOptions {
    TaskProgress progress = TaskProgress::Busy;
    // Called on the GUI thread with each value the task publishes.
    std::function<void(const std::any&)> on_results;
    // Whether the task starts with a cleared console brought to the front. A short task on a page's own
    // items (a quarantine restore) leaves the operator on the page and the console as it is.
    bool show_console = true;
};

// What a page may ask of the main window. Pages reach the frame, the other pages and the task runner only
// through this interface and its signals, and never include the window itself. Everything here is for the
// GUI thread.
class Shell {
public:
    virtual ~Shell() = default;

    virtual QWidget* window_widget() = 0;
    // The operator's workspace fields and their change signals.
    virtual Workspace& workspace() = 0;
    virtual ShellSignals& shell_signals() = 0;
    // The one object every message box, question, chooser and operator dialog goes through.
    virtual Prompts& prompts() = 0;
    // The operating system's answers (administrator rights, drives, console encoding, host name) for the
    // engine calls pages make; tests hand the window another. Safe to use from a task's thread.
    virtual const platform::SystemFacilities& system() = 0;

    // One console line; the console scrolls to keep the end in view.
    virtual void log(const QString& message) = 0;
    // The status line; an omitted detail clears the detail label. Also rewrites the Operations Hub.
    virtual void set_status(const QString& text, const QString& detail = QString()) = 0;
    // The sidebar's "Live Insights" text.
    virtual void set_insights_text(const QString& text) = 0;
    // The progress bar filled to 100 (a percentage bar, whatever it showed).
    virtual void fill_progress() = 0;
    // The progress bar at 0 and the Task State card at "Standby".
    virtual void reset_task_view() = 0;
    virtual void save_console_log() = 0;
    // The console's whole text.
    virtual QString console_text() const = 0;
    // The workspace settings the window would save now: the workspace's keys, then each page's. Without
    // `protect_key` it holds no VirusTotal key in any form; with it, and the key box ticked, the key
    // protected for this user (which may throw).
    virtual QJsonObject settings_payload(bool protect_key = true) const = 0;

    // Brings the page (or sub-page, "security/threats") with this id to the front; false when no
    // registered page has it.
    virtual bool show_page(const QString& id) = 0;
    // The action a page published under this name, or null while no page publishes it.
    virtual QAction* page_action(const QString& name) = 0;
    // Makes `button` (on a page that shows another page's command) press the action published under
    // `action_name`, and follow its enabled state. Bound once every page is registered; until some page
    // publishes the action, the button stays disabled rather than doing nothing when pressed.
    virtual void show_action_on(QAbstractButton* button, const QString& action_name) = 0;

    // Starts `fn` as the background task unless one is running (then the operator is told and false comes
    // back).
    virtual bool start_worker(const QString& task_name, TaskFunction fn, TaskOptions options = {}) = 0;
    // The runner of short operations (tools, scripts, lookups) off the GUI thread; see short_tasks.h.
    // A page names itself as the owner (its id) and disables what would start another while it is busy.
    virtual ShortTasks& short_tasks() = 0;
    // Asks the running task to stop at its next check and ends the running short operations (dropping
    // the queued ones); tells the operator when nothing runs.
    virtual void request_stop() = 0;
    virtual bool is_task_running() const = 0;

    virtual void show_operation_success_dialog(const QString& title, const QString& subtitle,
                                               const QStringList& details) = 0;
    virtual void show_workspace_dialog(const QString& title, const QString& subtitle,
                                       const QString& detail) = 0;
};

}  // namespace tarvenix::shell
