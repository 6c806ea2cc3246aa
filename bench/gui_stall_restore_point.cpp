// The window's longest event-loop stall while a restore point is created. A stand-in "powershell" first on
// PATH takes 10 s over the creation (then answers the listing that follows at once); a 10 ms timer on the
// GUI thread beats meanwhile, and the longest time between two beats, from the press of "Create Restore
// Point" to the end of the operation (its final status), is how long the window stood still. Prints
// "MS gui-stall-restore-point <longest gap>" (goal <= 100).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

#include <unistd.h>

#include "support/scripted_prompts.h"
#include "app/tarvex_window.h"

namespace fs = std::filesystem;

namespace {

// The creation (its script, Base64 of UTF-16LE in the last argument, names Checkpoint-Computer) sleeps
// and reports a new restore point; any other run is the listing and prints it at once.
constexpr const char* FAKE_POWERSHELL = R"(#!/bin/sh
for last; do :; done
if printf '%s' "$last" | base64 -d 2>/dev/null | tr -d '\000' | grep -q Checkpoint-Computer; then
    sleep "$FAKE_SLEEP_S"
    echo 'TARVENIX-RESTORE-RESULT {"before":"41","after":"42","created":"01/01/2027 14:40:00"}'
else
    echo '{"sequence":"42","description":"Bench","created":"01/01/2027 14:40:00","type":"12","event":"100"}'
fi
)";

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const int sleep_s = argc > 1 ? std::atoi(argv[1]) : 10;

    char folder_template[] = "/tmp/tarvenix-stall-XXXXXX";
    if (mkdtemp(folder_template) == nullptr) {
        std::perror("mkdtemp");
        return 2;
    }
    const fs::path folder = folder_template;
    const fs::path fake = folder / "powershell";
    std::ofstream(fake) << FAKE_POWERSHELL;
    fs::permissions(fake, fs::perms::owner_all);
    // A home of its own, so the window's workspace file is never the operator's.
    fs::create_directories(folder / "home");
    qputenv("HOME", QByteArray::fromStdString((folder / "home").string()));
    qputenv("PATH", QByteArray::fromStdString(folder.string()) + ":" + qgetenv("PATH"));
    qputenv("FAKE_SLEEP_S", QByteArray::number(sleep_s));

    QApplication app(argc, argv);
    // The header's internet check has nothing to try: a benchmark reaches nothing outside.
    tarvenix::app::WindowServices services;
    services.internet_targets.clear();
    auto prompts = std::make_unique<tarvenix::shell::ScriptedPrompts>();
    tarvenix::shell::ScriptedPrompts* recorded = prompts.get();
    tarvenix::app::TarvexWindow window(std::move(prompts), nullptr, services);
    window.show();
    window.show_page(QStringLiteral("restore_points"));
    QApplication::processEvents();

    QAction* create = window.page_action(QStringLiteral("create_restore_point"));
    if (create == nullptr) {
        std::fprintf(stderr, "no create_restore_point action\n");
        return 2;
    }

    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer beat;
    beat.setInterval(10);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });

    QLabel* status = window.frame().status_label;
    const auto ended = [&] {
        return status->text() == QLatin1String("Restore point created") || !recorded->shown.empty();
    };
    clock.start();
    beat.start();
    // The press as the button gives it: from the event loop.
    QTimer::singleShot(0, create, &QAction::trigger);
    const qint64 limit_ms = (sleep_s + 30) * 1000LL;
    while (!ended() && clock.elapsed() < limit_ms) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    // Let the operation finish its last steps (the status after the dialog).
    while (status->text() != QLatin1String("Restore point created") && clock.elapsed() < limit_ms) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    const qint64 total = clock.elapsed();
    longest = std::max(longest, total - last);
    beat.stop();

    const bool created = status->text() == QLatin1String("Restore point created");
    std::printf("restore point creation with a %d s shell: %s after %.1f s, %zu prompt(s)\n", sleep_s,
                created ? "created" : "NOT created", static_cast<double>(total) / 1000.0,
                recorded->shown.size());
    std::printf("MS gui-stall-restore-point %lld\n", static_cast<long long>(longest));
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return created ? 0 : 1;
}
