#include <cstdio>

#include <QApplication>

#include "app/shell/constants.h"
#include "app/shell/paths.h"
#include "app/shell/theme.h"
#include "app/tarvex_window.h"

int main(int argc, char* argv[]) {
    // The workspace data folder exists before anything else runs. If it cannot be made, the window still
    // opens (everything but saving works) and says why once the console exists.
    const QString data_dir_error = tarvenix::shell::ensure_user_data_dir();

    QApplication app(argc, argv);
    // Closing or minimising the window hides it to the tray; the application ends through Exit, or by
    // closing the window when there is no tray icon.
    app.setQuitOnLastWindowClosed(false);
    app.setWindowIcon(tarvenix::shell::create_app_icon());

    tarvenix::app::TarvexWindow window;
    if (!data_dir_error.isEmpty()) {
        const QString message =
            QStringLiteral("[-] Could not create the workspace data folder %1: %2")
                .arg(tarvenix::shell::path_to_qstring(tarvenix::shell::USER_DATA_DIR()), data_dir_error);
        std::fprintf(stderr, "%s\n", qPrintable(message));
        window.log(message);
    }
    window.ensure_runtime_services_ready();
    window.show();
    return app.exec();
}
