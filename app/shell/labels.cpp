/*
 * Two labels that cope with text wider than their space, one by shortening it and one by wrapping
 * it. Both replace QLabel's size hints and painting. The wrapping label measures and paints
 * through the same layout_text, so the height it reports fits the line breaks it draws.
 */
#include "app/shell/labels.h"

#include <cmath>

#include <QPainter>
#include <QStyle>
#include <QTextLayout>

namespace tarvenix::shell {

ElidingLabel::ElidingLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setProperty("elidesText", true);
}

QSize ElidingLabel::minimumSizeHint() const {
    const QMargins margins = contentsMargins();
    return {fontMetrics().horizontalAdvance(QStringLiteral("M…M")) + margins.left() + margins.right(),
            QLabel::minimumSizeHint().height()};
}

QSize ElidingLabel::sizeHint() const {
    // The preferred width equals the minimum, so a longer text never widens the layout; any extra
    // width has to come from the layout itself.
    return {minimumSizeHint().width(), QLabel::sizeHint().height()};
}

void ElidingLabel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QRect room = contentsRect();
    // Elided at each paint from the current width, so resizing reveals more or less of the text
    // while text() is unchanged.
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, room.width());
    style()->drawItemText(&painter, room, static_cast<int>(alignment()), palette(), isEnabled(), shown,
                          foregroundRole());
}

WrapAnywhereLabel::WrapAnywhereLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setWordWrap(true);
    setProperty("wrapsAnywhere", true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // setWordWrap sets this flag on the label's policy, but the fresh policy replaces that one, so
    // it is set again here.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int WrapAnywhereLabel::layout_text(int width, QPainter* painter, QPointF origin) const {
    const QMargins margins = contentsMargins();
    // Keeps the line width positive when the margins take up the whole width.
    const int room = std::max(1, width - margins.left() - margins.right());
    const QFontMetricsF metrics(font());
    qreal y = 0;
    for (const QString& paragraph : text().split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(room);
            line.setPosition(QPointF(0, y));
            // y runs on across paragraphs, so each paragraph's lines are already placed below the
            // previous ones and every layout can be drawn at the same origin.
            y += metrics.lineSpacing();
        }
        layout.endLayout();
        if (painter != nullptr) {
            layout.draw(painter, origin);
        }
    }
    // The spacing below the last line is dropped, the height never falls under one line, and
    // rounding up keeps a fractional height from cutting the text.
    return static_cast<int>(std::ceil(std::max(y - metrics.leading(), metrics.height()))) + margins.top() +
           margins.bottom();
}

int WrapAnywhereLabel::heightForWidth(int width) const {
    return layout_text(width);
}

QSize WrapAnywhereLabel::minimumSizeHint() const {
    const QMargins margins = contentsMargins();
    return {fontMetrics().horizontalAdvance(QStringLiteral("MMMM")) + margins.left() + margins.right(),
            fontMetrics().height() + margins.top() + margins.bottom()};
}

QSize WrapAnywhereLabel::sizeHint() const {
    // Prefers at most 320 pixels in width; longer text gets its room through the height computed
    // for that width.
    const int width = std::min(QLabel::sizeHint().width(), 320);
    return {width, heightForWidth(width)};
}

void WrapAnywhereLabel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    const QRect room = contentsRect();
    layout_text(width(), &painter, room.topLeft());
}

}  // namespace tarvenix::shell
