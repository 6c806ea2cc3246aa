#include <cstdio>
#include <memory>

#include <QApplication>
#include <QMessageBox>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTimer>

#include "app/shell/constants.h"
#include "app/shell/display_check.h"
#include "app/shell/guard.h"
#include "app/shell/paths.h"
#include "app/shell/prompts.h"
#include "app/shell/theme.h"
#include "app/single_instance.h"
#include "app/tarvex_window.h"
#include "platform/file_io.h"
#include "platform/termination_signals.h"

namespace {

// An elevated relaunch waits this long for the instance that started it to leave.
constexpr int RELAUNCH_WAIT_MS = 15000;

// A reason not to start, on standard error and in a box of the window's theme that closes by itself
// after 8 s.
void say_why_not_started(QMessageBox::Icon icon, const QString& text) {
    std::fprintf(stderr, "%s\n", qPrintable(text));
    const std::unique_ptr<QMessageBox> box = tarvenix::shell::build_message_box(nullptr, icon, text);
    tarvenix::shell::apply_theme(*box);
    QTimer::singleShot(8000, box.get(), &QMessageBox::close);
    box->exec();
}

}  // namespace

int main(int argc, char* argv[]) {
    // Files of our own name forms written before this moment are no run's of this process.
    tarvenix::platform::process_start_time();
    // Without a display Qt's platform plugin aborts the process: say why and fail instead.
    if (const tarvenix::platform::Outcome display = tarvenix::shell::display_problem(); display.failed()) {
        std::fprintf(stderr, "tarvenix_qt: %s\n", display.message().c_str());
        return 1;
    }
    // The workspace data folder exists and takes files before anything else runs: the settings, the
    // single-instance lock and the quarantine live there.
    const tarvenix::platform::Outcome data_dir = tarvenix::shell::user_data_dir_problem();

    QApplication app(argc, argv);
    // Closing or minimising the window hides it to the tray; the application ends through Exit, or by
    // closing the window when there is no tray icon.
    app.setQuitOnLastWindowClosed(false);
    app.setWindowIcon(tarvenix::shell::create_app_icon());
    tarvenix::shell::install_font_fallbacks();
    if (data_dir.failed()) {
        say_why_not_started(
            QMessageBox::Critical,
            QStringLiteral(
                "Tarvenix cannot start: the workspace data folder %1 cannot be used.\n\n%2\n\nMove "
                "aside what is in the way or give your account write access to the folder, then "
                "start Tarvenix again.")
                .arg(tarvenix::shell::path_to_qstring(tarvenix::shell::USER_DATA_DIR()),
                     QString::fromStdString(data_dir.message())));
        return 1;
    }

    // One instance per user, decided before any window is built or setting read.
    const bool relaunched = app.arguments().contains(
        QString::fromLatin1(tarvenix::app::TarvexWindow::ELEVATED_RELAUNCH_ARGUMENT));
    tarvenix::app::SingleInstance instance(tarvenix::shell::USER_DATA_DIR());
    switch (instance.acquire(relaunched ? RELAUNCH_WAIT_MS : 0)) {
        case tarvenix::app::SingleInstance::Outcome::HandedOver:
            return 0;
        case tarvenix::app::SingleInstance::Outcome::OtherNotAnswering:
            say_why_not_started(QMessageBox::Warning,
                                QStringLiteral("Tarvenix is already running, but it did not answer."));
            return 1;
        case tarvenix::app::SingleInstance::Outcome::LockRefused:
            say_why_not_started(QMessageBox::Critical, instance.problem());
            return 1;
        case tarvenix::app::SingleInstance::Outcome::First:
            break;
    }
    // Listening before the window is built: a launch made at the same moment finds this one answering
    // instead of a lock with nobody behind it. A request that comes before the window exists needs
    // nothing: the window is about to show.
    instance.listen();

    tarvenix::app::TarvexWindow window;
    if (!instance.problem().isEmpty()) {
        const QString message = QStringLiteral("[!] ") + instance.problem() +
                                QStringLiteral(": a later start finds this window through its socket only");
        std::fprintf(stderr, "%s\n", qPrintable(message));
        window.log(message);
    }
    QObject::connect(&instance, &tarvenix::app::SingleInstance::restore_requested, &window, [&window] {
        tarvenix::shell::run_guarded("Second launch", [&window] { window.restore_from_tray(); });
    });

    // A termination request (SIGTERM, the console closing) ends the application as Exit does.
    tarvenix::platform::TerminationSignals termination;
    std::unique_ptr<QSocketNotifier> notifier;
    if (termination.descriptor() >= 0) {
        notifier = std::make_unique<QSocketNotifier>(termination.descriptor(), QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, &window, [&] {
            termination.drain();
            tarvenix::shell::run_guarded("Termination request", [&window] { window.exit_application(); });
        });
    }

#if QT_CONFIG(sessionmanager)
    // The desktop session ends (log-off, shutdown): the same sequence as Exit, rather than the close
    // request hiding the window into the tray and holding the session up.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window, [&window](QSessionManager&) {
        tarvenix::shell::run_guarded("End of session", [&window] { window.exit_application(); });
    });
#endif

    window.ensure_runtime_services_ready();
    window.show();
    return app.exec();
}
