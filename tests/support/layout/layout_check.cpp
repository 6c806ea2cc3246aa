/*
 * Measures the widgets of a shown window and describes what is cut off, squeezed, overlapping or
 * hard to read. check_layout() goes through the window and its descendants, sends each shown
 * widget to the check for its class, then looks at how its layout placed its children; last, it
 * compares two renders of the whole window for backgrounds and contrast. The checks append to one
 * shared list and carry on after a finding, so a single run can report several problems. Pages
 * behind other tabs are not shown and so are skipped; for_each_tab_state() brings them forward one
 * at a time for a caller to check.
 */
#include "support/layout/layout_check.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QToolButton>

namespace tarvenix::test {

namespace {

// Allowance for rounding between font metrics and painted pixels.
constexpr int SLACK_PX = 1;

// isVisible() is false as soon as an ancestor is hidden, which leaves out the pages of unselected
// tabs. A widget scrolled out of view still counts as shown.
bool shown(const QWidget* widget) {
    return widget->isVisible() && widget->width() > 0 && widget->height() > 0;
}

QString visible_text(QString text) {
    // "&" marks a shortcut and is not painted; "&&" paints one ampersand.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    // The pairs have to be set aside before this removal, or both of their ampersands would go.
    // "Save && E&xit" becomes "Save \x01 Exit" here and "Save & Exit" after the next step.
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// Width and height the text needs when laid out in `width` pixels (or unwrapped when width < 0).
QSize text_extent(const QString& text, const QFont& font, int width, QTextOption::WrapMode wrap) {
    // A QTextLayout lays out a single paragraph, so the text is split at its line breaks and the
    // heights are added up.
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    const QFontMetricsF metrics(font);
    qreal widest = 0;
    qreal height = 0;
    for (const QString& paragraph : paragraphs) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(width < 0 ? QTextOption::NoWrap : wrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // An unwrapped line gets a width far beyond real captions, and naturalTextWidth() then
            // reports what the text itself takes up, not the width it was offered.
            line.setLineWidth(width < 0 ? 1e6 : width);
            widest = std::max(widest, line.naturalTextWidth());
            height += metrics.lineSpacing();
        }
        layout.endLayout();
    }
    // Line spacing includes the gap below a line, which the last line does not need. Two lines of
    // height 15 with a leading of 2 need 2 * 17 - 2 = 32 pixels. The result is at least the height
    // of one line.
    height = std::max(height - metrics.leading(), metrics.height());
    return {static_cast<int>(std::ceil(widest)), static_cast<int>(std::ceil(height))};
}

// Labels that shorten their own text are left out, since cutting is what they are meant to do;
// they announce it with the "elidesText" property. Empty labels and labels with a picture have no
// text to measure.
void check_label_text(const QLabel* label, const QString& where, QStringList& problems) {
    if (label->property("elidesText").toBool() || label->text().isEmpty() || !label->pixmap().isNull()) {
        return;
    }
    // contentsRect() leaves out the frame but not the label's own margin, so that is taken off on
    // all four sides.
    const QRect room = label->contentsRect().marginsRemoved(
        QMargins(label->margin(), label->margin(), label->margin(), label->margin()));
    QSize needed;
    // A label fixed to plain text shows its tags as characters, so it is measured as plain text
    // even when the text looks like HTML.
    if (Qt::mightBeRichText(label->text()) && label->textFormat() != Qt::PlainText) {
        QTextDocument document;
        document.setDefaultFont(label->font());
        document.setHtml(label->text());
        // A QTextDocument has a margin of its own by default, which would be added to the size
        // needed.
        document.setDocumentMargin(0);
        if (label->wordWrap()) {
            document.setTextWidth(room.width());
        }
        needed = QSize(static_cast<int>(std::ceil(document.idealWidth())),
                       static_cast<int>(std::ceil(document.size().height())));
    } else {
        // With plain word wrap, a single word wider than the label stays whole and shows up below
        // as a width problem. A label with "wrapsAnywhere" may break inside the word and needs
        // more height instead.
        const auto wrap = label->property("wrapsAnywhere").toBool()
                              ? QTextOption::WrapAtWordBoundaryOrAnywhere
                              : QTextOption::WordWrap;
        needed = text_extent(label->text(), label->font(), label->wordWrap() ? room.width() : -1, wrap);
    }
    // With the slack of 1, a text of 101 pixels passes in a label of 100 and one of 102 is
    // reported.
    if (needed.width() > room.width() + SLACK_PX) {
        problems << QStringLiteral("%1: text \"%2\" needs %3 px, the label gives %4")
                        .arg(where, label->text().left(60))
                        .arg(needed.width())
                        .arg(room.width());
    }
    if (needed.height() > room.height() + SLACK_PX) {
        problems << QStringLiteral("%1: text \"%2\" needs %3 px of height, the label gives %4")
                        .arg(where, label->text().left(60))
                        .arg(needed.height())
                        .arg(room.height());
    }
}

void check_button_text(const QAbstractButton* button, const QString& where, QStringList& problems) {
    const QString text = visible_text(button->text());
    if (text.isEmpty() || button->property("elidesText").toBool()) {
        return;
    }
    // The style is asked for the contents rectangle with an option built from the button, so
    // padding and the check or radio indicator are already taken off the room.
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QRect room;
    int extra = 0;
    if (qobject_cast<const QPushButton*>(button) != nullptr) {
        room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        if (!button->icon().isNull()) {
            // The icon shares the contents rectangle with the caption, so its width and a gap of 4
            // pixels are added to what the caption needs.
            extra = button->iconSize().width() + 4;
        }
    } else if (qobject_cast<const QCheckBox*>(button) != nullptr) {
        room = button->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, button);
    } else if (qobject_cast<const QRadioButton*>(button) != nullptr) {
        room = button->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, button);
    } else {
        // Other kinds, such as tool buttons, are not measured.
        return;
    }
    const QSize needed = text_extent(text, button->font(), -1, QTextOption::NoWrap);
    if (needed.width() + extra > room.width() + SLACK_PX) {
        problems << QStringLiteral("%1: caption \"%2\" needs %3 px, the button gives %4")
                        .arg(where, text)
                        .arg(needed.width() + extra)
                        .arg(room.width());
    }
    if (needed.height() > room.height() + SLACK_PX) {
        problems << QStringLiteral("%1: caption \"%2\" needs %3 px of height, the button gives %4")
                        .arg(where, text)
                        .arg(needed.height())
                        .arg(room.height());
    }
}

