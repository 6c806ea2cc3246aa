/*
 * Turns the path into UTF-8 text and then a file URL, so spaces and non-ASCII letters reach the
 * desktop intact.
 */
#include "compact/desktop_opener.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include "platform/utf8_path.h"

namespace tarvenix::compact {

bool DesktopServicesOpener::open(const std::filesystem::path& path) {
    return QDesktopServices::openUrl(
        QUrl::fromLocalFile(QString::fromStdString(platform::path_to_utf8(path))));
}

}  // namespace tarvenix::compact
