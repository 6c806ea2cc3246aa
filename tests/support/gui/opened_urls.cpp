#include "support/gui/opened_urls.h"

#include <QDesktopServices>
#include <QDir>

namespace tarvenix::test {

OpenedUrls::OpenedUrls() {
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open_web");
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), this, "open_mail");
}

OpenedUrls::~OpenedUrls() {
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
}

void OpenedUrls::open(const QUrl& url) {
    // In the system's own form: a Windows path with backslashes, as path_to_qstring gives it.
    paths << QDir::toNativeSeparators(url.toLocalFile());
}

}  // namespace tarvenix::test

namespace tarvenix::test {

void OpenedUrls::open_web(const QUrl& url) {
    urls << url.toString();
}

}  // namespace tarvenix::test

namespace tarvenix::test {

void OpenedUrls::open_mail(const QUrl& url) {
    mails << url.toString();
}

}  // namespace tarvenix::test
