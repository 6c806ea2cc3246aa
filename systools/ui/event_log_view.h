#pragma once

#include <QWidget>

#include "app/shell/shell.h"
#include "app/shell/widgets.h"

class QComboBox;
class QSplitter;
class QPushButton;
class QTableWidget;
class QTextEdit;

namespace tarvenix::shell {
class PanelsOverContent;
}

namespace tarvenix::systools {

class EventLogPage;

// The Event Log Center's panel ("eventLogPanel"), built on the center's first open. It shows what the page
// holds (the cards, the table, the detail and recommendation boxes, the action buttons' texts), follows
// the page's changes and hands the choices, the selection and each button's press to the page. While a
// load runs, the load button is disabled. Tests find the widgets by their object names ("event_log_combo",
// "event_level_combo", "event_table", "loaded_events_label", "errors_label", "top_source_label",
// "event_health_label"; the two text boxes are "detailBox", each in its panel) and the buttons by their
// texts.
class EventLogView : public QWidget {
    Q_OBJECT

public:
    // Lines of the event's detail kept in view at the least, and shown before the box scrolls.
    static constexpr int DETAIL_MIN_LINES = 4;
    static constexpr int DETAIL_MAX_LINES = 16;

    EventLogView(EventLogPage& page, shell::Shell& shell, QWidget* parent = nullptr);

    // Colours the "Event Health" card by the verdict.
    void set_event_health_visual(const QString& value);

private:
    void fill_table();
    void show_health();
    void show_detail();
    void show_busy(bool busy);
    // The detail box's height for `lines` lines of text, and the detail panel's height for its whole text.
    int detail_box_height(int lines) const;
    int detail_wanted_height() const;
    // Shares the splitter's `height` between the table (its rows first) and the detail.
    void split_table_and_detail(int height);

    EventLogPage& page_;
    shell::Card loaded_card_;
    shell::Card errors_card_;
    shell::Card top_source_card_;
    shell::Card health_card_;
    QComboBox* log_combo_ = nullptr;
    QComboBox* level_combo_ = nullptr;
    QPushButton* btn_load_ = nullptr;
    QPushButton* btn_recommended_ = nullptr;
    QPushButton* btn_related_ = nullptr;
    QTextEdit* recommendation_box_ = nullptr;
    QTableWidget* event_table_ = nullptr;
    QTextEdit* detail_box_ = nullptr;
    QSplitter* splitter_ = nullptr;
    shell::PanelsOverContent* panels_split_ = nullptr;
    bool detail_split_moved_ = false;
};

}  // namespace tarvenix::systools
