/*
 * Wraps a QSystemTrayIcon behind the window's tray interface: calls go straight to the held Qt
 * object, and its clicks come back out through the interface's own signal.
 */
#include "app/tray_icon.h"

#include <QMenu>

namespace tarvenix::app {

namespace {

class SystemTrayIcon : public TrayIcon {
public:
    // Signal-to-signal connection: the reason for the click passes through unchanged.
    SystemTrayIcon() { connect(&icon_, &QSystemTrayIcon::activated, this, &TrayIcon::activated); }

    bool available() const override { return QSystemTrayIcon::isSystemTrayAvailable(); }
    void set_icon(const QIcon& icon) override { icon_.setIcon(icon); }
    void set_tooltip(const QString& text) override { icon_.setToolTip(text); }
    // Qt does not take ownership of the menu, so the caller must keep it alive while it is set.
    void set_menu(QMenu* menu) override { icon_.setContextMenu(menu); }
    void show() override { icon_.show(); }
    void hide() override { icon_.hide(); }
    bool is_visible() const override { return icon_.isVisible(); }
    void show_message(const QString& title, const QString& text, QSystemTrayIcon::MessageIcon icon,
                      int milliseconds) override {
        icon_.showMessage(title, text, icon, milliseconds);
    }

private:
    QSystemTrayIcon icon_;
};

}  // namespace

std::unique_ptr<TrayIcon> make_system_tray_icon() {
    return std::make_unique<SystemTrayIcon>();
}

}  // namespace tarvenix::app
