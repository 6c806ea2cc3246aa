#pragma once

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

#include "app/shell/widgets.h"
#include "tests/support/gui/live_network_probe.h"
#include "tests/support/gui/results_probe.h"

namespace tarvenix::test {

// The "Live Download Protection" panel's widgets as the operator finds them: the panel by its title, the
// buttons by caption, the cards by caption, the boxes by the caption above them. All null while the
// Security Center's view is not built.
struct LiveProtectionWidgets {
    QFrame* panel = nullptr;
    QLabel* live_monitor_status_label = nullptr;  // "Watch Status"
    QCheckBox* live_monitor_auto_start_check = nullptr;
    QTextEdit* live_monitor_folder_box = nullptr;
    QPushButton* btn_start_live_monitor = nullptr;
    QPushButton* btn_stop_live_monitor = nullptr;
    QPushButton* btn_add_live_monitor_folder = nullptr;
    QPushButton* btn_reset_live_monitor_folders = nullptr;
    shell::Card live_scanned_card;
    shell::Card live_threats_card;
    shell::Card live_quarantined_card;
    QTextEdit* live_monitor_feed = nullptr;
};

// The text box in the same frame as the label `caption` under `root`.
inline QTextEdit* box_below_caption(QWidget* root, const QString& caption) {
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->text() == caption && label->parentWidget() != nullptr) {
            return label->parentWidget()->findChild<QTextEdit*>(QString(), Qt::FindDirectChildrenOnly);
        }
    }
    return nullptr;
}

// The panel inside `view` (the Security Center's view, or null).
inline LiveProtectionWidgets live_protection_widgets(QWidget* view) {
    LiveProtectionWidgets w;
    if (view == nullptr) {
        return w;
    }
    for (QLabel* title : view->findChildren<QLabel*>()) {
        if (title->text() == QLatin1String("Live Download Protection")) {
            w.panel = qobject_cast<QFrame*>(title->parentWidget());
        }
    }
    if (w.panel == nullptr) {
        return w;
    }
    w.live_monitor_status_label = w.panel->findChild<QLabel*>(QStringLiteral("status"));
    w.live_monitor_auto_start_check =
        w.panel->findChild<QCheckBox*>(QStringLiteral("live_monitor_auto_start_check"));
    w.live_monitor_folder_box = box_below_caption(w.panel, QStringLiteral("Watched Folders"));
    w.btn_start_live_monitor = button_captioned(w.panel, QStringLiteral("Start Live Protection"));
    w.btn_stop_live_monitor = button_captioned(w.panel, QStringLiteral("Stop Live Protection"));
    w.btn_add_live_monitor_folder = button_captioned(w.panel, QStringLiteral("Add Folder"));
    w.btn_reset_live_monitor_folders = button_captioned(w.panel, QStringLiteral("Reset Watch Folders"));
    w.live_scanned_card = stat_card_captioned(w.panel, QStringLiteral("Live Scanned"));
    w.live_threats_card = stat_card_captioned(w.panel, QStringLiteral("Live Threats"));
    w.live_quarantined_card = stat_card_captioned(w.panel, QStringLiteral("Live Quarantined"));
    w.live_monitor_feed = box_below_caption(w.panel, QStringLiteral("Live Activity Feed"));
    return w;
}

}  // namespace tarvenix::test
