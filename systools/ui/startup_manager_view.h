#pragma once

#include <QWidget>

#include "app/shell/widgets.h"

class QPushButton;
class QTableWidget;
class QTextEdit;

namespace tarvenix::systools {

class StartupManagerPage;

// The widgets of the "Startup Manager" tab, built on its first show. They show what the page holds (the
// cards, the table, the console box) and hand each button's press to the page, the disabling with the
// table's selected row as it stands then. While an operation runs, the buttons that would start another
// are disabled. Tests find the widgets by their object names ("startup_table", "detailBox",
// "startup_entries_label", "registry_run_label", "user_scope_label") and the buttons by their texts.
class StartupManagerView : public QWidget {
    Q_OBJECT

public:
    explicit StartupManagerView(StartupManagerPage& page, QWidget* parent = nullptr);

private:
    void show_startup_items();
    void show_console();
    void show_busy(bool busy);

    StartupManagerPage& page_;
    shell::Card entries_card_;
    shell::Card registry_card_;
    shell::Card user_scope_card_;
    QPushButton* btn_load_ = nullptr;
    QPushButton* btn_disable_ = nullptr;
    QPushButton* btn_restore_ = nullptr;
    QTableWidget* startup_table_ = nullptr;
    QTextEdit* console_ = nullptr;
};

}  // namespace tarvenix::systools