void check_tab_bar(const QTabBar* bar, bool may_scroll, const QString& where, QStringList& problems) {
    bool scrolls = false;
    // Qt's scroll arrows are tool buttons placed directly in the bar, and a visible one means that
    // the tabs do not all fit.
    for (const QToolButton* arrow : bar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
        scrolls = scrolls || arrow->isVisible();
    }
    if (scrolls && !may_scroll) {
        problems << QStringLiteral("%1: scroll arrows shown, some tabs are out of view").arg(where);
    }
    for (int i = 0; i < bar->count(); ++i) {
        if (!bar->isTabVisible(i)) {
            continue;
        }
        const QRect rect = bar->tabRect(i);
        const QString caption = visible_text(bar->tabText(i));
        // QRect::right() is the last column inside, so a bar 300 wide ends at 299; with the slack,
        // a tab may end at 300 but not at 301. A scrolling bar is expected to have tabs outside,
        // so there only their captions are checked.
        if (!scrolls && (rect.right() > bar->width() - 1 + SLACK_PX || rect.left() < 0)) {
            problems << QStringLiteral("%1: tab \"%2\" lies outside the bar").arg(where, caption);
        } else {
            // The room the style leaves for the caption inside the tab.
            QStyleOptionTab option;
            option.initFrom(bar);
            option.rect = rect;
            option.text = bar->tabText(i);
            option.shape = bar->shape();
            const QRect text_room = bar->style()->subElementRect(QStyle::SE_TabBarTabText, &option, bar);
            // The caption is measured without its shortcut marks, while the style option above
            // gets the raw text, as the bar itself holds it.
            const int needed = bar->fontMetrics().horizontalAdvance(caption);
            if (needed > text_room.width() + SLACK_PX) {
                problems << QStringLiteral("%1: tab \"%2\" is cut (%3 px for a caption of %4)")
                                .arg(where, caption)
                                .arg(text_room.width())
                                .arg(needed);
            }
        }
    }
}

