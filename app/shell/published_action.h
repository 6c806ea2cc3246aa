#pragma once

#include <functional>

#include <QString>

class QAction;
class QObject;

namespace tarvenix::shell {

class Page;

// The action a page (or the window) publishes for the menus, the tray and buttons elsewhere: named
// `name` (its objectName), shown as `text`, owned by `owner`. A press runs `run` through run_guarded and
// hands a failure to `report`.
QAction* make_published_action(QObject* owner, const char* name, const char* text, std::function<void()> run,
                               std::function<void(const QString&)> report);

// A page's command, which may come from a menu before the page's tab was ever shown: the page's widgets
// are built first (Page::widget()), then `run`.
QAction* make_page_command(Page& page, QObject* owner, const char* name, const char* text,
                           std::function<void()> run, std::function<void(const QString&)> report);

}  // namespace tarvenix::shell
