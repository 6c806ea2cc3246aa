#pragma once

#include <functional>

#include <QMap>
#include <QString>
#include <QStringList>

class QTabWidget;
class QTableView;
class QWidget;

namespace tarvenix::test {

struct LayoutCheckOptions {
    // Labels that paint a background of their own on purpose (a chip, a status dot), by object name.
    QStringList own_background_names;
    // The least contrast (WCAG ratio) between a label's text and the background it is painted on.
    double min_text_contrast = 3.0;
    // Whether a tab bar may scroll its tabs (a window narrower than its tabs); its captions must still
    // be whole.
    bool tab_bars_may_scroll = false;
    // The rows a table must have room for in view (its viewport's part that is not scrolled out of
    // sight, over its row height); 0 checks nothing. A table named in `fewer_rows` (object name) needs
    // only the number given there.
    int min_table_rows = 0;
    QMap<QString, int> fewer_rows;
};

// The rows `table` has room for in view: the height of its viewport's visible part over its row height.
int rows_in_view(const QTableView* table);

// Walks every visible widget under `top` (a shown top-level widget) and describes each fault found:
//  - a button's, check box's or label's text wider (or taller) than the room its widget gives it, taking
//    word wrap into account, and a tab bar that hides tabs behind scroll arrows or cuts a caption;
//  - widgets of one layout that overlap, or that stick out of the widget holding the layout;
//  - a table with room for fewer rows than the options ask, a table column narrower than its header's
//    caption, and a splitter whose panels can be collapsed or one of whose panels is under 24 pixels;
//  - a text box with no room for a line, or whose text reaches beyond its view without a scroll bar to
//    reach it, and a panel (a frame, box or table) shown with no width or no height;
//  - a label or check box whose background differs from the panel it sits on (the label paints a bar of
//    its own), or whose text is too faint on its background to read.
// Widgets that elide or wrap by design say so with the properties "elidesText" and "wrapsAnywhere".
// An empty list means the layout is sound.
QStringList check_layout(QWidget& top, const LayoutCheckOptions& options = {});

// Calls `visit` once for every combination of tabs that can be brought to the front under `top`: every
// page of every visible tab widget, and inside each page the pages of the tab widgets it holds. The tab
// widgets are found while walking, so pages added later are visited without any change here. `visit`
// receives a description such as "tabs[Results]".
void for_each_tab_state(QWidget& top, const std::function<void(const QString& where)>& visit);

// "parent/child" path of object names (class names where a widget has none), for messages.
QString widget_path(const QWidget* widget, const QWidget* top);

}  // namespace tarvenix::test
