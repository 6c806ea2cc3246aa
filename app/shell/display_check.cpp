/*
 * Finds out whether a window can open by trying the cheapest evidence first. display_problem stops
 * at the first source that settles the matter: a platform named for Qt, then a Wayland socket on
 * disk, then a real connection to the X server. The two helpers are compiled only for targets
 * other than Windows and macOS, and no result is kept between calls.
 */
#include "app/shell/display_check.h"

#include <filesystem>

#include <QLibrary>
#include <QString>
#include <QtGlobal>

namespace tarvenix::shell {

namespace {

#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
bool wayland_socket_exists(const QString& display) {
    std::filesystem::path socket = display.toStdString();
    if (socket.is_relative()) {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (runtime.isEmpty()) {
            return false;
        }
        // With XDG_RUNTIME_DIR=/run/user/1000 and WAYLAND_DISPLAY=wayland-0 this checks
        // /run/user/1000/wayland-0; an absolute WAYLAND_DISPLAY is used as it stands.
        socket = std::filesystem::path(runtime.toStdString()) / socket;
    }
    std::error_code ignored;
    // With an error_code, a path that cannot be examined counts as absent instead of throwing.
    return std::filesystem::exists(socket, ignored);
}

// Opens and closes one connection to the X server through libxcb, loaded at run time (it is the library
// Qt's own X11 plugin uses), so the check needs no build dependency.
bool x_server_accepts(const QString& display) {
    // The 1 is the library's major version, so on Linux this looks for libxcb.so.1.
    QLibrary xcb(QStringLiteral("xcb"), 1);
    using Connect = void* (*)(const char*, int*);
    using HasError = int (*)(void*);
    using Disconnect = void (*)(void*);
    auto connect = reinterpret_cast<Connect>(xcb.resolve("xcb_connect"));
    auto has_error = reinterpret_cast<HasError>(xcb.resolve("xcb_connection_has_error"));
    auto disconnect = reinterpret_cast<Disconnect>(xcb.resolve("xcb_disconnect"));
    if (connect == nullptr || has_error == nullptr || disconnect == nullptr) {
        return false;
    }
    const QByteArray name = display.toLocal8Bit();
    void* connection = connect(name.constData(), nullptr);
    // xcb_connect hands back an object even when connecting failed, so the error query decides,
    // and a failed connection must be released too.
    const bool ok = connection != nullptr && has_error(connection) == 0;
    if (connection != nullptr) {
        disconnect(connection);
    }
    return ok;
}
#endif

}  // namespace

platform::Outcome display_problem() {
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return platform::Outcome::success();
#else
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        return platform::Outcome::success();
    }
    const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (!wayland.isEmpty() && wayland_socket_exists(wayland)) {
        return platform::Outcome::success();
    }
    const QString x_display = qEnvironmentVariable("DISPLAY");
    if (!x_display.isEmpty()) {
        if (x_server_accepts(x_display)) {
            return platform::Outcome::success();
        }
        // DISPLAY has a value here, so the message names the server that refused.
        return platform::Outcome::failure("cannot open the window: the X display \"" +
                                          x_display.toStdString() + "\" does not accept a connection.");
    }
    return platform::Outcome::failure(
        "cannot open the window: no display is available (DISPLAY and WAYLAND_DISPLAY are not set). Run it "
        "in a desktop session, or set QT_QPA_PLATFORM (for example \"offscreen\").");
#endif
}

}  // namespace tarvenix::shell
