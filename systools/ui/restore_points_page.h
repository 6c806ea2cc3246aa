#pragma once

#include <optional>
#include <vector>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "app/shell/page.h"
#include "app/shell/shell.h"
#include "systools/restore_points.h"

class QAction;

namespace tarvenix::systools {

class RestorePointsView;

// The "Latest Snapshot" of a list, newest first: the first entry's creation time, or "-".
QString latest_snapshot(const std::vector<RestorePoint>& points);

// The "Restore Points" tab's state and its operations: the newest Windows restore points and a manual
// creation with the operator's description. Nothing is loaded until the operator asks. Every run of the
// scripting shell is a short job of the shell's runner (owner: the page's id) within its time limit (30 s
// for the list, 90 s for a creation); while one runs, the action that would start another is off and the
// view (built on the tab's first show) disables its buttons. The creation is published as the action
// "create_restore_point", which the Event Log Center's button presses, with the tab's view built or not.
class RestorePointsPage : public QObject, public shell::Page {
    Q_OBJECT

public:
    explicit RestorePointsPage(shell::Shell& shell, QObject* parent = nullptr);
    ~RestorePointsPage() override;

    // Page
    QString id() const override { return QStringLiteral("restore_points"); }
    QString title() const override { return QStringLiteral("Restore Points"); }
    // Builds the view on the first call.
    QWidget* widget() override;
    QList<QAction*> actions() override;

    // Both start a short job and return; the result is shown when it ends.
    void refresh_restore_points();
    // Takes the restore points of a successful load: the list, the console text, the status.
    void show_restore_points(std::vector<RestorePoint> points);
    void create_restore_point();
    void open_system_restore_settings();

    // The list of the last successful load; row n of the view's table shows entry n.
    const std::vector<RestorePoint>& restore_points() const { return restore_points_; }
    // Whether a load has succeeded yet (the cards say "Manual" until one has).
    bool loaded() const { return loaded_; }
    const QString& console_text() const { return console_text_; }
    // The description field's text; a creation takes it as it stands when the creation is asked for.
    const QString& description() const { return description_; }
    void set_description(const QString& description) { description_ = description; }
    // Whether a listing or a creation runs or waits.
    bool busy() const;

signals:
    void restore_points_changed();
    void console_changed();
    void busy_changed(bool busy);

private:
    void show_busy(bool busy);
    void show_text(const QString& text);
    void show_load_failure(const QString& error);
    void show_creation_failure(const QString& error);
    // The end of a creation: console text, then by outcome the listing, the success dialog and the status,
    // or a warning.
    void show_creation(const RestorePointCreation& creation, const QString& shown,
                       const std::optional<std::vector<RestorePoint>>& points, const QString& list_error);

    shell::Shell& shell_;
    std::vector<RestorePoint> restore_points_;
    bool loaded_ = false;
    QString console_text_;
    QString description_;
    QAction* create_action_ = nullptr;
    QPointer<RestorePointsView> view_;
};

}  // namespace tarvenix::systools
