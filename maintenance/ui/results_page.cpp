/*
 * Joins a controller that lives as long as the page to a view built on first request and reused
 * afterwards.
 */
#include "maintenance/ui/results_page.h"

#include "maintenance/ui/results_view.h"

namespace tarvenix::maintenance {

ResultsPage::ResultsPage(shell::Shell& shell, ResultsModel& results, ResultsNews news)
    : controller_(shell, results, news, *this) {
    setObjectName(QStringLiteral("resultsPage"));
}

ResultsPage::~ResultsPage() {
    // The QPointer is null if the view was never built or a parent widget already deleted it, and
    // deleting null does nothing.
    delete view_.data();
}

QWidget* ResultsPage::widget() {
    if (view_.isNull()) {
        view_ = new ResultsView(controller_);
    }
    return view_.data();
}

}  // namespace tarvenix::maintenance
