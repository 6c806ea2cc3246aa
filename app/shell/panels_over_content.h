#pragma once

#include <functional>

#include <QSplitter>

class QLabel;
class QScrollArea;
class QTableView;

namespace tarvenix::shell {

// Rows a page's main table shows at the window's default size, and at least at its minimum size.
constexpr int TABLE_ROWS_SHOWN = 8;
constexpr int TABLE_MIN_ROWS = 3;

// A page's fixed panels (actions, filters, cards) above the content that matters (a table, a table and
// its detail), in a vertical splitter whose handle the operator may move. Until the handle is moved, the
// content gets the height it asks for first and the panels the rest, up to their natural height; panels
// with less room first hide the notes under their headings, then scroll inside their own frameless area.
// Neither side can be collapsed.
class PanelsOverContent : public QSplitter {
public:
    // How small the panels' area may be made: a panel's heading and a row of controls stay in view.
    static constexpr int PANELS_MIN_HEIGHT = 72;

    // `panels` is put into a scroll area of its own; `content_wanted` gives the height the content asks
    // for (the rows its table should show).
    PanelsOverContent(QWidget* panels, QWidget* content, std::function<int()> content_wanted,
                      QWidget* parent = nullptr);

    QScrollArea* panels_area() const { return panels_area_; }
    // Splits again for content whose wanted height has changed (unless the operator moved the handle).
    void resplit() { split(); }
    // Called with the content's height after each automatic split, for content that shares its own
    // height out (a table above its detail).
    void set_on_split(std::function<void(int content_height)> on_split) { on_split_ = std::move(on_split); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void split();
    int panels_natural_height() const;
    // The word-wrapped notes under the panels' headings.
    QList<QLabel*> panel_notes() const;
    // Hides the notes when the panels with them are taller than `room`, shows them again when they fit.
    void fit_notes(int room);

    QScrollArea* panels_area_ = nullptr;
    std::function<int()> content_wanted_;
    std::function<void(int)> on_split_;
    bool operator_moved_ = false;
};

// The height `table` needs to show `rows` rows: its frame, header and horizontal scroll bar around them.
int table_height_for_rows(const QTableView* table, int rows);

}  // namespace tarvenix::shell
