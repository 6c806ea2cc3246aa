#include "app/console_page.h"

#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

namespace tarvenix {

ConsolePage::ConsolePage(QWidget* parent) : QWidget(parent), console_(new QTextEdit(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    console_->setObjectName(QStringLiteral("console"));
    console_->setReadOnly(true);
    // The console only grows; an undo history of every append would double its memory for nothing.
    console_->setUndoRedoEnabled(false);
    layout->addWidget(console_);

    flush_timer_.setSingleShot(true);
    flush_timer_.setInterval(FLUSH_INTERVAL_MS);
    connect(&flush_timer_, &QTimer::timeout, this, &ConsolePage::flush);
}

void ConsolePage::append_line(const QString& line) {
    flush();
    append_lines({line});
}

void ConsolePage::queue_line(const QString& line) {
    pending_.append(line);
    if (!flush_timer_.isActive()) {
        flush_timer_.start();
    }
}

void ConsolePage::flush() {
    flush_timer_.stop();
    if (pending_.isEmpty()) {
        return;
    }
    QStringList lines;
    lines.swap(pending_);
    append_lines(lines);
}

void ConsolePage::clear() {
    flush_timer_.stop();
    pending_.clear();
    console_->clear();
    has_lines_ = false;
}

QString ConsolePage::plain_text() {
    flush();
    return console_->toPlainText();
}

void ConsolePage::append_lines(const QStringList& lines) {
    // Inserted as plain text through a cursor: tool output may hold "<" or "&", which an HTML-aware append
    // would take for markup.
    QTextCursor cursor(console_->document());
    cursor.movePosition(QTextCursor::End);
    QString text = lines.join(QLatin1Char('\n'));
    // An empty document may still hold one empty line, so whether a line is there is tracked, not read.
    if (has_lines_) {
        text.prepend(QLatin1Char('\n'));
    }
    cursor.insertText(text);
    has_lines_ = true;
    QScrollBar* bar = console_->verticalScrollBar();
    bar->setValue(bar->maximum());
}

}  // namespace tarvenix
