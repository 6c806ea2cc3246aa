/*
 * Collects the local path of each file URL passed to QDesktopServices, from this object's
 * construction until its destruction.
 */
#include "support/gui/opened_urls.h"

#include <QDesktopServices>

namespace tarvenix::test {

OpenedUrls::OpenedUrls() {
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open");
}

OpenedUrls::~OpenedUrls() {
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

void OpenedUrls::open(const QUrl& url) {
    paths << url.toLocalFile();
}

}  // namespace tarvenix::test
