#pragma once

#include <filesystem>
#include <memory>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "app/shell/scripted_prompts.h"
#include "app/tarvex_window.h"
#include "support/fake_tools.h"

namespace tarvenix::test {

// The temporary home folder every GUI test runs under (HOME points here for the whole run).
const std::filesystem::path& test_home();

// Turns the event loop until `done` holds; false after `timeout_ms` so no test can hang.
template <class Predicate>
bool wait_until(Predicate done, int timeout_ms = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeout_ms) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

using namespace tarvenix::app;
using namespace tarvenix::maintenance;
using namespace tarvenix::security;
using namespace tarvenix::shell;

// The running system's answers, except administrator rights and the host name ("TEST-PC"), which the
// test chooses.
inline FakeSystem host_system(bool admin) {
    const platform::SystemFacilities& real = platform::system_facilities();
    FakeSystem system;
    system.admin = admin;
    system.drives = real.available_drives();
    system.encoding = real.console_encoding();
    system.home = real.home_folder();
    return system;
}

// The real window with scripted prompts and a system with chosen administrator rights.
struct WindowUnderTest {
    explicit WindowUnderTest(bool admin = false) : system(host_system(admin)) {
        auto scripted = std::make_unique<ScriptedPrompts>();
        prompts = scripted.get();
        window = std::make_unique<TarvexWindow>(std::move(scripted), &system);
    }
    FakeSystem system;
    ScriptedPrompts* prompts;
    std::unique_ptr<TarvexWindow> window;
};

}  // namespace tarvenix::test
