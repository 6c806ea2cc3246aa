#pragma once

#include <QWidget>

#include "app/shell/widgets.h"

class QLineEdit;
class QPushButton;
class QTableWidget;
class QTextEdit;

namespace tarvenix::systools {

class RestorePointsPage;

// The widgets of the "Restore Points" tab, built on its first show. They show what the page holds (the
// cards, the table, the console box) and hand each button's press to the page; the description field's
// text goes to the page as it is typed. While an operation runs, the buttons that would start another are
// disabled. Tests find the widgets by their object names ("restore_description_edit",
// "restore_points_table", "detailBox", "stored_points_label", "latest_snapshot_label",
// "protection_state_label") and the buttons by their texts.
class RestorePointsView : public QWidget {
    Q_OBJECT

public:
    RestorePointsView(RestorePointsPage& page, QAction* create_action, QWidget* parent = nullptr);

private:
    void show_restore_points();
    void show_console();
    void show_busy(bool busy);

    RestorePointsPage& page_;
    shell::Card stored_card_;
    shell::Card latest_card_;
    shell::Card protection_card_;
    QLineEdit* restore_description_edit_ = nullptr;
    QPushButton* btn_load_ = nullptr;
    QPushButton* btn_create_ = nullptr;
    QTableWidget* restore_points_table_ = nullptr;
    QTextEdit* console_ = nullptr;
};

}  // namespace tarvenix::systools
