#include "systools/ui/cleanup_page.h"

#include <QAction>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QWidget>

#include "app/shell/constants.h"
#include "app/shell/paths.h"
#include "app/shell/published_action.h"
#include "systools/cookie_keep_list.h"
#include "systools/ui/cleanup_dialogs.h"

namespace tarvenix::systools {

using namespace tarvenix::shell;

namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

QStringList lines(const std::vector<std::string>& values) {
    QStringList list;
    for (const std::string& value : values) {
        list << text(value);
    }
    return list;
}

const QString REGISTRY_BODY =
    QStringList{
        QStringLiteral(
            "This maintenance action resets lightweight Explorer history areas used by Windows dialogs and "
            "quick-launch fields."),
        QString(),
        QStringLiteral("Items targeted:"),
        QStringLiteral("- Run command history"),
        QStringLiteral("- Explorer typed paths"),
        QStringLiteral("- Recent documents list"),
        QStringLiteral("- Open/Save dialog MRU history"),
        QString(),
        QStringLiteral("This does not remove installed applications or core system configuration."),
    }
        .join(QLatin1Char('\n'));

const QString TEMP_BODY =
    QStringList{
        QStringLiteral("Targets typically include:"),
        QStringLiteral("- Current user TEMP folder"),
        QStringLiteral("- Current user TMP folder"),
        QStringLiteral("- Optional Windows Temp folder"),
        QString(),
        QStringLiteral("Files currently in use by Windows or another application are skipped automatically."),
        QStringLiteral("Protected system locations may require Administrator rights."),
    }
        .join(QLatin1Char('\n'));

const QString BROWSER_BODY =
    QStringList{
        QStringLiteral("Supported browsers:"),
        QStringLiteral("- Google Chrome"),
        QStringLiteral("- Mozilla Firefox"),
        QStringLiteral("- Internet Explorer"),
        QString(),
        QStringLiteral(
            "Detected Chromium-based browsers already supported in the workstation build can also be "
            "cleaned when present."),
        QString(),
        QStringLiteral("Cookies remove stored web sessions and site login traces."),
        QStringLiteral("History removes visited page records and browser navigation databases."),
        // Firefox keeps its bookmarks in the same database as its history.
        QStringLiteral(
            "Firefox history is stored with its bookmarks (places.sqlite): cleaning Firefox history also "
            "removes its bookmarks."),
    }
        .join(QLatin1Char('\n'));

}  // namespace

CleanupPage::CleanupPage(Shell& shell, QObject* parent) : QObject(parent), shell_(shell) {
    const auto add_action = [this](const char* name, const char* label, void (CleanupPage::*slot)()) {
        actions_ << make_published_action(
            this, name, label, [this, slot] { (this->*slot)(); },
            [this](const QString& message) { shell_.log(message); });
    };
    add_action("open_registry_cleanup_dialog", "Clean Registry History",
               &CleanupPage::open_registry_cleanup_dialog);
    add_action("open_temp_cleanup_dialog", "Clean Temporary Files", &CleanupPage::open_temp_cleanup_dialog);
    add_action("open_browser_cookie_cleanup_dialog", "Clean Browser Cookies",
               &CleanupPage::open_browser_cookie_cleanup_dialog);
}

CleanupPage::~CleanupPage() = default;

QWidget* CleanupPage::widget() {
    // The cleanup lives in its dialogs; the page itself shows nothing.
    if (!widget_) {
        widget_ = std::make_unique<QWidget>();
    }
    return widget_.get();
}

QList<QAction*> CleanupPage::actions() {
    return actions_;
}

CleanupEnvironment CleanupPage::cleanup_environment() const {
    if (environment_) {
        return *environment_;
    }
    std::vector<std::filesystem::path> own = {USER_DATA_DIR(), shell_.workspace().quarantine_dir()};
    const QString backup = shell_.workspace().backup_folder().trimmed();
    if (!backup.isEmpty()) {
        own.push_back(expand_user_path(backup));
    }
    return system_cleanup_environment(shell_.system().home_folder(), own);
}

