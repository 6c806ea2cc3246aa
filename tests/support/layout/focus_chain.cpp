/*
 * Walks a window's Tab order with simulated key presses and judges the stops it met.
 * walk_focus_chain() puts the focus on the first widget that can take it, presses Tab again and
 * again, and records each stop's name, visibility and place as the focus arrives.
 * check_focus_chain() then goes through that list, comparing a stop with the one before it. The
 * walk moves the real focus and may scroll the contents, so the window is not left as it was
 * found. A stop named with a leading \x01 is a marker for a stuck focus, which both functions must
 * spell alike.
 */
#include "support/layout/focus_chain.h"

#include <algorithm>

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QSet>
#include <QTest>
#include <QWidget>

#include "support/layout/layout_check.h"

namespace tarvenix::test {

namespace {

// Vertical overlap (in pixels) from which two widgets count as one row.
constexpr int ROW_SLACK_PX = 4;

// TabFocus is one bit of the policy, so the mask also accepts StrongFocus and WheelFocus and
// refuses ClickFocus and NoFocus. A widget with a focus proxy is passed over because the proxy
// receives the focus in its place.
bool takes_tab(const QWidget* widget, const QWidget* top) {
    return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget->isVisibleTo(top) &&
           widget->isEnabled() && widget->focusProxy() == nullptr && widget->window() == top;
}

// The widget that stands for the focus: the editor inside a combo box or spin box stands for its owner.
QWidget* focus_owner(QWidget* widget) {
    QWidget* up = widget != nullptr ? widget->parentWidget() : nullptr;
    // The parent must name this very widget as its proxy, so another child that merely sits inside
    // a combo box or spin box keeps standing for itself.
    if (up != nullptr && up->focusProxy() == widget &&
        (qobject_cast<QComboBox*>(up) != nullptr || qobject_cast<QAbstractSpinBox*>(up) != nullptr)) {
        return up;
    }
    return widget;
}

QRect global_rect(const QWidget* widget) {
    return {widget->mapToGlobal(QPoint(0, 0)), widget->size()};
}

// True when `b` comes before `a` in reading order: on the same row and wholly left of it, or (sharing no
// row) above it.
bool reads_before(const QRect& b, const QRect& a) {
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. Rows 10 to 29 and 25 to
    // 44 give 29 - 25 + 1 = 5 pixels, which counts as one row; rectangles that lie apart give zero
    // or less.
    const int overlap = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top()) + 1;
    if (overlap >= ROW_SLACK_PX) {
        // Two widgets of one row that also overlap sideways are in neither order, so neither is
        // reported against the other.
        return b.right() < a.left();
    }
    return b.top() < a.top();
}

// Returns the nearest enclosing panel, so a group box inside a panel counts as its own. `top`
// itself is never a panel, and null means that the widget sits in no panel at all.
const QWidget* panel_of(const QWidget* widget, const QWidget* top) {
    for (const QWidget* up = widget->parentWidget(); up != nullptr && up != top; up = up->parentWidget()) {
        const QString name = up->objectName();
        if (qobject_cast<const QGroupBox*>(up) != nullptr ||
            (qobject_cast<const QFrame*>(up) != nullptr &&
             (name == QLatin1String("panel") || name == QLatin1String("sidebar") ||
              name == QLatin1String("heroPanel") || name == QLatin1String("left_panel") ||
              name == QLatin1String("main_panel")))) {
            return up;
        }
    }
    return nullptr;
}

}  // namespace

