#pragma once

#include <QLayout>
#include <QList>

namespace tarvenix::shell {

// Lays its widgets out left to right in their order and starts a new row when the next one would not fit,
// so a bar of buttons keeps every caption whole in a narrow window instead of squeezing the buttons.
// Its height depends on its width (heightForWidth), which box layouts and scroll areas honour.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, int horizontal_spacing = 8, int vertical_spacing = 8);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items in `rect` (or only measures, when `apply` is false); returns the height used.
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
    int horizontal_spacing_;
    int vertical_spacing_;
};

}  // namespace tarvenix::shell
