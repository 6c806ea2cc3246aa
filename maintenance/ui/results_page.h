#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "app/shell/page.h"
#include "app/shell/shell.h"
#include "maintenance/results_model.h"
#include "maintenance/ui/results_controller.h"

class QAction;
class QWidget;

namespace tarvenix::maintenance {

class ResultsView;

// The "Results" tab: the findings of the latest folder scan, folder repair or antivirus scan (the shared
// results model the application hands it) in a filterable, searchable, sortable table with a detail
// panel, and the actions on the selected finding. Its controller is made with the window; its view the
// first time the tab is shown. It publishes "export_csv", "open_report" and "open_backup", which the Scan
// Setup tab shows as buttons.
class ResultsPage : public QObject, public shell::Page {
    Q_OBJECT

public:
    ResultsPage(shell::Shell& shell, ResultsModel& results, ResultsNews news);
    // The view goes first: it observes the controller.
    ~ResultsPage() override;

    // Page
    QString id() const override { return QStringLiteral("results"); }
    QString title() const override { return QStringLiteral("Results"); }
    // Builds the view on the first call. Until then the controller keeps the visible list (the default
    // filter and sort) and its first row as the selection.
    QWidget* widget() override;
    QList<QAction*> actions() override { return controller_.published_actions(); }

    // The state and actions of the tab, with or without its widgets.
    ResultsController& controller() { return controller_; }

private:
    ResultsController controller_;
    QPointer<ResultsView> view_;
};

}  // namespace tarvenix::maintenance
