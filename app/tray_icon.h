#pragma once

#include <functional>
#include <memory>

#include <QIcon>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>

class QMenu;

namespace tarvenix::app {

// The window's icon in the notification area. The window talks to this interface only, so tests hand in
// a recording one (the offscreen platform has no notification area).
class TrayIcon : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Whether the system has a notification area to put the icon in.
    virtual bool available() const = 0;
    virtual void set_icon(const QIcon& icon) = 0;
    virtual void set_tooltip(const QString& text) = 0;
    virtual void set_menu(QMenu* menu) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual bool is_visible() const = 0;
    // A balloon message with this icon, shown for `milliseconds`.
    virtual void show_message(const QString& title, const QString& text, QSystemTrayIcon::MessageIcon icon,
                              int milliseconds) = 0;

signals:
    // A click on the icon, of this kind.
    void activated(QSystemTrayIcon::ActivationReason reason);
};

// Makes the window's tray icon; the window owns what it returns.
using TrayFactory = std::function<std::unique_ptr<TrayIcon>()>;

// The system's notification area (QSystemTrayIcon).
std::unique_ptr<TrayIcon> make_system_tray_icon();

}  // namespace tarvenix::app
