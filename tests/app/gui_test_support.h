#pragma once

#include <filesystem>
#include <memory>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "app/shell/host_facts.h"
#include "app/shell/scripted_prompts.h"
#include "app/tarvex_window.h"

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

class FakeHostFacts : public HostFacts {
public:
    explicit FakeHostFacts(bool admin, QString host = QStringLiteral("TEST-PC"))
        : admin_(admin), host_(host) {}
    bool is_admin() const override { return admin_; }
    QString host_name() const override { return host_; }

private:
    bool admin_;
    QString host_;
};

// The real window with scripted prompts and chosen host facts.
struct WindowUnderTest {
    explicit WindowUnderTest(bool admin = false) {
        auto scripted = std::make_unique<ScriptedPrompts>();
        prompts = scripted.get();
        window = std::make_unique<TarvexWindow>(std::move(scripted), std::make_unique<FakeHostFacts>(admin));
    }
    ScriptedPrompts* prompts;
    std::unique_ptr<TarvexWindow> window;
};

}  // namespace tarvenix::test