void CleanupPage::show_cleanup_action_dialog(const QString& title, const QString& subtitle,
                                             const QString& body, const QString& action_label,
                                             const std::function<void()>& handler,
                                             const QString& warning_text, const QStringList& preview) {
    CleanupActionDialog dialog(shell_.window_widget(), title, subtitle, body, action_label, warning_text,
                               QSize(720, 520));
    dialog.set_preview_lines(preview);
    shell_.prompts().run_dialog(dialog);
    if (dialog.action_chosen() && handler) {
        handler();
    }
}

void CleanupPage::show_cleanup_results_dialog(const QString& title, const QString& subtitle,
                                              const std::vector<std::pair<QString, QString>>& metrics,
                                              const QStringList& details) {
    const auto dialog = build_cleanup_results_dialog(shell_.window_widget(), title, subtitle, metrics,
                                                     details.join(QLatin1Char('\n')));
    shell_.prompts().run_dialog(*dialog);
}

void CleanupPage::open_registry_cleanup_dialog() {
    const CleanupEnvironment environment = cleanup_environment();
    show_cleanup_action_dialog(
        QStringLiteral("Registry Cleanup Center"),
        QStringLiteral(
            "Clear non-essential Windows shell history and recent-entry traces from the current user "
            "profile."),
        REGISTRY_BODY, QStringLiteral("Run Registry Cleanup"), [this] { run_registry_cleanup(); },
        QStringLiteral(
            "Recommended before or after maintenance sessions when you want a cleaner operator profile "
            "without touching system-critical registry areas."),
        lines(registry_preview_lines(preview_registry_history(environment.registry))));
}

void CleanupPage::open_temp_cleanup_dialog() {
    const CleanupEnvironment environment = cleanup_environment();
    const TempCleanupPlan plan = plan_temp_cleanup(environment);
    CleanupActionDialog dialog(
        shell_.window_widget(), QStringLiteral("Temporary Files Cleanup"),
        QStringLiteral(
            "Choose whether the cleanup should include protected system temporary folders in addition "
            "to user temp locations."),
        TEMP_BODY, QStringLiteral("Clean Temporary Files"),
        QStringLiteral(
            "For the most complete result, close installers, archive tools, and large applications that "
            "may still be using temporary files."),
        QSize(740, 520));
    QCheckBox* include = dialog.add_option(QStringLiteral("Include Windows Temp (system protected)"),
                                           shell_.system().is_admin(), QStringLiteral("includeWindowsTemp"));
    const auto preview = [&] {
        dialog.set_preview_lines(lines(temp_preview_lines(plan, include->isChecked())));
    };
    preview();
    connect(include, &QCheckBox::toggled, &dialog, preview);
    shell_.prompts().run_dialog(dialog);
    if (dialog.action_chosen()) {
        run_temp_plan(plan, include->isChecked(), environment);
    }
}

