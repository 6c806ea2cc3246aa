#include "app/shell/published_action.h"

#include <QAction>

#include "app/shell/guard.h"

namespace tarvenix::shell {

QAction* make_published_action(QObject* owner, const char* name, const char* text, std::function<void()> run,
                               std::function<void(const QString&)> report) {
    auto* action = new QAction(QString::fromUtf8(text), owner);
    action->setObjectName(QString::fromLatin1(name));
    QObject::connect(
        action, &QAction::triggered, owner,
        [text, run = std::move(run), report = std::move(report)] { run_guarded(text, run, report); });
    return action;
}

}  // namespace tarvenix::shell
