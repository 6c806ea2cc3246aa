#include "app/console_page.h"

#include <algorithm>

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/shell/keyboard_access.h"

namespace tarvenix::app {

using namespace tarvenix::shell;

ConsolePage::ConsolePage(QWidget* parent) : QWidget(parent), console_(new QTextEdit(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    console_->setObjectName(QStringLiteral("console"));
    name_widget(console_, QStringLiteral("Console"));
    console_->setReadOnly(true);
    // The console only grows; an undo history of every append would double its memory for nothing.
    console_->setUndoRedoEnabled(false);
    layout->addWidget(console_);

    write_timer_.setSingleShot(true);
    connect(&write_timer_, &QTimer::timeout, this, &ConsolePage::write_slice);
}

void ConsolePage::append_line(const QString& line) {
    if (pending_.empty()) {
        pending_.push_back(line);
        write_lines(1);
        return;
    }
    queue_line(line);
}

void ConsolePage::queue_line(const QString& line) {
    pending_.push_back(line);
    if (!write_timer_.isActive()) {
        write_timer_.start(COLLECT_MS);
    }
}

void ConsolePage::queue_lines(const QStringList& lines) {
    if (lines.isEmpty()) {
        return;
    }
    pending_.insert(pending_.end(), lines.begin(), lines.end());
    if (!write_timer_.isActive()) {
        write_timer_.start(COLLECT_MS);
    }
}

void ConsolePage::flush() {
    write_timer_.stop();
    write_lines(pending_.size());
}

void ConsolePage::clear() {
    write_timer_.stop();
    pending_.clear();
    console_->clear();
    full_lines_.clear();
    has_lines_ = false;
}

QString ConsolePage::plain_text() {
    flush();
    if (full_lines_.empty()) {
        return console_->toPlainText();
    }
    QString text;
    for (QTextBlock block = console_->document()->begin(); block.isValid(); block = block.next()) {
        if (block != console_->document()->begin()) {
            text.append(QLatin1Char('\n'));
        }
        const int index = block.userState();
        text.append(index >= 0 && static_cast<std::size_t>(index) < full_lines_.size()
                        ? full_lines_[static_cast<std::size_t>(index)]
                        : block.text());
    }
    return text;
}

QString ConsolePage::shown_line(const QString& line) {
    if (line.size() <= LINE_LIMIT) {
        return line;
    }
    qsizetype cut = LINE_LIMIT;
    // A character outside the basic plane is two units: it stays whole.
    if (line.at(cut - 1).isHighSurrogate()) {
        --cut;
    }
    return line.left(cut) +
           QStringLiteral(" \u2026 [%1 more characters in the saved console log]").arg(line.size() - cut);
}

void ConsolePage::write_slice() {
    QElapsedTimer clock;
    clock.start();
    // Long lines cost more than short ones: a slice also stops at MAX_SLICE_CHARACTERS (after one line).
    std::size_t count = std::min(slice_lines_, pending_.size());
    qsizetype characters = 0;
    for (std::size_t i = 0; i < count; ++i) {
        characters += std::min(pending_[i].size(), LINE_LIMIT);
        if (characters > MAX_SLICE_CHARACTERS) {
            count = std::max<std::size_t>(i, 1);
            break;
        }
    }
    write_lines(count);
    // How long a line takes depends on the text box's size and font, so the slice adapts to keep near its
    // time budget.
    const qint64 spent = std::max<qint64>(clock.elapsed(), 1);
    slice_lines_ =
        std::clamp<std::size_t>(slice_lines_ * SLICE_BUDGET_MS / spent, MIN_SLICE_LINES, MAX_SLICE_LINES);
    if (!pending_.empty()) {
        // A zero timeout lets waiting input and paint events run before the next slice.
        write_timer_.start(0);
    }
}

void ConsolePage::write_lines(std::size_t count) {
    if (count == 0) {
        return;
    }
    QString text;
    // An empty document may still hold one empty line, so whether a line is there is tracked, not read.
    bool started = has_lines_;
    const auto separate = [&] {
        if (started) {
            text.append(QLatin1Char('\n'));
        }
        started = true;
    };
    for (std::size_t i = 0; i < count; ++i) {
        QString message = std::move(pending_.front());
        pending_.pop_front();
        if (message.size() <= LINE_LIMIT) {
            separate();
            text.append(message);
            continue;
        }
        // A message may hold several lines; each long one is written on its own, cut, and its block
        // remembers where the whole line is kept.
        // Split where the text box starts a block, so each cut line is the last block when it is written.
        static const QRegularExpression LINE_END(QStringLiteral("\r\n|\r|\n"));
        for (const QString& line : message.split(LINE_END)) {
            if (line.size() <= LINE_LIMIT) {
                separate();
                text.append(line);
                continue;
            }
            separate();
            text.append(shown_line(line));
            insert_text(text);
            text.clear();
            console_->document()->lastBlock().setUserState(static_cast<int>(full_lines_.size()));
            full_lines_.push_back(line);
        }
    }
    insert_text(text);
    // Lay the new lines out now rather than in a later event, so the slice's time budget covers the real
    // cost and the scroll bar already knows the new end.
    console_->document()->documentLayout()->documentSize();
    QScrollBar* bar = console_->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void ConsolePage::insert_text(const QString& text) {
    // Inserted as plain text through a cursor: tool output may hold "<" or "&", which an HTML-aware append
    // would take for markup.
    QTextCursor cursor(console_->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    has_lines_ = true;
}

}  // namespace tarvenix::app
