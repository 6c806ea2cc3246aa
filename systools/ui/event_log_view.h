#pragma once

#include <QWidget>

#include "app/shell/shell.h"
#include "app/shell/widgets.h"

class QComboBox;
class QPushButton;
class QTableWidget;
class QTextEdit;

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
    EventLogView(EventLogPage& page, shell::Shell& shell, QWidget* parent = nullptr);

    // Colours the "Event Health" card by the verdict.
    void set_event_health_visual(const QString& value);

private:
    void fill_table();
    void show_health();
    void show_detail();
    void show_busy(bool busy);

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
};

}  // namespace tarvenix::systools
