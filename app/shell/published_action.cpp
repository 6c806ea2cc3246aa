/*
 * Builds actions whose press runs a callback through run_guarded, with a second callback for
 * reporting failures. make_page_command() wraps its callback so the page's widgets exist first,
 * then leaves the rest to make_published_action().
 */
#include "app/shell/published_action.h"

#include <QAction>

#include "app/shell/guard.h"
#include "app/shell/page.h"

namespace tarvenix::shell {

QAction* make_published_action(QObject* owner, const char* name, const char* text, std::function<void()> run,
                               std::function<void(const QString&)> report) {
    auto* action = new QAction(QString::fromUtf8(text), owner);
    action->setObjectName(QString::fromLatin1(name));
    // `owner` is also the connection's context, so its destruction disconnects the lambda. `text`
    // is captured as a bare pointer and must outlive the action, as a string literal does.
    QObject::connect(
        action, &QAction::triggered, owner,
        [text, run = std::move(run), report = std::move(report)] { run_guarded(text, run, report); });
    return action;
}

QAction* make_page_command(Page& page, QObject* owner, const char* name, const char* text,
                           std::function<void()> run, std::function<void(const QString&)> report) {
    // The page is captured by reference and must outlive the action.
    return make_published_action(
        owner, name, text,
        [&page, run = std::move(run)] {
            page.widget();
            run();
        },
        std::move(report));
}

}  // namespace tarvenix::shell