void check_table(const QTableView* table, const LayoutCheckOptions& options, const QString& where,
                 QStringList& problems) {
    // `fewer_rows` holds exceptions by the table's object name, and other tables get the general
    // minimum. A wanted count of zero or less turns the row check off.
    const int wanted = options.fewer_rows.value(table->objectName(), options.min_table_rows);
    const int rows = rows_in_view(table);
    if (wanted > 0 && rows < wanted) {
        problems << QStringLiteral("%1: room for %2 rows in view (%3 px at %4 px a row), %5 wanted")
                        .arg(where)
                        .arg(rows)
                        .arg(table->viewport()->visibleRegion().boundingRect().height())
                        .arg(table->verticalHeader()->defaultSectionSize())
                        .arg(wanted);
    }
    const QHeaderView* header = table->horizontalHeader();
    if (header->isHidden() || table->model() == nullptr) {
        return;
    }
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column)) {
            continue;
        }
        const QString caption = table->model()->headerData(column, Qt::Horizontal).toString();
        // The caption and the header's own padding (a few pixels each side).
        const int needed = header->fontMetrics().horizontalAdvance(caption) + 8;
        // A caption of 50 pixels needs 58 with the padding: a column of 57 passes thanks to the
        // slack, one of 56 is reported.
        if (header->sectionSize(column) + SLACK_PX < needed) {
            problems << QStringLiteral("%1: column \"%2\" is %3 px, its caption needs %4")
                            .arg(where, caption)
                            .arg(header->sectionSize(column))
                            .arg(needed);
        }
    }
}

void check_splitter(const QSplitter* splitter, const QString& where, QStringList& problems) {
    if (splitter->childrenCollapsible()) {
        problems << QStringLiteral("%1: its panels can be collapsed to nothing").arg(where);
    }
    const QList<int> sizes = splitter->sizes();
    for (int i = 0; i < splitter->count(); ++i) {
        // A panel hidden on purpose has no size in the splitter and would be reported as squeezed.
        // isVisibleTo() asks about the panel itself, whatever the state of the windows above it.
        if (!splitter->widget(i)->isVisibleTo(splitter)) {
            continue;
        }
        if (sizes.value(i) < 24) {
            problems << QStringLiteral("%1: panel %2 (%3) is %4 px")
                            .arg(where)
                            .arg(i)
                            .arg(widget_path(splitter->widget(i), splitter))
                            .arg(sizes.value(i));
        }
    }
}

// A text box shows its whole text or lets the operator scroll to every line of it, and has room for a
// line at least.
void check_text_box(const QAbstractScrollArea* box, const QString& where, QStringList& problems) {
    const int line = box->fontMetrics().lineSpacing();
    const int seen = box->viewport()->height();
    if (seen < line) {
        problems << QStringLiteral("%1: text box shows %2 px, under one line of %3 px")
                        .arg(where)
                        .arg(seen)
                        .arg(line);
        // A box without room for one line gets only this report; the comparison below would add
        // nothing useful to it.
        return;
    }
    const QScrollBar* bar = box->verticalScrollBar();
    int needed = 0;
    int reachable = seen;
    if (const auto* edit = qobject_cast<const QTextEdit*>(box)) {
        // QTextEdit scrolls by pixels. A document 500 high in a viewport of 200 has a bar maximum
        // of 300, so 200 + 300 reaches all of it; with the bar hidden only 200 count, and the box
        // is reported.
        needed = static_cast<int>(std::ceil(edit->document()->size().height()));
        reachable = seen + (bar->isVisible() ? bar->maximum() : 0);
    } else if (const auto* plain = qobject_cast<const QPlainTextEdit*>(box)) {
        // The plain box scrolls by lines: the lines in view plus those it can scroll to.
        const int lines_in_view = seen / std::max(1, line);
        // Both sides are counted in lines here. A viewport of 100 pixels with lines of 15 shows 6
        // whole lines, so 20 lines need a visible bar with a maximum of at least 13, given the
        // slack of 1.
        needed = plain->document()->lineCount();
        reachable = lines_in_view + (bar->isVisible() ? bar->maximum() : 0);
    }
    if (needed > reachable + SLACK_PX) {
        problems << QStringLiteral(
                        "%1: text box hides its text (%2 needed, %3 in view or in reach by scrolling)")
                        .arg(where)
                        .arg(needed)
                        .arg(reachable);
    }
}

