#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QString>
#include <QTest>

#include "support/scripted_prompts.h"
#include "app/tarvex_window.h"
#include "support/fake_tools.h"

namespace tarvenix::test {

class RecordingTray;

// The temporary home folder every GUI suite runs under (HOME and USERPROFILE point here for the whole
// run, so the workspace data folder and "~" paths never touch the real one).
const std::filesystem::path& test_home();

// Turns the event loop until `done` holds; false after `timeout_ms`, so no test can hang.
template <class Predicate>
bool wait_until(Predicate done, int timeout_ms = 15000) {
    return QTest::qWaitFor(done, timeout_ms);
}

// The real main window as an operator would meet it, with what a test needs in place of the system:
// scripted prompts, a system whose administrator rights and drives the test chooses (host name
// "TEST-PC", home the test home), and the fake Windows tools first on PATH with their script variables
// cleared.
struct WindowUnderTest {
    // `services` aims the window's outside services at the test's stand-ins (a loopback VirusTotal).
    explicit WindowUnderTest(bool admin = false, std::vector<std::string> drives = {"C:"},
                             app::WindowServices services = {});

    ScopedEnvironment environment;
    FakeSystem system;
    shell::ScriptedPrompts* prompts = nullptr;
    std::unique_ptr<app::TarvexWindow> window;

    // The console text with every waiting line included.
    QString console() const;
    // The recording tray, once the runtime services made it (null before, or with another tray handed in).
    RecordingTray* tray() const;
    // Waits until the window has handled the end of the running task.
    bool wait_for_end(int timeout_ms = 15000) const;
};

}  // namespace tarvenix::test
