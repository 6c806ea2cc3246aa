#pragma once

#include <QStringList>
#include <QTimer>
#include <QWidget>

class QTextEdit;

namespace tarvenix {

// The Console tab: one read-only text box, the only place console lines are written to. Lines streamed by
// a background task are collected and appended in batches, so thousands of lines a second cost a few
// document updates instead of one layout and repaint per line.
class ConsolePage : public QWidget {
    Q_OBJECT

public:
    explicit ConsolePage(QWidget* parent = nullptr);

    QTextEdit* console() const { return console_; }

    // Appends one line at once (after any queued lines, so the order is kept) and scrolls to the end.
    void append_line(const QString& line);
    // Queues a line for the next batch (at most FLUSH_INTERVAL_MS later).
    void queue_line(const QString& line);
    // Writes the queued lines now.
    void flush();
    void clear();
    QString plain_text();

    static constexpr int FLUSH_INTERVAL_MS = 40;

private:
    void append_lines(const QStringList& lines);

    QTextEdit* console_;
    QStringList pending_;
    bool has_lines_ = false;
    QTimer flush_timer_;
};

}  // namespace tarvenix