// Every widget placed by `layout`, including those of the layouts nested in it.
void managed_widgets(QLayout* layout, QList<QWidget*>& out) {
    // An item is a widget, a nested layout or a spacer, and spacers fall through both branches.
    // Widgets in a nested layout still have the same parent widget, so their geometries can be
    // compared directly.
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* widget = item->widget()) {
            out << widget;
        } else if (QLayout* nested = item->layout()) {
            managed_widgets(nested, out);
        }
    }
}

void check_placement(QWidget* holder, const QWidget* top, QStringList& problems) {
    QLayout* layout = holder->layout();
    if (layout == nullptr) {
        return;
    }
    QList<QWidget*> placed;
    managed_widgets(layout, placed);
    // Hidden widgets keep the geometry they last had, which could seem to overlap whatever took
    // their place.
    placed.erase(std::remove_if(placed.begin(), placed.end(), [](QWidget* w) { return !shown(w); }),
                 placed.end());
    for (qsizetype i = 0; i < placed.size(); ++i) {
        // geometry() is in the holder's coordinates, as is the holder's rect(), so neither needs
        // mapping.
        const QRect a = placed[i]->geometry();
        if (!holder->rect().contains(a)) {
            problems << QStringLiteral("%1: sticks out of its holder (%2,%3 %4x%5 in %6x%7)")
                            .arg(widget_path(placed[i], top))
                            .arg(a.x())
                            .arg(a.y())
                            .arg(a.width())
                            .arg(a.height())
                            .arg(holder->width())
                            .arg(holder->height());
        }
        // Starting at i + 1 reports each overlapping pair once and never compares a widget with
        // itself. Widgets that merely touch do not intersect: one covering columns 0 to 99 and one
        // starting at 100 are fine.
        for (qsizetype j = i + 1; j < placed.size(); ++j) {
            if (a.intersects(placed[j]->geometry())) {
                problems << QStringLiteral("%1 overlaps %2")
                                .arg(widget_path(placed[i], top), widget_path(placed[j], top));
            }
        }
    }
}

// Swallows the paint events of labels and check boxes, so a render shows what lies behind them.
class HideTextWidgets : public QObject {
public:
    // Returning true stops the event before the widget sees it, so the widget draws nothing and
    // its parent's painting shows through. Other events and other widgets pass unchanged.
    bool eventFilter(QObject* watched, QEvent* event) override {
        return event->type() == QEvent::Paint &&
               (qobject_cast<QLabel*>(watched) != nullptr || qobject_cast<QCheckBox*>(watched) != nullptr);
    }
};