void CleanupPage::open_browser_cookie_cleanup_dialog() {
    const std::filesystem::path keep_file = USER_DATA_DIR() / COOKIE_KEEP_LIST_FILE;
    std::vector<std::string> saved_sites;
    try {
        saved_sites = load_cookie_keep_list(keep_file);
    } catch (const std::exception& error) {
        // Without its keep-list the run could delete cookies the operator chose to keep.
        shell_.prompts().warning(
            QStringLiteral("The cookie keep-list could not be read: %1").arg(text(error.what())));
        return;
    }
    const CleanupEnvironment environment = cleanup_environment();
    const BrowserCleanupPlan plan = plan_browser_cleanup(environment, true, true);
    CleanupActionDialog dialog(
        shell_.window_widget(), QStringLiteral("Browser Cleanup Center"),
        QStringLiteral(
            "Choose exactly what to remove from supported browser profiles before the cleanup starts."),
        BROWSER_BODY, QStringLiteral("Clean Browser Data"),
        QStringLiteral(
            "Close all browser windows first if you want the cleanup to remove as much browsing history "
            "and as many cookies as possible."),
        QSize(760, 560));
    QCheckBox* cookies =
        dialog.add_option(QStringLiteral("Clean Cookies"), true, QStringLiteral("cleanCookies"));
    QCheckBox* history =
        dialog.add_option(QStringLiteral("Clean History"), true, QStringLiteral("cleanHistory"));
    QPlainTextEdit* keep =
        dialog.add_editor(QStringLiteral("Sites whose cookies stay, one per line (with any listed, only "
                                         "other sites' cookies are removed):"),
                          text(cookie_keep_list_text(saved_sites)), QStringLiteral("cookieKeepList"));
    const auto sites = [keep] { return parse_cookie_keep_list(keep->toPlainText().toStdString()); };
    const auto preview = [&] {
        dialog.set_preview_lines(
            lines(browser_preview_lines(plan, cookies->isChecked(), history->isChecked(), sites())));
    };
    preview();
    connect(cookies, &QCheckBox::toggled, &dialog, preview);
    connect(history, &QCheckBox::toggled, &dialog, preview);
    connect(keep, &QPlainTextEdit::textChanged, &dialog, preview);
    dialog.set_validator([&] {
        if (!cookies->isChecked() && !history->isChecked()) {
            shell_.prompts().information(QStringLiteral("Select at least one browser cleanup option first."));
            return false;
        }
        return true;
    });
    shell_.prompts().run_dialog(dialog);
    if (!dialog.action_chosen()) {
        return;
    }
    const std::vector<std::string> chosen_sites = sites();
    if (chosen_sites != saved_sites) {
        try {
            ensure_user_data_dir();
            save_cookie_keep_list(keep_file, chosen_sites);
        } catch (const std::exception& error) {
            shell_.prompts().warning(
                QStringLiteral("The cookie keep-list could not be saved: %1").arg(text(error.what())));
        }
    }
    run_browser_plan(plan, cookies->isChecked(), history->isChecked(), chosen_sites);
}

void CleanupPage::run_registry_cleanup() {
    report(registry_cleanup_report(clean_registry_history(cleanup_environment().registry)));
}

void CleanupPage::run_temp_cleanup(bool include_windows_temp) {
    const CleanupEnvironment environment = cleanup_environment();
    run_temp_plan(plan_temp_cleanup(environment), include_windows_temp, environment);
}

void CleanupPage::run_browser_cookie_cleanup(bool include_cookies, bool include_history) {
    std::vector<std::string> sites;
    try {
        sites = load_cookie_keep_list(USER_DATA_DIR() / COOKIE_KEEP_LIST_FILE);
    } catch (const std::exception& error) {
        shell_.prompts().warning(
            QStringLiteral("The cookie keep-list could not be read: %1").arg(text(error.what())));
        return;
    }
    run_browser_plan(plan_browser_cleanup(cleanup_environment(), include_cookies, include_history),
                     include_cookies, include_history, sites);
}

void CleanupPage::run_temp_plan(const TempCleanupPlan& plan, bool include_windows_temp,
                                const CleanupEnvironment& environment) {
    report(temp_cleanup_report(run_temp_cleanup_plan(plan, include_windows_temp, environment),
                               include_windows_temp));
}

void CleanupPage::run_browser_plan(const BrowserCleanupPlan& plan, bool include_cookies, bool include_history,
                                   const CookieKeepList& keep_sites) {
    report(
        browser_cleanup_report(run_browser_cleanup_plan(plan, include_cookies, include_history, keep_sites),
                               include_cookies, include_history));
}

void CleanupPage::report(const CleanupReport& report) {
    shell_.log(text(report.console_line));
    shell_.set_status(text(report.status), text(report.status_detail));
    std::vector<std::pair<QString, QString>> metrics;
    for (const auto& [value, caption] : report.metrics) {
        metrics.emplace_back(text(value), text(caption));
    }
    show_cleanup_results_dialog(text(report.title), text(report.subtitle), metrics, lines(report.details));
}

}  // namespace tarvenix::systools
