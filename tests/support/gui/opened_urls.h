#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>

namespace tarvenix::test {

// Catches what the window hands to the desktop to open while it lives, so tests see the opened path or
// web page and no file manager or browser starts.
class OpenedUrls : public QObject {
    Q_OBJECT

public:
    OpenedUrls();
    ~OpenedUrls() override;

    QStringList paths;  // local files and folders
    QStringList urls;   // web pages (https)
    QStringList mails;  // e-mails to write (mailto)

public slots:
    void open(const QUrl& url);
    void open_web(const QUrl& url);
    void open_mail(const QUrl& url);
};

}  // namespace tarvenix::test