// One fixed pixel format lets two renders be compared value by value.
QImage render(QWidget& top) {
    return top.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Each channel may differ by up to 6 of 255, so a red of 100 against 106 still counts as the same
// colour and 100 against 107 does not.
bool near(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= 6 && std::abs(qGreen(a) - qGreen(b)) <= 6 &&
           std::abs(qBlue(a) - qBlue(b)) <= 6;
}

// Relative luminance as WCAG defines it: the sRGB channels are made linear and then weighted,
// giving 0 for black and 1 for white.
double luminance(QRgb c) {
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

// The order of the colours does not matter. Equal colours give 1, and black on white gives 1.05 /
// 0.05 = 21, the highest ratio possible.
double contrast(QRgb a, QRgb b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

void check_backgrounds(QWidget& top, const LayoutCheckOptions& options, QStringList& problems) {
    QList<QWidget*> texts;
    for (QWidget* widget : top.findChildren<QWidget*>()) {
        auto* label = qobject_cast<QLabel*>(widget);
        // A picture (a message box's icon) is all its own pixels.
        const bool picture = label != nullptr && !label->pixmap().isNull();
        // A dialog open over `top` is a window of its own, not in top's picture; it is checked as its own
        // top.
        if ((label != nullptr || qobject_cast<QCheckBox*>(widget) != nullptr) && !picture && shown(widget) &&
            widget->window() == top.window() &&
            !options.own_background_names.contains(widget->objectName())) {
            texts << widget;
        }
    }
    if (texts.isEmpty()) {
        return;
    }
    // This render has to come before the filters are installed, as it is the picture with the
    // texts in place; the second one below lacks them.
    const QImage painted = render(top);
    HideTextWidgets hide;
    for (QWidget* widget : texts) {
        widget->installEventFilter(&hide);
    }
    const QImage behind = render(top);
    for (QWidget* widget : texts) {
        // The filters must come off before the function ends, or later paint events would find the
        // texts still blanked out while `hide` lives.
        widget->removeEventFilter(&hide);
    }
    // On a high-density screen the grabbed image has more pixels than the widget has units: 2000
    // for a width of 1000 gives a scale of 2. The lower bound of 1 avoids a division by zero.
    const qreal scale = painted.width() / std::max(1.0, static_cast<qreal>(top.width()));

    for (QWidget* widget : texts) {
        // Only the part in view: a widget scrolled partly out of its scroll area shows only that part.
        const QRect seen = widget->visibleRegion().boundingRect();
        const QRect area = QRect(widget->mapTo(&top, seen.topLeft()) * scale, seen.size() * scale)
                               .intersected(painted.rect());
        // After clipping, a sliver under 4 pixels either way holds too little to judge.
        if (area.width() < 4 || area.height() < 4) {
            continue;
        }
        long same = 0;
        std::map<QRgb, long> colours;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb a = painted.pixel(x, y);
                same += near(a, behind.pixel(x, y)) ? 1 : 0;
                ++colours[a & 0xffffff];
            }
        }
        const long total = static_cast<long>(area.width()) * area.height();
        const QString where = widget_path(widget, &top);
        // Whole-number form of "less than 40% unchanged". Of 1000 pixels, 400 unchanged ones pass,
        // while 399 are reported as 61% different. The limit is well under 100% because the
        // letters themselves always differ from what lies behind them.
        if (same * 10 < total * 4) {
            problems << QStringLiteral("%1: paints its own background, %2% of it differs from the panel")
                            .arg(where)
                            .arg(100 - same * 100 / total);
            // A widget reported for its background is not judged for contrast as well.
            continue;
        }
        const QString text = qobject_cast<QLabel*>(widget) != nullptr
                                 ? qobject_cast<QLabel*>(widget)->text()
                                 : qobject_cast<QCheckBox*>(widget)->text();
        if (text.trimmed().isEmpty() || seen.size() != widget->size()) {
            continue;  // nothing to read, or not all of it in view
        }
        // The most frequent colour in the area is taken as the background, since letters normally
        // cover less of it than the space around them.
        const QRgb background =
            std::max_element(colours.begin(), colours.end(), [](const auto& a, const auto& b) {
                return a.second < b.second;
            })->first;
        // Smoothed letter edges blend into the background and contrast weakly, so the colour that
        // stands out most is taken as the text's. Starting at 1 means that an area of one colour
        // counts as having no contrast.
        double best = 1.0;
        for (const auto& [colour, count] : colours) {
            best = std::max(best, contrast(colour | 0xff000000u, background | 0xff000000u));
        }
        if (best < options.min_text_contrast) {
            problems << QStringLiteral("%1: text \"%2\" is hard to read (contrast %3 : 1 on #%4)")
                            .arg(where, text.left(60))
                            .arg(best, 0, 'f', 2)
                            .arg(background, 6, 16, QLatin1Char('0'));
        }
    }
}

}  // namespace

// Builds names from `top` down to the widget, both included, such as "panel/QLabel", with the
// class name standing in where there is no object name. If `top` is not an ancestor, the path runs
// up to the outermost parent.
QString widget_path(const QWidget* widget, const QWidget* top) {
    QStringList parts;
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        parts.prepend(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                : w->objectName());
        if (w == top) {
            break;
        }
    }
    return parts.join(QLatin1Char('/'));
}

int rows_in_view(const QTableView* table) {
    // The lower bound keeps the division below from dividing by zero.
    const int row = std::max(1, table->verticalHeader()->defaultSectionSize());
    // Only the part of the viewport that really shows is counted, and the division drops a partly
    // visible row: 95 pixels at 30 a row make 3 rows.
    return table->viewport()->visibleRegion().boundingRect().height() / row;
}

