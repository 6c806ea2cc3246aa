#include "systools/ui/restore_points_page.h"

#include "app/shell/published_action.h"

#include <optional>

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include "engine/error_text.h"
#include "platform/system_program.h"
#include "systools/ui/page_jobs.h"
#include "systools/ui/page_widgets.h"

namespace tarvenix::systools {

using namespace tarvenix::shell;

namespace {

const QString START_TEXT = QStringLiteral(
    "Restore Point Manager ready.\n"
    "\n"
    "Use 'Load Restore Points' to inspect the current Windows restore history.\n"
    "Use 'Create Restore Point' before major repair, quarantine cleanup, or startup changes.");

const QString NOT_CREATED = QStringLiteral(
    "Windows did not create the restore point. System Protection may be disabled or Administrator rights "
    "may be required.");

}  // namespace

RestorePointsPage::RestorePointsPage(Shell& shell, QWidget* parent) : QWidget(parent), shell_(shell) {
    setObjectName(QStringLiteral("restorePointsPage"));
    create_action_ = make_published_action(
        this, "create_restore_point", "Create Restore Point", [this] { create_restore_point(); },
        [this](const QString& message) { shell_.log(message); });
    // While a listing or a creation runs, nothing here starts another (the Event Log Center's button
    // follows the action).
    follow_busy(shell_, this, id(), [this](bool busy) { show_busy(busy); });
}

void RestorePointsPage::show_busy(bool busy) {
    create_action_->setEnabled(!busy);
    if (built_) {
        btn_load_->setEnabled(!busy);
        btn_create_->setEnabled(!busy);
    }
}

QList<QAction*> RestorePointsPage::actions() {
    return {create_action_};
}

QWidget* RestorePointsPage::widget() {
    if (!built_) {
        built_ = true;
        build();
    }
    return this;
}

void RestorePointsPage::build() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    QFrame* overview = make_panel(QStringLiteral("Restore Point Manager"),
                                  QStringLiteral("Create and review Windows restore points manually before "
                                                 "major repair or cleanup actions."),
                                  this);
    auto* cards = new QHBoxLayout;
    cards->setSpacing(10);
    stored_card_ = plain_stat_card(QStringLiteral("Stored Restore Points"), QStringLiteral("0"), overview);
    latest_card_ = plain_stat_card(QStringLiteral("Latest Snapshot"), QStringLiteral("-"), overview);
    protection_card_ =
        plain_stat_card(QStringLiteral("Protection State"), QStringLiteral("Manual"), overview);
    for (const Card* card : {&stored_card_, &latest_card_, &protection_card_}) {
        cards->addWidget(card->frame);
    }
    static_cast<QVBoxLayout*>(overview->layout())->addLayout(cards);
    layout->addWidget(overview);

    QFrame* actions_panel = make_panel(
        QStringLiteral("Restore Point Actions"),
        QStringLiteral("Manual restore point controls only. No automatic snapshots are created."), this);
    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    restore_description_edit_ =
        new QLineEdit(QString::fromUtf8(DEFAULT_RESTORE_DESCRIPTION.data(),
                                        static_cast<qsizetype>(DEFAULT_RESTORE_DESCRIPTION.size())),
                      actions_panel);
    restore_description_edit_->setObjectName(QStringLiteral("restore_description_edit"));
    restore_description_edit_->setPlaceholderText(QStringLiteral("Description for the new restore point"));
    btn_load_ = make_button(QStringLiteral("Load Restore Points"), actions_panel, "primary");
    btn_create_ = make_button(QStringLiteral("Create Restore Point"), actions_panel, "primary");
    btn_protection_ = make_button(QStringLiteral("Open System Protection"), actions_panel);
    grid->addWidget(new QLabel(QStringLiteral("Restore Point Description"), actions_panel), 0, 0);
    grid->addWidget(restore_description_edit_, 0, 1, 1, 3);
    grid->addWidget(btn_load_, 1, 0);
    grid->addWidget(btn_create_, 1, 1);
    grid->addWidget(btn_protection_, 1, 2);
    static_cast<QVBoxLayout*>(actions_panel->layout())->addLayout(grid);
    layout->addWidget(actions_panel);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    restore_points_table_ =
        make_list_table({QStringLiteral("Sequence"), QStringLiteral("Description"), QStringLiteral("Created"),
                         QStringLiteral("Type"), QStringLiteral("Event")},
                        {1}, splitter);
    restore_points_table_->setObjectName(QStringLiteral("restore_points_table"));
    QFrame* console_panel =
        make_panel(QStringLiteral("Restore Point Console"),
                   QStringLiteral("Operator-visible restore point results and guidance."), splitter);
    console_ = make_console_box(START_TEXT, console_panel);
    console_panel->layout()->addWidget(console_);
    splitter->addWidget(restore_points_table_);
    splitter->addWidget(console_panel);
    splitter->setStretchFactor(0, 4);
    splitter->setStretchFactor(1, 3);
    layout->addWidget(splitter, 1);

