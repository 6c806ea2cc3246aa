#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>

#include "app/shell/widgets.h"

namespace tarvenix::test {

// The Live Network tab's widgets as the operator finds them: the fields and the table by object name, the
// badge and the watch status by their styles, the buttons in their order, the cards by caption, the
// labels beside the badge and the search field by place, the three text boxes (trusted hosts, feed,
// summary) in their order. All null while the view is not built.
struct LiveNetworkWidgets {
    QLabel* badge = nullptr;
    QLabel* header_label = nullptr;
    QLabel* status_label = nullptr;
    QCheckBox* auto_start_check = nullptr;
    QList<QPushButton*> buttons;  // the twelve, in their order
    shell::Card live_connections;
    shell::Card established;
    shell::Card syn_sent;
    shell::Card time_wait;
    shell::Card external_peers;
    shell::Card top_remote_host;
    shell::Card burst_growth;
    shell::Card listening;
    shell::Card risk_level;
    shell::Card last_snapshot;
    QComboBox* state_combo = nullptr;
    QLineEdit* search_edit = nullptr;
    QLabel* visible_count_label = nullptr;
    QCheckBox* auto_block_check = nullptr;
    QComboBox* threshold_combo = nullptr;
    QTextEdit* allowlist_box = nullptr;
    QTableWidget* live_network_table = nullptr;
    QTextEdit* feed = nullptr;
    QTextEdit* summary_box = nullptr;
};

// The last label styled "muted" among `parent`'s own children (a panel's subtitle comes first).
inline QLabel* last_muted_label_of(QObject* parent) {
    const QList<QLabel*> labels =
        parent->findChildren<QLabel*>(QStringLiteral("muted"), Qt::FindDirectChildrenOnly);
    return labels.isEmpty() ? nullptr : labels.back();
}

// The stat card whose caption is `caption`.
inline shell::Card stat_card_captioned(QWidget* root, const QString& caption) {
    for (QFrame* frame : root->findChildren<QFrame*>(QStringLiteral("panel"))) {
        const QList<QLabel*> labels = frame->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
        if (labels.size() == 2 && labels[1]->objectName() == QLatin1String("muted") &&
            labels[1]->text() == caption) {
            return {frame, labels[0]};
        }
    }
    return {};
}

// The widgets of the Live Network view `view` (the page's widget(), or null).
inline LiveNetworkWidgets live_network_widgets(QWidget* view) {
    LiveNetworkWidgets w;
    if (view == nullptr) {
        return w;
    }
    w.badge = view->findChild<QLabel*>(QStringLiteral("chip"));
    w.header_label = w.badge != nullptr ? last_muted_label_of(w.badge->parentWidget()) : nullptr;
    w.status_label = view->findChild<QLabel*>(QStringLiteral("status"));
    w.auto_start_check = view->findChild<QCheckBox*>(QStringLiteral("live_network_auto_start_check"));
    w.buttons = view->findChildren<QPushButton*>();
    const struct {
        const char* caption;
        shell::Card* card;
    } cards[] = {{"Live Connections", &w.live_connections},
                 {"Established", &w.established},
                 {"SYN Sent", &w.syn_sent},
                 {"Time Wait", &w.time_wait},
                 {"External Peers", &w.external_peers},
                 {"Top Remote Host", &w.top_remote_host},
                 {"Burst Growth", &w.burst_growth},
                 {"Listening", &w.listening},
                 {"Risk Level", &w.risk_level},
                 {"Last Snapshot", &w.last_snapshot}};
    for (const auto& each : cards) {
        *each.card = stat_card_captioned(view, QString::fromLatin1(each.caption));
    }
    w.state_combo = view->findChild<QComboBox*>(QStringLiteral("live_network_state_combo"));
    w.search_edit = view->findChild<QLineEdit*>(QStringLiteral("live_network_search_edit"));
    w.visible_count_label =
        w.search_edit != nullptr ? last_muted_label_of(w.search_edit->parentWidget()) : nullptr;
    w.auto_block_check = view->findChild<QCheckBox*>(QStringLiteral("live_network_auto_block_check"));
    w.threshold_combo = view->findChild<QComboBox*>(QStringLiteral("live_network_threshold_combo"));
    w.live_network_table = view->findChild<QTableWidget*>(QStringLiteral("live_network_table"));
    // The trusted hosts box sits in the policy panel above the table, the feed and the summary beside it.
    QTextEdit* allowlist = nullptr;
    QList<QTextEdit*> boxes;
    for (QTextEdit* box : view->findChildren<QTextEdit*>(QStringLiteral("detailBox"))) {
        if (box->objectName() == QStringLiteral("detailBox") && w.live_network_table != nullptr &&
            !w.live_network_table->parentWidget()->isAncestorOf(box)) {
            allowlist = box;
        } else {
            boxes << box;
        }
    }
    boxes.prepend(allowlist);
    if (allowlist != nullptr && boxes.size() == 3) {
        w.allowlist_box = boxes[0];
        w.feed = boxes[1];
        w.summary_box = boxes[2];
    }
    return w;
}

}  // namespace tarvenix::test