QStringList check_layout(QWidget& top, const LayoutCheckOptions& options) {
    // Layout requests still waiting in the event queue must be carried out first, or old sizes
    // would be measured.
    QApplication::processEvents();
    QStringList problems;
    QList<QWidget*> all = top.findChildren<QWidget*>();
    // findChildren() returns descendants only, so the window is added by hand to have its own
    // layout checked.
    all.prepend(&top);
    for (QWidget* widget : all) {
        // A panel, box or table that is shown but has no room at all.
        // (A table's row header is empty, and so without width, while the table has no rows.)
        const bool panel = qobject_cast<QFrame*>(widget) != nullptr &&
                           qobject_cast<QLabel*>(widget) == nullptr &&
                           qobject_cast<QHeaderView*>(widget) == nullptr;
        // This has to run before the shown() test, which skips widgets without a size and would
        // hide exactly this problem. Comparing the windows keeps out panels that belong to a
        // dialog open over `top`.
        if (panel && widget->isVisible() && widget->window() == top.window() &&
            (widget->width() <= 0 || widget->height() <= 0)) {
            problems << QStringLiteral("%1: shown with a size of %2x%3")
                            .arg(widget_path(widget, &top))
                            .arg(widget->width())
                            .arg(widget->height());
        }
        if (!shown(widget)) {
            continue;
        }
        const QString where = widget_path(widget, &top);
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            check_label_text(label, where, problems);
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            check_button_text(button, where, problems);
        } else if (auto* bar = qobject_cast<QTabBar*>(widget)) {
            check_tab_bar(bar, options.tab_bars_may_scroll, where, problems);
        } else if (auto* table = qobject_cast<QTableView*>(widget)) {
            check_table(table, options, where, problems);
        } else if (auto* splitter = qobject_cast<QSplitter*>(widget)) {
            check_splitter(splitter, where, problems);
        } else if (qobject_cast<QTextEdit*>(widget) != nullptr ||
                   qobject_cast<QPlainTextEdit*>(widget) != nullptr) {
            check_text_box(static_cast<QAbstractScrollArea*>(widget), where, problems);
        }
        // Placement is checked for every shown widget whatever its class, since any of them may
        // hold a layout; those without one return at once.
        check_placement(widget, &top, problems);
    }
    // Runs once for the whole window and not per widget, because it renders the window twice.
    check_backgrounds(top, options, problems);
    return problems;
}

namespace {

// The nearest tab widget that holds `widget`, below `top`.
QTabWidget* holding_tab_widget(QWidget* widget, QWidget* top) {
    // The search stops short of `top`, so null means that no tab widget lies between the two.
    for (QWidget* w = widget->parentWidget(); w != nullptr && w != top; w = w->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            return tabs;
        }
    }
    return nullptr;
}

void visit_tabs(QWidget& top, QWidget* scope, QTabWidget* owner, const QString& prefix,
                const std::function<void(const QString&)>& visit, bool& visited) {
    QList<QTabWidget*> direct;
    for (QTabWidget* tabs : scope->findChildren<QTabWidget*>()) {
        // Takes only the tab widgets directly under `owner`. Those deeper down belong to a page of
        // one of these and are reached by the recursion, once that page is the current one.
        if (holding_tab_widget(tabs, &top) == owner) {
            direct << tabs;
        }
    }
    for (QTabWidget* tabs : direct) {
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabVisible(i)) {
                continue;
            }
            // The page has to be current, and its events handled, before anything in it is visible
            // and laid out for `visit`.
            tabs->setCurrentIndex(i);
            QApplication::processEvents();
            // Names the state by the last part of the path and the caption, as in
            // "securityTabs[Scan]"; nested states are joined with " > ".
            const QString where = prefix + widget_path(tabs, &top).section(QLatin1Char('/'), -1) +
                                  QStringLiteral("[") + visible_text(tabs->tabText(i)) + QStringLiteral("]");
            bool inner_visited = false;
            visit_tabs(top, tabs->widget(i), tabs, where + QStringLiteral(" > "), visit, inner_visited);
            // Only the innermost states are visited: a page with tab widgets of its own is seen
            // through their tabs and not a second time by itself.
            if (!inner_visited) {
                visit(where);
            }
            visited = true;
        }
    }
}

}  // namespace

// Tab widgets side by side are gone through one after another, not in every combination: with 3
// and 2 plain tabs there are 5 visits, not 6. The tabs stay as the walk leaves them, so a caller
// that needs the earlier selection must restore it.
void for_each_tab_state(QWidget& top, const std::function<void(const QString& where)>& visit) {
    bool visited = false;
    visit_tabs(top, &top, nullptr, QString(), visit, visited);
    // A window without visible tabs still gets one visit, so a caller's checks run at least once.
    if (!visited) {
        visit(QStringLiteral("(no tabs)"));
    }
}

}  // namespace tarvenix::test
