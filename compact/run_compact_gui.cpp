#include "compact/run_compact_gui.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "app/shell/display_check.h"
#include "app/shell/theme.h"
#include "compact/close_on_signal.h"
#include "compact/compact_repair_app.h"

namespace tarvenix::compact {

// The command line's "gui" subcommand. Uses the running QApplication when there is one, otherwise makes
// its own from the process's arguments.
int run_compact_gui(int argc, char** argv) {
    // QApplication keeps a reference to argc for its whole life.
    static int qt_argc = 0;
    std::unique_ptr<QApplication> own_application;
    if (QApplication::instance() == nullptr) {
        // Without a display the platform plugin would abort the process: say why and fail instead.
        if (const platform::Outcome display = shell::display_problem(); display.failed()) {
            std::cerr << "windows_file_repair_tool gui: " << display.message() << '\n';
            return 1;
        }
        qt_argc = argc;
        own_application = std::make_unique<QApplication>(qt_argc, argv);
        QApplication::setWindowIcon(shell::create_app_icon());
    }
    shell::prepare_application_look();
    bool still_running = false;
    {
        CompactRepairApp window;
        CloseOnSignal close_on_signal(&window);
        window.run();
        still_running = window.busy();
    }
    if (still_running) {
        // Closing ends the program at once. The operation's thread is still at work, so the process
        // leaves without running static destructors under it; the streams are flushed first.
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        std::_Exit(0);
    }
    return 0;
}

}  // namespace tarvenix::compact
