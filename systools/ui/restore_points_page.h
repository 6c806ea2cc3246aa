#pragma once

#include <optional>
#include <vector>

#include <QString>
#include <QWidget>

#include "app/shell/page.h"
#include "app/shell/shell.h"
#include "systools/restore_points.h"

class QAction;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTextEdit;

namespace tarvenix::systools {

// The "Restore Points" tab: the newest Windows restore points and a manual creation with the operator's
// description. Nothing is loaded until the operator asks. Every run of the scripting shell is a short job
// of the shell's runner (owner: the page's id) within its time limit (30 s for the list, 90 s for a
// creation); while one runs, the buttons and the action that would start another are off. The creation is
// published as the action "create_restore_point", which the Event Log Center's button presses.
class RestorePointsPage : public QWidget, public shell::Page {
    Q_OBJECT

public:
    explicit RestorePointsPage(shell::Shell& shell, QWidget* parent = nullptr);

    // Page
    QString id() const override { return QStringLiteral("restore_points"); }
    QString title() const override { return QStringLiteral("Restore Points"); }
    // Builds the tab's content on the first call; each operation below builds it first too.
    QWidget* widget() override;
    QList<QAction*> actions() override;

    // Both start a short job and return; the result is shown when it ends.
    void refresh_restore_points();
    // Shows the restore points of a successful load: table, cards, console box, status.
    void show_restore_points(std::vector<RestorePoint> points);
    void create_restore_point();
    void open_system_restore_settings();

    // The list of the last successful load; row n of the table shows entry n.
    const std::vector<RestorePoint>& restore_points() const { return restore_points_; }

    QLineEdit* restore_description_edit() const { return restore_description_edit_; }
    QTableWidget* restore_points_table() const { return restore_points_table_; }
    QTextEdit* console() const { return console_; }
    QPushButton* load_button() const { return btn_load_; }
    QPushButton* create_button() const { return btn_create_; }
    QPushButton* protection_button() const { return btn_protection_; }
    const shell::Card& stored_card() const { return stored_card_; }
    const shell::Card& latest_card() const { return latest_card_; }
    const shell::Card& protection_card() const { return protection_card_; }

private:
    void build();
    void show_busy(bool busy);
    void show_load_failure(const QString& error);
    void show_creation_failure(const QString& error);
    // The end of a creation: console box, then by outcome the listing, the success dialog and the status,
    // or a warning.
    void show_creation(const RestorePointCreation& creation, const QString& shown,
                       const std::optional<std::vector<RestorePoint>>& points, const QString& list_error);

    shell::Shell& shell_;
    std::vector<RestorePoint> restore_points_;
    bool built_ = false;
    QAction* create_action_ = nullptr;
    shell::Card stored_card_;
    shell::Card latest_card_;
    shell::Card protection_card_;
    QLineEdit* restore_description_edit_ = nullptr;
    QPushButton* btn_load_ = nullptr;
    QPushButton* btn_create_ = nullptr;
    QPushButton* btn_protection_ = nullptr;
    QTableWidget* restore_points_table_ = nullptr;
    QTextEdit* console_ = nullptr;
};

}  // namespace tarvenix::systools
