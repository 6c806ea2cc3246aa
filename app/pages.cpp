// The registration list: one line per page, in the order of the window's tabs. A feature's page is added
// here and nowhere else.
#include "app/pages.h"

#include "app/console_page.h"
#include "maintenance/ui/results_page.h"
#include "maintenance/ui/scan_setup_page.h"
#include "network/ui/live_network_page.h"
#include "network/ui/network_reset_page.h"
#include "security/ui/quarantine_page.h"
#include "security/ui/security_center_page.h"
#include "systools/ui/cleanup_page.h"
#include "systools/ui/event_log_page.h"
#include "systools/ui/memory_optimizer_page.h"
#include "systools/ui/restore_points_page.h"
#include "systools/ui/startup_manager_page.h"

namespace tarvenix::app {

namespace {

template <class P>
shell::PageFactory page() {
    return [](shell::Shell& shell) { return std::make_unique<P>(shell); };
}

// A page made with the shell and one more argument the window holds.
template <class P, class A>
shell::PageFactory page(A& argument) {
    return [&argument](shell::Shell& shell) { return std::make_unique<P>(shell, argument); };
}

}  // namespace

std::vector<shell::PageFactory> registered_pages(const WindowServices& services,
                                                 maintenance::ResultsModel& results, FeatureNews& news,
                                                 maintenance::DiskRepairState& disk_repair) {
    const auto results_page = [&results, &news, &disk_repair](shell::Shell& shell) {
        return std::make_unique<maintenance::ResultsPage>(
            shell, results, maintenance::ResultsNews{news.maintenance, news.security, disk_repair});
    };
    const auto scan_setup = [&news, &disk_repair](shell::Shell& shell) {
        return std::make_unique<maintenance::ScanSetupPage>(shell, news.maintenance, disk_repair);
    };
    // The antivirus scan's findings go to the Results page's news.
    const auto security_center = [virus_total = services.virus_total, &results, &news](shell::Shell& shell) {
        return std::make_unique<security::SecurityCenterPage>(
            shell, security::SecurityCenterNews{news.security}, virus_total, &results);
    };
    // One line per page, whatever the formatter would pack.
    // clang-format off
    return {
        scan_setup,
        results_page,
        page<security::QuarantinePage>(news.security),
        page<ConsolePage>(),
        security_center,
        page<systools::MemoryOptimizerPage>(news.systools),
        page<network::NetworkResetPage>(),
        page<systools::RestorePointsPage>(),
        page<systools::StartupManagerPage>(),
        page<systools::EventLogPage>(),
        page<network::LiveNetworkPage>(),
        page<systools::CleanupPage>(),
    };
    // clang-format on
}

}  // namespace tarvenix::app
