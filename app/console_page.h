#pragma once

#include <deque>
#include <vector>

#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include "app/shell/page.h"

class QTextEdit;

namespace tarvenix::app {

// The Console tab: one read-only text box, the only place console lines are written to.
//
// A task can stream lines far faster than a text box can lay them out, so lines wait in a queue that is
// written in slices of bounded time; between slices the event loop runs, and the window stays responsive
// however many lines arrive. Every line, whether streamed or logged by the window, goes through the same
// queue whenever it is not empty, so the console keeps the order in which lines were written.
//
// A text box lays a line out as one paragraph, and one very long paragraph costs seconds that no slice
// can divide, so a line longer than LINE_LIMIT characters is shown cut, with a marker that says how much
// was left out. The whole line is kept beside the text box: plain_text(), and so the saved console log,
// holds it in full.
class ConsolePage : public QWidget, public shell::Page {
    Q_OBJECT

public:
    explicit ConsolePage(QWidget* parent = nullptr);
    explicit ConsolePage(shell::Shell& shell) : ConsolePage(static_cast<QWidget*>(nullptr)) { (void)shell; }

    // Page
    QString id() const override { return QStringLiteral("console"); }
    QString title() const override { return QStringLiteral("Console"); }
    QWidget* widget() override { return this; }

    QTextEdit* console() const { return console_; }

    // Appends one line: at once when nothing is waiting, otherwise behind the waiting lines.
    void append_line(const QString& line);
    // Queues a streamed line; the first slice is written at most COLLECT_MS later, so a burst of lines
    // costs one update rather than one per line.
    void queue_line(const QString& line);
    void queue_lines(const QStringList& lines);
    // Writes every waiting line now (for readers of the whole text).
    void flush();
    void clear();
    // The whole console text, waiting lines included, cut lines in full.
    QString plain_text();

    // The line as the text box shows it: cut after LINE_LIMIT characters, with the marker.
    static QString shown_line(const QString& line);
    // Lines not yet written to the text box.
    std::size_t backlog() const { return pending_.size(); }

    static constexpr int COLLECT_MS = 40;
    static constexpr int SLICE_BUDGET_MS = 12;
    static constexpr std::size_t MIN_SLICE_LINES = 16;
    static constexpr std::size_t MAX_SLICE_LINES = 8192;
    // About fifty rows of a console as wide as the window; what the tools print is far shorter.
    static constexpr qsizetype LINE_LIMIT = 4096;
    static constexpr qsizetype MAX_SLICE_CHARACTERS = 64 * 1024;

private:
    void write_slice();
    void write_lines(std::size_t count);
    void insert_text(const QString& text);

    QTextEdit* console_;
    std::deque<QString> pending_;
    bool has_lines_ = false;
    std::size_t slice_lines_ = 256;
    // The whole text of each cut line; its block carries the index as its user state.
    std::vector<QString> full_lines_;
    QTimer write_timer_;
};

}  // namespace tarvenix::app
