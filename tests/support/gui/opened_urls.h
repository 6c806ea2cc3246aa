#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>

namespace tarvenix::test {

// Catches what the window hands to the desktop to open while it lives, so tests see the opened path and
// no file manager starts.
class OpenedUrls : public QObject {
    Q_OBJECT

public:
    OpenedUrls();
    ~OpenedUrls() override;

    QStringList paths;

public slots:
    void open(const QUrl& url);
};

}  // namespace tarvenix::test
