// The window's longest event-loop stall during an emergency lockdown of six hosts, each firewall block
// answered by a "powershell" that takes 2 s (a small script first on PATH). A timer beats every 5 ms on
// the GUI thread; the longest time between two beats, from the operator's Yes to the closing dialog, is
// how long the window stood still.
//
//   bench_gui_stall_lockdown [seconds per block]
//
// Prints "MS gui-stall-lockdown {longest gap in ms}" and "MS gui-lockdown-total {ms}". Goal: the stall
// stays at or under 100 ms.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "support/scripted_prompts.h"
#include "app/tarvex_window.h"
#include "network/ui/live_network_page.h"
#include "platform/connection_list.h"
#include "platform/system_facilities.h"

namespace {

using namespace tarvenix;
namespace fs = std::filesystem;

// The machine's facilities with administrator rights, so the lockdown reaches the firewall.
class AdminSystem : public platform::SystemFacilities {
public:
    bool is_admin() const override { return true; }
    std::vector<std::string> available_drives() const override { return real().available_drives(); }
    std::string console_encoding() const override { return real().console_encoding(); }
    fs::path home_folder() const override { return real().home_folder(); }
    std::string host_name() const override { return real().host_name(); }

private:
    static const platform::SystemFacilities& real() { return platform::system_facilities(); }
};

// Six busy outside peers (documentation addresses), each with fewer connections than the one before.
class SixPeers : public platform::ConnectionList {
public:
    std::optional<std::vector<platform::SocketConnection>> tcp_connections() const override {
        std::vector<platform::SocketConnection> rows;
        for (int host = 0; host < 6; ++host) {
            for (int i = 0; i < 8 - host; ++i) {
                rows.push_back({"TCP", "10.0.0.5:" + std::to_string(50000 + rows.size()),
                                "203.0.113." + std::to_string(10 + host) + ":443", "ESTABLISHED"});
            }
        }
        return rows;
    }
};

template <class Done>
bool turn_until(Done done, int timeout_ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeout_ms) {
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // A home of its own (the workspace file) and the slow "powershell" first on PATH.
    const fs::path dir =
        fs::temp_directory_path() / ("tarvenix-bench-lockdown-" + std::to_string(::getpid()));
    fs::create_directories(dir / "bin");
    {
        std::ofstream script(dir / "bin" / "powershell");
        script << "#!/bin/sh\nsleep " << seconds << "\necho ok\n";
    }
    fs::permissions(dir / "bin" / "powershell", fs::perms::owner_all);
    qputenv("HOME", QByteArray::fromStdString(dir.string()));
    qputenv("PATH", QByteArray::fromStdString((dir / "bin").string() + ":" + qgetenv("PATH").toStdString()));

    int code = 0;
    {
        QApplication app(argc, argv);
        AdminSystem system;
        SixPeers peers;
        auto owned = std::make_unique<shell::ScriptedPrompts>();
        shell::ScriptedPrompts* prompts = owned.get();
        app::TarvexWindow window(std::move(owned), &system);
        window.show();
        window.show_page(QStringLiteral("live_network"));
        auto* page = window.find_page<network::LiveNetworkPage>(QStringLiteral("live_network"));
        page->set_connection_source(peers);
        page->refresh_live_network_snapshot(true);
        turn_until([&] { return page->live_network_rows().size() == 33; }, 10000);

        QElapsedTimer clock;
        qint64 last = 0;
        qint64 longest = 0;
        QTimer beat;
        beat.setInterval(5);
        QObject::connect(&beat, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        const auto finished = [&] {
            for (const auto& shown : prompts->shown) {
                if (shown.title == QStringLiteral("Emergency Lockdown Completed")) {
                    return true;
                }
            }
            return false;
        };
        prompts->yes_no_answers = {true};
        clock.start();
        beat.start();
        page->run_live_network_emergency_lockdown();
        const bool done = turn_until(finished, static_cast<int>(seconds * 6 * 1000 * 3 + 10000));
        const qint64 total = clock.elapsed();
        longest = std::max(longest, total - last);
        beat.stop();
        if (!done) {
            std::fprintf(stderr, "the lockdown did not finish\n");
            code = 1;
        }
        std::printf("MS gui-stall-lockdown %lld\n", static_cast<long long>(longest));
        std::printf("MS gui-lockdown-total %lld\n", static_cast<long long>(total));
        if (code == 0 && longest > 100) {
            std::printf("goal missed: the window stood still for more than 100 ms\n");
            code = 2;
        }
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return code;
}
