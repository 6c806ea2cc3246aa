// The Security Center's live protection: its panel in the Scan sub-tab's slot, its actions and settings, and
// the live threat alert.
#include <QAction>

#include "app/shell/constants.h"
#include "app/shell/guard.h"
#include "app/shell/paths.h"
#include "app/shell/published_action.h"
#include "platform/data_protection.h"
#include "security/threat_views.h"
#include "security/ui/live_protection.h"
#include "security/ui/security_center_page.h"
#include "security/ui/threat_alert_dialog.h"

namespace tarvenix::security {

using namespace tarvenix::shell;

void SecurityCenterPage::build_live_protection() {
    LiveProtectionHost host;
    host.badge = [this](const QString& text) {
        badge_text_ = text;
        emit badge_changed();
    };
    host.own_folders = [this] { return antivirus_scan_inputs().own_folders; };
    host.alert = [this](const ScanTallies& tallies) { show_live_alert(tallies); };
    host.results = results_;
    host.news = &news_.security;
    // The watcher shares the window's client, and so its request quota, with the scans.
    live_ = std::make_unique<LiveProtection>(shell_, client_, std::move(host));

    const struct {
        const char* name;
        const char* text;
        void (LiveProtection::*operation)();
    } commands[] = {
        {"start_live_protection", "Start Live Protection", &LiveProtection::start_live_protection},
        {"stop_live_protection", "Stop Live Protection", &LiveProtection::stop_live_protection},
    };
    // "Refresh Security Data" also refreshes the watch list and the live counts.
    for (QAction* action : published_actions_) {
        if (action->objectName() == QLatin1String("refresh_security_data")) {
            connect(action, &QAction::triggered, this, [this] {
                run_guarded(shell_, "Refresh Security Data", [this] {
                    live_->refresh_live_monitor_folder_box();
                    live_->refresh_live_monitor_stats();
                });
            });
        }
    }
    for (const auto& command : commands) {
        const auto operation = command.operation;
        published_actions_.append(make_published_action(
            this, command.name, command.text, [this, operation] { ((*live_).*operation)(); },
            [this](const QString& message) { shell_.log(message); }));
    }
}

SecurityCenterPage::~SecurityCenterPage() = default;

void SecurityCenterPage::load_settings(const QJsonObject& settings) {
    live_->load_settings(settings);
}

void SecurityCenterPage::save_settings(QJsonObject& settings) const {
    live_->save_settings(settings);
}

void SecurityCenterPage::runtime_services_ready() {
    live_->runtime_services_ready();
}

namespace {

// The kind of the one alert live detections raise and refresh.
const QString LIVE_ALERT = QStringLiteral("live-threat");

}  // namespace

void SecurityCenterPage::show_live_alert(const ScanTallies& tallies) {
    if (detection_rows_.empty()) {
        return;
    }
    // Raised from the watcher's news, so never modal: one alert for every live detection, refreshed in
    // place on each, so that a burst of downloads never stacks dialogs over each other.
    const ThreatAlertContent content = threat_alert_content(detection_rows_, tallies);
    if (auto* open = qobject_cast<ThreatAlertDialog*>(shell_.prompts().open_alert(LIVE_ALERT))) {
        open->set_content(content);
        open->raise();
        open->activateWindow();
        return;
    }
    auto alert = std::make_unique<ThreatAlertDialog>(shell_.window_widget());
    alert->setObjectName(QStringLiteral("liveThreatAlert"));
    alert->set_content(content);
    connect(alert.get(), &ThreatAlertDialog::open_threats_center, this,
            [this] { shell_.show_page(QStringLiteral("security/threats")); });
    shell_.prompts().show_alert(LIVE_ALERT, std::move(alert));
}

}  // namespace tarvenix::security