    apply_common_sizes(this, {restore_description_edit_});

    connect(btn_load_, &QPushButton::clicked, this, [this] { refresh_restore_points(); });
    connect(btn_create_, &QPushButton::clicked, create_action_, &QAction::trigger);
    connect(btn_protection_, &QPushButton::clicked, this, [this] { open_system_restore_settings(); });
    show_busy(shell_.short_tasks().busy(id()));
}

void RestorePointsPage::refresh_restore_points() {
    widget();
    run_page_job(
        shell_, id(), QStringLiteral("Load Restore Points"), [] { return restore_point_inventory(); },
        [this](const std::vector<RestorePoint>& points) { show_restore_points(points); },
        {[this](const QString& error) { show_load_failure(error); },
         [this] {
             shell_.set_status(QStringLiteral("Restore points not loaded"),
                               QStringLiteral("The restore point listing was stopped before it finished"));
         }});
}

void RestorePointsPage::show_load_failure(const QString& error) {
    shell_.prompts().warning(QStringLiteral("Restore points could not be loaded.\n\n") + error);
}

void RestorePointsPage::show_restore_points(std::vector<RestorePoint> points) {
    widget();
    restore_points_ = std::move(points);
    std::vector<QStringList> rows;
    rows.reserve(restore_points_.size());
    for (const RestorePoint& point : restore_points_) {
        rows.push_back(
            {qs(point.sequence), qs(point.description), qs(point.created), qs(point.type), qs(point.event)});
    }
    fill_list_table(restore_points_table_, rows);

    const qsizetype count = static_cast<qsizetype>(restore_points_.size());
    QString latest = QStringLiteral("-");
    if (!restore_points_.empty() && !restore_points_.front().created.empty()) {
        latest = qs(restore_points_.front().created);
    }
    set_stat(stored_card_, QString::number(count));
    set_stat(latest_card_, latest);
    set_stat(protection_card_, count > 0 ? QStringLiteral("Ready") : QStringLiteral("No snapshots"));
    console_->setPlainText(
        QStringLiteral("Loaded restore points: %1\nLatest snapshot: %2\n\nUse restore points before major "
                       "repair, registry cleanup, or startup changes.")
            .arg(count)
            .arg(latest));
    shell_.set_status(QStringLiteral("Restore points loaded"),
                      QStringLiteral("Windows restore point inventory was refreshed manually"));
}

namespace {

// A creation run and, when Windows made the restore point, the listing that follows it.
struct CreationRun {
    RestorePointCreation creation;
    std::optional<std::vector<RestorePoint>> points;
    QString list_error;
};

}  // namespace

