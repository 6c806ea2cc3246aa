#pragma once

#include <functional>
#include <memory>

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

class QAction;
class QWidget;

namespace tarvenix::shell {

class Shell;

// One page of the main window. A feature implements this next to its widgets and adds one line to the
// registration list in app/pages.cpp; the window builds its tab bar from that list, in the list's order.
// Everything here is called on the GUI thread.
class Page {
public:
    virtual ~Page() = default;

    // The page's id for navigation ("results"); also the first part of its sub-page ids.
    virtual QString id() const = 0;
    // The tab's text.
    virtual QString title() const = 0;
    // The page's widget. The window calls this the first time the page's tab is shown, so a page may build
    // its widgets here on the first call; a page built that way applies the common sizes
    // (shell::apply_common_sizes) to what it builds.
    virtual QWidget* widget() = 0;

    // The actions the page owns and publishes for menus, the tray and buttons on other parts of the
    // window, each named by its objectName ("open_antivirus_setup"). Asked once, right after the page is
    // made and before its widget, so the actions exist before the widgets do.
    virtual QList<QAction*> actions() { return {}; }
    // Sub-page ids the window may navigate to ("security/threats"); show_sub_page brings one forward.
    virtual QStringList sub_page_ids() const { return {}; }
    virtual void show_sub_page(const QString& /*sub_page_id*/) {}
    // False for a page shown in a window of its own rather than as a tab. Navigating to such a page calls
    // show_sub_page with the page's own id (or the sub-page's), and the page opens its window.
    virtual bool has_tab() const { return true; }

    // The settings keys the page owns, read from and written into the workspace settings object. A load
    // finds no saved file at all: settings_missing. "Reset Workspace to Defaults": reset_settings puts the
    // page's part of the form back (it leaves the page's saved keys alone).
    virtual void load_settings(const QJsonObject& /*settings*/) {}
    virtual void save_settings(QJsonObject& /*settings*/) const {}
    virtual void settings_missing() {}
    virtual void reset_settings() {}

    // The shell's 2000 ms metrics tick and its "runtime services ready" moment (after construction,
    // before the window is shown).
    virtual void metrics_tick() {}
    virtual void runtime_services_ready() {}
};

// Makes one page for the window; the page keeps `shell` for its whole life.
using PageFactory = std::function<std::unique_ptr<Page>(Shell& shell)>;

}  // namespace tarvenix::shell
