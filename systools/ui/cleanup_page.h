#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QObject>
#include <QString>

#include "app/shell/page.h"
#include "app/shell/shell.h"
#include "systools/cleanup_report.h"
#include "systools/privacy_cleanup.h"

class QAction;
class QWidget;

namespace tarvenix::systools {

// The privacy cleanup: three confirmation dialogs that preview every target, the runs on the window's
// thread and the result dialog. No tab of its own: the menus reach it through its actions
// ("open_registry_cleanup_dialog", "open_temp_cleanup_dialog", "open_browser_cookie_cleanup_dialog").
// The browser dialog edits the cookie keep-list, saved in Tarvenix's data folder.
class CleanupPage : public QObject, public shell::Page {
    Q_OBJECT

public:
    explicit CleanupPage(shell::Shell& shell, QObject* parent = nullptr);
    ~CleanupPage() override;

    QString id() const override { return QStringLiteral("privacy_cleanup"); }
    QString title() const override { return QStringLiteral("Privacy Cleanup"); }
    QWidget* widget() override;
    QList<QAction*> actions() override;
    bool has_tab() const override { return false; }

    // What the cleaners are given; by default the real system with Tarvenix's own folders protected.
    // Tests hand in their own folders.
    void set_cleanup_environment(CleanupEnvironment environment) { environment_ = std::move(environment); }
    CleanupEnvironment cleanup_environment() const;

    void open_registry_cleanup_dialog();
    void open_temp_cleanup_dialog();
    void open_browser_cookie_cleanup_dialog();
    // The generic confirmation: runs `handler` after the dialog closed on the action.
    void show_cleanup_action_dialog(const QString& title, const QString& subtitle, const QString& body,
                                    const QString& action_label, const std::function<void()>& handler,
                                    const QString& warning_text = QString(), const QStringList& preview = {});
    void show_cleanup_results_dialog(const QString& title, const QString& subtitle,
                                     const std::vector<std::pair<QString, QString>>& metrics,
                                     const QStringList& details);

    void run_registry_cleanup();
    void run_temp_cleanup(bool include_windows_temp = true);
    void run_browser_cookie_cleanup(bool include_cookies = true, bool include_history = true);

private:
    // The runs of a previewed plan: exactly what the dialog listed.
    void run_temp_plan(const TempCleanupPlan& plan, bool include_windows_temp,
                       const CleanupEnvironment& environment);
    void run_browser_plan(const BrowserCleanupPlan& plan, bool include_cookies, bool include_history,
                          const CookieKeepList& keep_sites);
    void report(const CleanupReport& report);

    shell::Shell& shell_;
    std::optional<CleanupEnvironment> environment_;
    std::unique_ptr<QWidget> widget_;
    QList<QAction*> actions_;
};

}  // namespace tarvenix::systools
