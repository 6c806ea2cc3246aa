#pragma once

#include <functional>
#include <vector>

#include <QWidget>

#include "app/shell/widgets.h"

class QLineEdit;
class QPushButton;
class QTableWidget;
class QTextEdit;

namespace tarvenix::network {

class NetworkResetPage;

// The widgets of the "Network Reset" tab, built on its first show. They show what the page holds (the
// cards, the adapter table, the console) and hand each button's press to the page; while an operation
// runs, the buttons that would start another are disabled. Tests find the widgets by their object names
// ("network_target_edit", "network_table", "detailBox", "host_name_label", "primary_ipv4_label",
// "active_adapters_label").
class NetworkResetView : public QWidget {
    Q_OBJECT

public:
    explicit NetworkResetView(NetworkResetPage& page, QWidget* parent = nullptr);

private:
    QWidget* build_overview_panel();
    QWidget* build_actions_panel();
    QWidget* build_console_panel();
    QPushButton* add_button(const char* text, std::function<void()> press, bool primary,
                            bool starts_operation);
    void show_overview();
    void show_console();
    void show_busy(bool busy);

    NetworkResetPage& page_;
    shell::Card host_card_;
    shell::Card primary_ipv4_card_;
    shell::Card active_adapters_card_;
    QLineEdit* network_target_edit_ = nullptr;
    QTableWidget* network_table_ = nullptr;
    QTextEdit* console_ = nullptr;
    // The buttons that start an operation, disabled while one runs.
    std::vector<QPushButton*> operation_buttons_;
};

}  // namespace tarvenix::network
