/*
 * Shares a vertical splitter's height between a scrolling panels area and the content below it. A
 * resize, a show or resplit() runs split(), which asks how much height the content wants, lets
 * fit_notes() hide or show the panels' notes for the room left over, then measures the panels
 * again and sets both sizes. Once the handle has been dragged, operator_moved_ makes split()
 * return early, so the operator's sizes hold. table_height_for_rows() stands apart and turns a row
 * count into a height.
 */
#include "app/shell/panels_over_content.h"

#include <algorithm>

#include <QFrame>
#include <QHeaderView>
#include <QLabel>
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
    // The order of the two addWidget() calls matters: split() takes index 1 to be the content, in
    // widget(1) and in sizes().
    addWidget(panels_area_);
    addWidget(content);
    // Height beyond the split goes to the content.
    setStretchFactor(0, 0);
    setStretchFactor(1, 1);
    // Nothing resets this flag, so one drag ends automatic splitting for as long as the object
    // lives.
    connect(this, &QSplitter::splitterMoved, this, [this] { operator_moved_ = true; });
}

int PanelsOverContent::panels_natural_height() const {
    QWidget* panels = panels_area_->widget();
    // A viewport not laid out yet may have no width; the splitter's own width then stands in, so
    // wrapped text is not measured against zero.
    const int width =
        panels_area_->viewport()->width() > 0 ? panels_area_->viewport()->width() : this->width();
    if (panels->layout() != nullptr && panels->layout()->hasHeightForWidth()) {
        return panels->layout()->totalHeightForWidth(width);
    }
    return panels->sizeHint().height();
}

QList<QLabel*> PanelsOverContent::panel_notes() const {
    QList<QLabel*> notes;
    for (QFrame* panel : panels_area_->widget()->findChildren<QFrame*>(QStringLiteral("panel"))) {
        // A panel's note is the muted label right under its heading.
        QLayout* layout = panel->layout();
        // Index 0 is the heading. A spacer or nested layout at index 1 has no widget, and
        // qobject_cast passes that null through.
        QLayoutItem* item = layout != nullptr && layout->count() > 1 ? layout->itemAt(1) : nullptr;
        auto* note = item != nullptr ? qobject_cast<QLabel*>(item->widget()) : nullptr;
        if (note != nullptr && note->objectName() == QLatin1String("muted") && note->wordWrap()) {
            notes << note;
        }
    }
    return notes;
}

void PanelsOverContent::fit_notes(int room) {
    const QList<QLabel*> notes = panel_notes();
    if (notes.isEmpty()) {
        return;
    }
    // The height the notes add when shown: each one's wrapped text and its layout's spacing.
    int notes_height = 0;
    bool hidden = false;
    for (QLabel* note : notes) {
        // isHidden() reports a note hidden explicitly, not one whose page is merely off screen.
        hidden = hidden || note->isHidden();
        const QLayout* layout = note->parentWidget()->layout();
        const QMargins margins = layout->contentsMargins();
        const int width = note->parentWidget()->width() - margins.left() - margins.right();
        notes_height += note->heightForWidth(std::max(1, width)) + layout->spacing();
    }
    // Visible notes are already part of the natural height, so theirs is added only while they are
    // hidden. That gives the same test in both states and keeps the notes from flickering: panels
    // of 200 with 40 of hidden notes count as 240, so a room of 220 keeps them hidden and 250
    // brings them back.
    const int with_notes = panels_natural_height() + (hidden ? notes_height : 0);
    const bool hide = with_notes > room;
    if (hide != hidden) {
        for (QLabel* note : notes) {
            note->setHidden(hide);
            note->parentWidget()->layout()->invalidate();
        }
        // Drops the cached heights and lays out at once, because split() measures the panels again
        // right after this returns.
        panels_area_->widget()->layout()->invalidate();
        panels_area_->widget()->layout()->activate();
    }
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
    // Notes under the panels' headings give way before the panels' controls leave the view.
    fit_notes(total - wanted);
    // With a total of 600, 400 wanted and panels of 300 by nature, the panels get 200 and scroll.
    // With 580 wanted only 20 would remain, so the area's minimum of 72 wins and the content gets
    // 528.
    int panels = std::min(panels_natural_height(), total - wanted);
    panels = std::min(panels, total - content_min);
    panels = std::max(panels, panels_area_->minimumHeight());
    {
        // With signals blocked, setSizes() cannot be taken for a drag and set operator_moved_.
        const QSignalBlocker quiet(this);
        setSizes({panels, std::max(0, total - panels)});
    }
    if (on_split_) {
        // Read back from the splitter, which may adjust the requested sizes to its children's
        // limits.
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
    // Counts rows at the default section size, not at heights set on single rows. With a frame of
    // 1, 8 rows of 30 and a header of 28 the result is 270, plus the scroll bar's height if one
    // shows.
    int height = 2 * table->frameWidth() + rows * table->verticalHeader()->defaultSectionSize();
    if (!table->horizontalHeader()->isHidden()) {
        height += table->horizontalHeader()->sizeHint().height();
    }
    // A table wider than its room shows a scroll bar under its rows; one whose columns fit shows none.
    const bool wider = table->horizontalHeader()->length() > table->viewport()->width();
    if (table->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn ||
        (table->horizontalScrollBarPolicy() == Qt::ScrollBarAsNeeded && wider)) {
        height += table->horizontalScrollBar()->sizeHint().height();
    }
    return height;
}

}  // namespace tarvenix::shell
