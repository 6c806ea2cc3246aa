#include "systools/ui/restore_points_page.h"

#include <optional>

#include <QAction>

#include "app/shell/published_action.h"

#include "engine/error_text.h"
#include "platform/system_program.h"
#include "systools/restore_point_text.h"
#include "systools/ui/page_jobs.h"
#include "systools/ui/page_widgets.h"
#include "systools/ui/restore_points_view.h"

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

QString latest_snapshot(const std::vector<RestorePoint>& points) {
    if (!points.empty() && !points.front().created.empty()) {
        return qs(restore_point_time_text(points.front().created));
    }
    return QStringLiteral("-");
}

RestorePointsPage::RestorePointsPage(Shell& shell, QObject* parent)
    : QObject(parent),
      shell_(shell),
      console_text_(START_TEXT),
      description_(QString::fromUtf8(DEFAULT_RESTORE_DESCRIPTION.data(),
                                     static_cast<qsizetype>(DEFAULT_RESTORE_DESCRIPTION.size()))) {
    setObjectName(QStringLiteral("restorePoints"));
    create_action_ = make_published_action(
        this, "create_restore_point", "Create Restore Point", [this] { create_restore_point(); },
        [this](const QString& message) { shell_.log(message); });
    // While a listing or a creation runs, nothing here starts another (the Event Log Center's button
    // follows the action).
    follow_busy(shell_, this, id(), [this](bool busy) { show_busy(busy); });
}

RestorePointsPage::~RestorePointsPage() {
    // A view the window never took into a tab has no parent to end it.
    if (view_ && view_->parent() == nullptr) {
        delete view_.data();
    }
}

void RestorePointsPage::show_busy(bool busy) {
    create_action_->setEnabled(!busy);
    emit busy_changed(busy);
}

bool RestorePointsPage::busy() const {
    return shell_.short_tasks().busy(id());
}

QList<QAction*> RestorePointsPage::actions() {
    return {create_action_};
}

QWidget* RestorePointsPage::widget() {
    if (!view_) {
        view_ = new RestorePointsView(*this, create_action_);
    }
    return view_;
}

void RestorePointsPage::show_text(const QString& text) {
    console_text_ = text;
    emit console_changed();
}

void RestorePointsPage::refresh_restore_points() {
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
    restore_points_ = std::move(points);
    loaded_ = true;
    emit restore_points_changed();

    const qsizetype count = static_cast<qsizetype>(restore_points_.size());
    const QString latest = latest_snapshot(restore_points_);
    show_text(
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
    const std::string description = restore_description(description_.toStdString());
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
    if (creation.outcome == RestorePointOutcome::failed) {
        show_creation_failure(qs(creation.error));
        return;
    }
    show_text(creation.console.empty()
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
            const QString newest = QStringLiteral("sequence %1, created %2")
                                       .arg(qs(creation.newest_sequence),
                                            creation.newest_created.empty()
                                                ? QStringLiteral("-")
                                                : qs(restore_point_time_text(creation.newest_created)));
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
    if (const platform::Outcome opened = platform::start_system_program("SystemPropertiesProtection.exe", {});
        opened.failed()) {
        shell_.prompts().warning(QStringLiteral("System Protection could not be opened.\n\n") +
                                 qs(opened.message()));
        return;
    }
    shell_.set_status(QStringLiteral("System Protection opened"),
                      QStringLiteral("Windows System Protection settings were opened"));
}

}  // namespace tarvenix::systools
