#include "app/shell/paths.h"

#include <system_error>

#include <QDir>

#include "platform/utf8_path.h"

namespace tarvenix {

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
    if (text.startsWith(QStringLiteral("~/")) || text.startsWith(QStringLiteral("~\\"))) {
        return QDir::homePath() + text.mid(1);
    }
    return text;
}

std::filesystem::path expand_user_path(const QString& text) {
    std::filesystem::path path = path_from_qstring(expand_tilde(text));
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) {
        absolute = path;
    }
    // weakly_canonical resolves links in the part that exists and keeps the rest, so a folder that is
    // still to be created gets a usable path too.
    std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
    if (error) {
        return absolute.lexically_normal();
    }
    return resolved;
}

}  // namespace tarvenix
