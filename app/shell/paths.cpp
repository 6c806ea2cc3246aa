/*
 * Converts paths between Qt strings and std::filesystem through UTF-8 std::string, and expands a
 * leading tilde with the home folder Qt reports.
 */
#include "app/shell/paths.h"

#include <QDir>

#include "engine/user_path.h"
#include "platform/utf8_path.h"

namespace tarvenix::shell {

std::filesystem::path path_from_qstring(const QString& text) {
    return platform::path_from_utf8(text.toStdString());
}

QString path_to_qstring(const std::filesystem::path& path) {
    return QString::fromStdString(platform::path_to_utf8(path));
}

QString expand_tilde(const QString& text) {
    if (text == QStringLiteral("~")) {
        return QDir::homePath();
    }
    // With home /home/x, "~/logs" becomes "/home/x/logs", because mid(1) keeps the separator;
    // "~name/logs" matches neither prefix and comes back unchanged.
    if (text.startsWith(QStringLiteral("~/")) || text.startsWith(QStringLiteral("~\\"))) {
        return QDir::homePath() + text.mid(1);
    }
    return text;
}

std::filesystem::path expand_user_path(const QString& text) {
    return tarvenix::expand_user_path(text.toStdString(), path_from_qstring(QDir::homePath()));
}

}  // namespace tarvenix::shell
