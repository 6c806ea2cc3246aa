#pragma once

#include <QLabel>

namespace tarvenix::shell {

// A one-line label for texts of any length (progress details with a file path): it paints as much as fits
// with "…" in the middle and never asks its layout for more width than a few characters. text() stays
// whole. Carries the property "elidesText" so the layout check knows the shortening is by design.
class ElidingLabel : public QLabel {
public:
    explicit ElidingLabel(const QString& text = QString(), QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A word-wrapped label that also breaks inside a word too long for its width, so a long path wraps
// instead of widening the layout or being cut. Breaks at spaces first. Carries the property
// "wrapsAnywhere" so the layout check measures it the same way.
class WrapAnywhereLabel : public QLabel {
public:
    explicit WrapAnywhereLabel(const QString& text = QString(), QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Height of the text laid out in `width` pixels; draws it at `origin` when `painter` is given.
    int layout_text(int width, QPainter* painter = nullptr, QPointF origin = {}) const;
};

}  // namespace tarvenix::shell