QList<FocusStop> walk_focus_chain(QWidget& top, int limit) {
    QList<FocusStop> stops;
    QWidget* first = &top;
    do {
        // The focus chain is a ring through the window's widgets, so arriving back at `top` means
        // that none of the others takes Tab, and the walk returns no stops.
        first = first->nextInFocusChain();
    } while (first != &top && !takes_tab(first, &top));
    if (first == &top) {
        return stops;
    }
    first->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    QSet<QWidget*> seen;
    QWidget* current = focus_owner(QApplication::focusWidget());
    // `seen` ends the walk when the focus comes back round, and also when it circles among a few
    // widgets without reaching the first one again.
    while (current != nullptr && current->window() == &top && !seen.contains(current) &&
           stops.size() < limit) {
        seen.insert(current);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(current);
        // Whether it shows is taken as the focus arrives: a scroll area brings the focused widget into view
        // and may scroll it out again for the next one.
        const QRect rect = global_rect(current);
        const QWidget* panel = panel_of(current, &top);
        const QRect in_panel =
            panel != nullptr ? QRect(current->mapTo(panel, QPoint(0, 0)), current->size()) : rect;
        const bool shown = current->isVisible() && current->isEnabled() &&
                           !current->visibleRegion().isEmpty() && rect.intersects(global_rect(&top));
        stops.push_back({current, accessible ? accessible->text(QAccessible::Name).trimmed() : QString(),
                         shown, rect, in_panel});
        // The key goes to the widget that really has the focus, which may be the inner editor
        // rather than the owner recorded as the stop.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QApplication::processEvents();
        QWidget* next = focus_owner(QApplication::focusWidget());
        if (next == current) {
            // The only stop of its window keeps the focus by right.
            QWidget* other = current->nextInFocusChain();
            // Looks once round the ring for another widget that could have taken the focus.
            // Finding none brings `other` back to `current`, and staying put is then no fault.
            while (other != current && !takes_tab(other, &top)) {
                other = other->nextInFocusChain();
            }
            if (other == current) {
                break;
            }
            // Adds a second entry for the same widget whose name is the marker, so the widget's
            // ordinary entry is still checked for name and visibility.
            stops.push_back({current, QStringLiteral("\x01keeps the focus"), true, global_rect(current), {}});
            break;
        }
        current = next;
    }
    return stops;
}

QStringList check_focus_chain(QWidget& top) {
    QStringList problems;
    const QList<FocusStop> stops = walk_focus_chain(top);
    if (stops.isEmpty()) {
        return problems;
    }
    const auto path = [&](const QWidget* widget) { return widget_path(widget, &top); };
    QSet<const QWidget*> left_panels;
    for (qsizetype i = 0; i < stops.size(); ++i) {
        const FocusStop& stop = stops[i];
        QWidget* widget = stop.widget;
        // The marker must be handled before the other checks, since its text is not an accessible
        // name and its empty `in_panel` would spoil the order comparison.
        if (stop.name == QLatin1String("\x01keeps the focus")) {
            problems << QStringLiteral("%1: Tab does not leave it").arg(path(widget));
            continue;
        }
        if (stop.name.isEmpty()) {
            problems << QStringLiteral("%1: no accessible name").arg(path(widget));
        }
        if (!stop.shown) {
            problems << QStringLiteral(
                            "%1: the focus stops on a hidden or disabled widget (%2,%3 %4x%5 on the "
                            "screen, no pixel of it shown)")
                            .arg(path(widget))
                            .arg(stop.rect.x())
                            .arg(stop.rect.y())
                            .arg(stop.rect.width())
                            .arg(stop.rect.height());
        }
        if (i == 0) {
            continue;
        }
        const QWidget* before = stops[i - 1].widget;
        // Within a panel, places are compared in the panel's own coordinates, which scrolling leaves alone.
        const QRect& here = stop.in_panel;
        const QRect& there = stops[i - 1].in_panel;
        const QWidget* panel = panel_of(widget, &top);
        const QWidget* previous_panel = panel_of(before, &top);
        if (panel != previous_panel) {
            // For stops in panels A, B, A, the second stop records A as left and the third finds
            // it there. Null may enter the set too, but is not looked up, so widgets outside any
            // panel may come between panels repeatedly.
            left_panels.insert(previous_panel);
            if (panel != nullptr && left_panels.contains(panel)) {
                problems << QStringLiteral("%1: the focus comes back to %2 after leaving it")
                                .arg(path(widget), panel ? path(panel) : QStringLiteral("the window"));
            } else if (panel != nullptr && previous_panel != nullptr &&
                       reads_before(global_rect(panel), global_rect(previous_panel))) {
                problems << QStringLiteral("%1: its panel reads before the one of %2")
                                .arg(path(widget), path(before));
            }
        } else if (reads_before(here, there)) {
            problems << QStringLiteral("%1 (%2,%3) comes after %4 (%5,%6) but reads before it")
                            .arg(path(widget))
                            .arg(here.x())
                            .arg(here.y())
                            .arg(path(before))
                            .arg(there.x())
                            .arg(there.y());
        }
    }
    return problems;
}

}  // namespace tarvenix::test
