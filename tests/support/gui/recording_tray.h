/*
 * Stands in for the system's notification area: calls from the window leave their last state in
 * public fields that a test reads, while click() sends a signal the other way. Messages are the
 * exception, as they pile up in order.
 */
#pragma once

#include <QMenu>
#include <QStringList>

#include "app/tray_icon.h"

namespace tarvenix::test {

// A notification area for tests: it records what the window shows in it, and a test clicks it by emitting
// `activated`.
class RecordingTray : public app::TrayIcon {
    Q_OBJECT

public:
    explicit RecordingTray(bool available = true) : available_(available) {}

    bool available() const override { return available_; }
    // Only whether an icon was set is kept, not which one.
    void set_icon(const QIcon& icon) override { has_icon = !icon.isNull(); }
    void set_tooltip(const QString& text) override { tooltip = text; }
    // The menu is not owned here; the pointer is good only while its owner keeps it.
    void set_menu(QMenu* shown) override { menu = shown; }
    void show() override { visible = true; }
    void hide() override { visible = false; }
    bool is_visible() const override { return visible; }
    void show_message(const QString& title, const QString& text, QSystemTrayIcon::MessageIcon icon,
                      int milliseconds) override {
        // Gives for example "Done|3 files|information|5000"; an icon other than Warning counts as
        // information.
        messages << title + QLatin1Char('|') + text + QLatin1Char('|') +
                        (icon == QSystemTrayIcon::Warning ? QStringLiteral("warning|")
                                                          : QStringLiteral("information|")) +
                        QString::number(milliseconds);
    }
    void click(QSystemTrayIcon::ActivationReason reason) { emit activated(reason); }

    bool has_icon = false;
    bool visible = false;
    QString tooltip;
    QMenu* menu = nullptr;
    QStringList messages;  // "title|text|information or warning|milliseconds"

private:
    bool available_;
};

}  // namespace tarvenix::test
