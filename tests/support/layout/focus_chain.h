#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

class QWidget;

namespace tarvenix::test {

// One stop of the Tab key: the widget that took the focus and the name assistive technology reads.
struct FocusStop {
    QWidget* widget = nullptr;
    QString name;
    // Whether any pixel of it showed in the window as the focus arrived, and where it was on the screen.
    bool shown = false;
    QRect rect;
    // Where it sat in its panel (the screen place for a widget outside any panel).
    QRect in_panel;
};

// Presses Tab from the first widget of `top` (a shown, active window) until the focus comes back round,
// leaves the window or has visited `limit` stops, and returns the stops in the order visited. A widget
// that keeps the focus on Tab (a table moving between its cells, a text box taking the tab) ends the
// walk and is the last stop.
QList<FocusStop> walk_focus_chain(QWidget& top, int limit = 400);

// Describes each fault of the chain that a keyboard or screen-reader user meets:
//  - a stop whose accessible name (as QAccessibleInterface reports it, buddies and button text
//    included) is empty;
//  - a stop that is hidden, disabled or has no visible pixel in the window;
//  - a widget that keeps the focus on Tab;
//  - two stops out of reading order: panel by panel (frames named "panel", "sidebar", "heroPanel", the
//    compact window's "left_panel" and "main_panel", and group boxes), each top to bottom and, within a row,
//    left to right, and a panel left and entered again.
// An empty list means the chain is sound.
QStringList check_focus_chain(QWidget& top);

}  // namespace tarvenix::test
