/*
 * Converts paths between QString and std::filesystem::path by way of UTF-8 strings, and expands a
 * path typed with a tilde. Both expanding functions take the home folder from home_path(), so they
 * agree on it.
 */
#include "app/shell/paths.h"

#include <QDir>

#include "engine/user_path.h"
#include "platform/system_facilities.h"
#include "platform/utf8_path.h"

namespace tarvenix::shell {

std::filesystem::path path_from_qstring(const QString& text) {
    return platform::path_from_utf8(text.toStdString());
}

QString path_to_qstring(const std::filesystem::path& path) {
    return QString::fromStdString(platform::path_to_utf8(path));
}

QString home_path() {
    const std::filesystem::path home = platform::system_facilities().home_folder();
    return home.empty() ? QDir::homePath() : QDir::fromNativeSeparators(path_to_qstring(home));
}

QString expand_tilde(const QString& text) {
    if (text == QStringLiteral("~")) {
        return home_path();
    }
    if (text.startsWith(QStringLiteral("~/")) || text.startsWith(QStringLiteral("~\\"))) {
        // Dropping only the tilde keeps the typed separator: "~/a" becomes the home path followed
        // by "/a". A text such as "~name" falls through unchanged.
        return home_path() + text.mid(1);
    }
    return text;
}

std::filesystem::path expand_user_path(const QString& text) {
    return tarvenix::expand_user_path(text.toStdString(), path_from_qstring(home_path()));
}

}  // namespace tarvenix::shell
