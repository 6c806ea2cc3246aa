#include "support/gui/window_under_test.h"

#include "app/console_page.h"
#include "platform/system_facilities.h"
#include "support/gui/recording_tray.h"

namespace tarvenix::test {

WindowUnderTest::WindowUnderTest(bool admin, std::vector<std::string> drives, app::WindowServices services) {
    environment.prepend_path(fakebin_dir());
    for (const char* name :
         {"FAKEBIN_SFC_SCRIPT", "FAKEBIN_SFC_EXIT", "FAKEBIN_SFC_SLEEP_MS", "FAKEBIN_SFC_BOM",
          "FAKEBIN_DISM_SCRIPT", "FAKEBIN_DISM_EXIT", "FAKEBIN_DISM_SLEEP_MS", "FAKEBIN_CHKDSK_SCRIPT",
          "FAKEBIN_CHKDSK_EXIT", "FAKEBIN_CHKDSK_SLEEP_MS", "FAKEBIN_LOG"}) {
        environment.unset(name);
    }
    system.admin = admin;
    system.drives = std::move(drives);
    system.encoding = platform::system_facilities().console_encoding();
    system.home = test_home();
    // The offscreen platform has no notification area: a recording one stands in, made when the runtime
    // services start.
    if (!services.tray) {
        services.tray = [] { return std::make_unique<RecordingTray>(); };
    }
    // No test reaches outside: unless the test aims it at its own listeners, the header's internet check
    // has nothing to try and answers "No internet access detected" at once.
    if (services.internet_targets == app::internet_targets()) {
        services.internet_targets.clear();
    }
    auto scripted = std::make_unique<shell::ScriptedPrompts>();
    prompts = scripted.get();
    window = std::make_unique<app::TarvexWindow>(std::move(scripted), &system, std::move(services));
}

QString WindowUnderTest::console() const {
    return window->console_page()->plain_text();
}

RecordingTray* WindowUnderTest::tray() const {
    return dynamic_cast<RecordingTray*>(window->tray());
}

bool WindowUnderTest::wait_for_end(int timeout_ms) const {
    return wait_until([this] { return !window->is_task_running(); }, timeout_ms);
}

}  // namespace tarvenix::test
