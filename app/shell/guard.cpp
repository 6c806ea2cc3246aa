/*
 * Turns an exception thrown by a callable into one line of text, which goes to Qt's warning log
 * and then to an optional reporter; the Shell overload only supplies a reporter that writes to
 * that shell.
 */
#include "app/shell/guard.h"

#include <exception>

#include <QtGlobal>

#include "app/shell/shell.h"

namespace tarvenix::shell {

void run_guarded(const char* where, const std::function<void()>& body,
                 const std::function<void(const QString&)>& report) noexcept {
    QString message;
    try {
        body();
        return;
    } catch (const std::exception& failure) {
        message = QStringLiteral("[-] %1 failed: %2")
                      .arg(QString::fromLatin1(where), QString::fromStdString(failure.what()));
    } catch (...) {
        message = QStringLiteral("[-] %1 failed with an unknown error.").arg(QString::fromLatin1(where));
    }
    qWarning("%s", qPrintable(message));
    // Calling an empty std::function would throw, so the default reporter is skipped.
    if (report) {
        // The function is noexcept, so an exception leaving the reporter would end the process.
        try {
            report(message);
        } catch (...) {
            // Reporting is best effort; the warning above already went out.
        }
    }
}

void run_guarded(Shell& shell, const char* where, const std::function<void()>& body) noexcept {
    run_guarded(where, body, [&shell](const QString& message) { shell.log(message); });
}

}  // namespace tarvenix::shell
