#include "app/shell/panels_over_content.h"

#include <algorithm>

#include <QFrame>
#include <QHeaderView>
#include <QLayout>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableView>

namespace tarvenix::shell {

PanelsOverContent::PanelsOverContent(QWidget* panels, QWidget* content, std::function<int()> content_wanted,
                                     QWidget* parent)
    : QSplitter(Qt::Vertical, parent), content_wanted_(std::move(content_wanted)) {
    setObjectName(QStringLiteral("panelsOverContent"));
    setChildrenCollapsible(false);
    // The panels keep their natural height inside the area (which scrolls), never a squeezed one.
    panels_area_ = new QScrollArea(this);
    panels_area_->setObjectName(QStringLiteral("panelsScroll"));
    panels_area_->setFrameShape(QFrame::NoFrame);
    panels_area_->setWidgetResizable(true);
    panels_area_->setWidget(panels);
    panels_area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    panels_area_->setMinimumHeight(PANELS_MIN_HEIGHT);
    addWidget(panels_area_);
    addWidget(content);
    // Height beyond the split goes to the content.
    setStretchFactor(0, 0);
    setStretchFactor(1, 1);
    connect(this, &QSplitter::splitterMoved, this, [this] { operator_moved_ = true; });
}

int PanelsOverContent::panels_natural_height() const {
    QWidget* panels = panels_area_->widget();
    const int width =
        panels_area_->viewport()->width() > 0 ? panels_area_->viewport()->width() : this->width();
    if (panels->layout() != nullptr && panels->layout()->hasHeightForWidth()) {
        return panels->layout()->totalHeightForWidth(width);
    }
    return panels->sizeHint().height();
}

void PanelsOverContent::split() {
    if (operator_moved_ || count() < 2) {
        return;
    }
    const int total = height() - handleWidth();
    if (total <= 0) {
        return;
    }
    QWidget* content = widget(1);
    const int content_min = std::max(content->minimumHeight(), content->minimumSizeHint().height());
    const int wanted = std::max(content_min, content_wanted_ ? content_wanted_() : 0);
    int panels = std::min(panels_natural_height(), total - wanted);
    panels = std::min(panels, total - content_min);
    panels = std::max(panels, panels_area_->minimumHeight());
    {
        const QSignalBlocker quiet(this);
        setSizes({panels, std::max(0, total - panels)});
    }
    if (on_split_) {
        on_split_(sizes().value(1));
    }
}

void PanelsOverContent::resizeEvent(QResizeEvent* event) {
    QSplitter::resizeEvent(event);
    split();
}

void PanelsOverContent::showEvent(QShowEvent* event) {
    QSplitter::showEvent(event);
    split();
}

int table_height_for_rows(const QTableView* table, int rows) {
    int height = 2 * table->frameWidth() + rows * table->verticalHeader()->defaultSectionSize();
    if (!table->horizontalHeader()->isHidden()) {
        height += table->horizontalHeader()->sizeHint().height();
    }
    // A table wider than its room shows a scroll bar under its rows.
    if (table->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
        height += table->horizontalScrollBar()->sizeHint().height();
    }
    return height;
}

}  // namespace tarvenix::shell