void RestorePointsPage::create_restore_point() {
    widget();
    const std::string description = restore_description(restore_description_edit_->text().toStdString());
    const QString shown = qs(description);
    shell_.log(QStringLiteral("[>] Creating a Windows restore point: ") + shown);
    run_page_job(
        shell_, id(), QStringLiteral("Create Restore Point"),
        [description] {
            CreationRun run;
            run.creation = run_restore_point_creation(description);
            if (run.creation.outcome == RestorePointOutcome::created) {
                try {
                    run.points = restore_point_inventory();
                } catch (const std::exception& error) {
                    run.list_error = QString::fromStdString(error_text(error));
                }
            }
            return run;
        },
        [this, shown](const CreationRun& run) {
            show_creation(run.creation, shown, run.points, run.list_error);
        },
        {[this](const QString& error) { show_creation_failure(error); },
         [this] {
             shell_.set_status(
                 QStringLiteral("Restore point creation stopped"),
                 QStringLiteral("Windows may still have made it: load the restore points to see"));
         }});
}

void RestorePointsPage::show_creation_failure(const QString& error) {
    shell_.log(QStringLiteral("[-] Restore point creation failed: ") + error);
    shell_.prompts().warning(QStringLiteral("Restore point creation failed.\n\n") + error);
}

void RestorePointsPage::show_creation(const RestorePointCreation& creation, const QString& shown,
                                      const std::optional<std::vector<RestorePoint>>& points,
                                      const QString& list_error) {
    widget();
    if (creation.outcome == RestorePointOutcome::failed) {
        show_creation_failure(qs(creation.error));
        return;
    }
    console_->setPlainText(creation.console.empty()
                               ? QStringLiteral("Restore point command completed without console output.")
                               : qs(creation.console));
    switch (creation.outcome) {
        case RestorePointOutcome::created:
            shell_.log(QStringLiteral("[+] Restore point created: ") + shown);
            if (points) {
                show_restore_points(*points);
            } else {
                show_load_failure(list_error);
            }
            shell_.show_operation_success_dialog(
                QStringLiteral("Restore Point Created"),
                QStringLiteral("Tarvenix created a manual Windows restore point successfully."),
                {QStringLiteral("Description: ") + shown,
                 QStringLiteral(
                     "Recommendation: use restore points before startup cleanup, service changes, or "
                     "deep repair operations.")});
            shell_.set_status(QStringLiteral("Restore point created"),
                              QStringLiteral("Windows restore point created: ") + shown);
            return;
        case RestorePointOutcome::skipped_recent: {
            const QString newest =
                QStringLiteral("sequence %1, created %2")
                    .arg(qs(creation.newest_sequence),
                         creation.newest_created.empty() ? QStringLiteral("-") : qs(creation.newest_created));
            shell_.log(QStringLiteral("[!] Windows skipped the restore point; the newest is ") + newest);
            shell_.prompts().warning(
                QStringLiteral(
                    "Windows skipped the new restore point: one was already created within the last "
                    "24 hours, and Windows makes no other until that time has passed.\n\n"
                    "Newest restore point: %1.")
                    .arg(newest));
            shell_.set_status(QStringLiteral("Restore point skipped"),
                              QStringLiteral("Windows kept its restore point from the last 24 hours"));
            return;
        }
        case RestorePointOutcome::not_confirmed:
            shell_.log(QStringLiteral("[!] Windows reported no error, but no new restore point is listed."));
            shell_.prompts().warning(QStringLiteral(
                "Windows reported no error, but no new restore point appears in its list. System "
                "Protection may be disabled for the system drive."));
            return;
        case RestorePointOutcome::refused:
        case RestorePointOutcome::failed:
            break;
    }
    shell_.log(QStringLiteral("[-] Windows did not create the restore point."));
    shell_.prompts().warning(NOT_CREATED);
}

void RestorePointsPage::open_system_restore_settings() {
    widget();
    if (const auto error = platform::start_system_program("SystemPropertiesProtection.exe", {})) {
        shell_.prompts().warning(QStringLiteral("System Protection could not be opened.\n\n") + qs(*error));
        return;
    }
    shell_.set_status(QStringLiteral("System Protection opened"),
                      QStringLiteral("Windows System Protection settings were opened"));
}

}  // namespace tarvenix::systools
