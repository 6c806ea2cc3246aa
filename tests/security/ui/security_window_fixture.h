#pragma once
// The real window aimed at a loopback VirusTotal, with a backup folder (and so a quarantine) under the
// test home: what the Security Center's tests share.
#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include <QTabWidget>

#include "app/shell/paths.h"
#include "security/ui/security_center_page.h"
#include "support/gui/opened_urls.h"
#include "support/gui/results_probe.h"
#include "support/gui/window_under_test.h"
#include "support/loopback_https_server.h"
#include "support/temp_dir.h"
#include "support/vt_replies.h"
#include "tests/support/gui/security_center_probe.h"

namespace tarvenix::test {

using namespace tarvenix::shell;
using namespace tarvenix::security;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

inline constexpr const char* KEY = "window-test-key";

// A fresh folder under the test home (the window's own folders live there too).
inline std::filesystem::path fresh_folder(const std::string& name) {
    const fs::path folder = test_home() / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

inline void write(const std::filesystem::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    write_bytes(path, bytes);
}

struct SecurityFixture {
    SecurityFixture() {
        t.environment.unset("VT_API_KEY");
        t.window->workspace().set_vt_api_key(QString::fromLatin1(KEY));
        t.window->workspace().set_backup_folder(path_to_qstring(backup));
    }

    static app::WindowServices services(const LoopbackHttpsServer& server) {
        app::WindowServices services;
        services.virus_total = loopback_vt_service(server);
        return services;
    }

    // The page as the window holds it: asking for it builds no view.
    SecurityCenterPage& page() {
        return dynamic_cast<SecurityCenterPage&>(*t.window->page(QStringLiteral("security")));
    }
    // The tab's widgets (the view is built by the call, as on the tab's first show).
    SecurityCenterWidgets view() { return security_center_widgets(page().widget()); }
    ResultsProbe results() { return ResultsProbe(*t.window); }
    QString current_tab() const {
        return t.window->frame().tabs->tabText(t.window->frame().tabs->currentIndex());
    }
    void choose_folder(const fs::path& folder) {
        t.prompts->path_answers.push_back(path_to_qstring(folder));
        view().btn_pick_vt_folder->click();
    }
    // The digests the service was asked about.
    std::set<std::string> looked_up() const {
        std::set<std::string> digests;
        for (const auto& request : server.requests()) {
            if (request.method == "GET") {
                digests.insert(request.target.substr(request.target.rfind('/') + 1));
            }
        }
        return digests;
    }
    // Waits until the page's short operations (a VirusTotal check, a digest) have ended.
    bool short_tasks_done(int timeout_ms = 15000) {
        return wait_until([this] { return !t.window->short_tasks().busy(QStringLiteral("security")); },
                          timeout_ms);
    }
    // Puts one finding into the results and selects it, as if a scan had reported it.
    void select_result(const FileIssue& issue) {
        results().handle_results({issue}, 1, 0);
        ASSERT_TRUE(results().get_selected_issue().has_value());
    }

    TempDir dir;
    LoopbackHttpsServer server{dir.path()};
    WindowUnderTest t{false, {"C:"}, services(server)};
    fs::path backup = fresh_folder("security-backups");
    OpenedUrls opened;
};

}  // namespace tarvenix::test
