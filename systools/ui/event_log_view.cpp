/*
 * Builds the Event Log Center's widgets once, then redraws them from the page. Choices, row
 * selection and button presses go straight to methods of EventLogPage, and the results come back
 * through its signals, whose handlers read the page afresh, so the view keeps no entries of its
 * own. Height is shared out in two stages: PanelsOverContent sets the scrolling panels against the
 * splitter, and split_table_and_detail() divides the splitter between table and detail until a
 * handle of it is dragged. The constructor depends on its order: widgets first, then the page's
 * choices, then the connections, then the first fill.
 */
#include "systools/ui/event_log_view.h"

#include <algorithm>

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/shell/panels_over_content.h"
#include "systools/ui/event_log_page.h"
#include "systools/ui/page_widgets.h"

#include "app/shell/keyboard_access.h"
#include "app/shell/theme.h"
#include "systools/ui/event_colours.h"

namespace tarvenix::systools {

using namespace tarvenix::shell;

// Both references are used past the layout code: page_ is kept for the view's whole life and read
// by the handlers, so the page has to outlive the view, while the shell is only needed here to
// bind the restore point button.
EventLogView::EventLogView(EventLogPage& page, Shell& shell, QWidget* parent) : QWidget(parent), page_(page) {
    QWidget* panel = this;
    panel->setObjectName(QStringLiteral("eventLogPanel"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    QFrame* overview =
        make_panel(QStringLiteral("Event Log Center"),
                   QStringLiteral("Manual Windows event log review for system, application, and "
                                  "security troubleshooting."),
                   panel);
    auto* cards = new QHBoxLayout;
    cards->setSpacing(10);
    loaded_card_ = plain_stat_card(QStringLiteral("Loaded Events"), QStringLiteral("0"), overview);
    errors_card_ = plain_stat_card(QStringLiteral("Errors"), QStringLiteral("0"), overview);
    top_source_card_ = plain_stat_card(QStringLiteral("Top Source"), QStringLiteral("-"), overview);
    health_card_ = plain_stat_card(QStringLiteral("Event Health"), QStringLiteral("Waiting"), overview);
    for (const Card* card : {&loaded_card_, &errors_card_, &top_source_card_, &health_card_}) {
        cards->addWidget(card->frame);
    }
    // layout() returns a plain QLayout, which has addItem() but no addLayout(), so the nested rows
    // of cards and buttons are put in as items.
    overview->layout()->addItem(cards);
    // The panels above the table scroll in their own area when the center is short: the table and the
    // event's detail keep their height in view.
    auto* panels = new QWidget(panel);
    panels->setObjectName(QStringLiteral("eventLogPanels"));
    auto* panels_layout = new QVBoxLayout(panels);
    panels_layout->setContentsMargins(0, 0, 0, 0);
    panels_layout->setSpacing(10);
    panels_layout->addWidget(overview);

    QFrame* actions_panel = make_panel(QStringLiteral("Event Log Actions"),
                                       QStringLiteral("Load recent entries manually to investigate failures, "
                                                      "warnings, and recurring system issues."),
                                       panel);
    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    // The entries are added before any connection exists. Adding them makes the first entry
    // current, which would otherwise be handed to the page as if the operator had chosen it.
    log_combo_ = new QComboBox(actions_panel);
    log_combo_->setObjectName(QStringLiteral("event_log_combo"));
    log_combo_->addItems(
        {QStringLiteral("System"), QStringLiteral("Application"), QStringLiteral("Security")});
    level_combo_ = new QComboBox(actions_panel);
    level_combo_->setObjectName(QStringLiteral("event_level_combo"));
    level_combo_->addItems({QStringLiteral("All"), QStringLiteral("Error"), QStringLiteral("Warning"),
                            QStringLiteral("Information"), QStringLiteral("Critical")});
    btn_load_ = make_button(QStringLiteral("Load Recent Events"), actions_panel, "primary");
    QPushButton* btn_copy = make_button(QStringLiteral("Copy Selected Event"), actions_panel);
    QPushButton* btn_event_viewer = make_button(QStringLiteral("Open Event Viewer"), actions_panel);
    btn_recommended_ = make_button(QStringLiteral("Run Recommended Action"), actions_panel, "primary");
    btn_related_ = make_button(QStringLiteral("Open Related Tool"), actions_panel);
    QPushButton* btn_restore_point = make_button(QStringLiteral("Create Restore Point"), actions_panel);
    // The labels name the lists for screen readers too (Windows reads a list's name from its label).
    auto* log_label = new QLabel(QStringLiteral("Log"), actions_panel);
    label_field(log_label, log_combo_);
    auto* level_label = new QLabel(QStringLiteral("Level"), actions_panel);
    label_field(level_label, level_combo_);
    grid->addWidget(log_label, 0, 0);
    grid->addWidget(log_combo_, 0, 1);
    grid->addWidget(level_label, 0, 2);
    grid->addWidget(level_combo_, 0, 3);
    // The grid has four columns. The two primary buttons, this one and the recommended action,
    // each span columns 0 and 1, so they are as wide as a label and its list together.
    grid->addWidget(btn_load_, 1, 0, 1, 2);
    grid->addWidget(btn_copy, 1, 2);
    grid->addWidget(btn_event_viewer, 1, 3);
    grid->addWidget(btn_recommended_, 2, 0, 1, 2);
    grid->addWidget(btn_related_, 2, 2);
    grid->addWidget(btn_restore_point, 2, 3);
    actions_panel->layout()->addItem(grid);
    panels_layout->addWidget(actions_panel);

    QFrame* recommendation =
        make_panel(QStringLiteral("Recommended Action"),
                   QStringLiteral("Professional interpretation and suggested response for "
                                  "the selected Windows event."),
                   panel);
    recommendation_box_ = make_console_box(
        QStringLiteral("Load recent events and select one row to generate a recommended action path."),
        recommendation);
    // The cap keeps a long recommendation from pushing the other panels away; past 110 pixels the
    // box scrolls its own text.
    recommendation_box_->setMaximumHeight(110);
    recommendation->layout()->addWidget(recommendation_box_);
    panels_layout->addWidget(recommendation);

    auto* splitter = new QSplitter(Qt::Vertical, panel);
    // Neither side can be dragged down to nothing.
    splitter->setChildrenCollapsible(false);
    // The table starts with no rows and six columns. The header labels below must stay in the same
    // order as the cells that fill_table() writes.
    event_table_ = new QTableWidget(0, 6, splitter);
    event_table_->setObjectName(QStringLiteral("event_table"));
    name_widget(event_table_, QStringLiteral("Events"));
    event_table_->setHorizontalHeaderLabels({QStringLiteral("Time"), QStringLiteral("Log"),
                                             QStringLiteral("Level"), QStringLiteral("Source"),
                                             QStringLiteral("Event ID"), QStringLiteral("Summary")});
    QHeaderView* header = event_table_->horizontalHeader();
    // Columns 0 to 4 take the width of their contents, and the summary in column 5 gets what is
    // left.
    for (int column = 0; column < 5; ++column) {
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    header->setSectionResizeMode(5, QHeaderView::Stretch);
    event_table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The cells only display the page's entries; an edit made here would not reach them.
    event_table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    event_table_->setAlternatingRowColors(true);
    event_table_->verticalHeader()->setVisible(false);
    QFrame* detail = make_panel(
        QStringLiteral("Event Detail"),
        QStringLiteral("Selected event details for investigation and operator handoff."), splitter);
    detail_box_ = make_console_box(
        QStringLiteral("Load recent events and select one row to inspect the full event detail."), detail);
    // Below its whole text the box scrolls, but it keeps a few lines in view.
    detail_box_->setMinimumHeight(detail_box_height(DETAIL_MIN_LINES));
    detail->layout()->addWidget(detail_box_);
    splitter->addWidget(event_table_);
    splitter->addWidget(detail);
    // The same 4 : 2 share that split_table_and_detail() starts from; change both together.
    splitter->setStretchFactor(0, 4);
    splitter->setStretchFactor(1, 2);
    // This minimum is also the floor that split_table_and_detail() reads back through
    // minimumHeight().
    event_table_->setMinimumHeight(table_height_for_rows(event_table_, TABLE_MIN_ROWS));
    splitter_ = splitter;
    // Once set, the flag is not cleared again, so a split the operator has dragged stays for the
    // life of the view, even when a longer detail is shown.
    connect(splitter, &QSplitter::splitterMoved, this, [this] { detail_split_moved_ = true; });
    // The callback gives the height the lower part would like: the table's shown rows, the
    // splitter's handle and the detail's text. It is measured at each call because the detail's
    // share changes with the selected event. It reads splitter_, event_table_ and detail_box_, so
    // those have to be set before this point.
    panels_split_ = new PanelsOverContent(
        panels, splitter,
        [this] {
            return table_height_for_rows(event_table_, TABLE_ROWS_SHOWN) + splitter_->handleWidth() +
                   detail_wanted_height();
        },
        panel);
    panels_split_->set_on_split([this](int height) { split_table_and_detail(height); });
    layout->addWidget(panels_split_, 1);

    loaded_card_.value->setObjectName(QStringLiteral("loaded_events_label"));
    errors_card_.value->setObjectName(QStringLiteral("errors_label"));
    top_source_card_.value->setObjectName(QStringLiteral("top_source_label"));
    health_card_.value->setObjectName(QStringLiteral("event_health_label"));
    // Takes over the page's choices before the lists are connected; connecting first would let the
    // lists' own starting entries overwrite them. These lists are not editable, so a text that
    // matches no entry leaves the first entry current.
    log_combo_->setCurrentText(page_.log_name());
    level_combo_->setCurrentText(page_.level_filter());
    apply_common_sizes(panel);

    // The lambdas that only forward to the page use it as their context object, so Qt drops those
    // connections when the page goes. The selection handler has the view as context instead,
    // because it reads the table.
    EventLogPage* controller = &page_;
    connect(log_combo_, &QComboBox::currentTextChanged, &page_,
            [controller](const QString& text) { controller->set_log_name(text); });
    connect(level_combo_, &QComboBox::currentTextChanged, &page_,
            [controller](const QString& text) { controller->set_level_filter(text); });
    connect(event_table_, &QTableWidget::itemSelectionChanged, this,
            [this] { page_.select_event_row(event_table_->currentRow()); });
    connect(btn_load_, &QPushButton::clicked, &page_, [controller] { controller->refresh_event_logs(); });
    connect(btn_copy, &QPushButton::clicked, &page_, [controller] { controller->copy_selected_event(); });
    connect(btn_event_viewer, &QPushButton::clicked, &page_,
            [controller] { controller->open_event_viewer(); });
    connect(btn_recommended_, &QPushButton::clicked, &page_,
            [controller] { controller->run_event_recommended_action(); });
    connect(btn_related_, &QPushButton::clicked, &page_,
            [controller] { controller->open_event_related_tool(); });
    // Restore points are their own page's command: the button presses its published action.
    shell.show_action_on(btn_restore_point, QStringLiteral("create_restore_point"));
    connect(&page_, &EventLogPage::events_changed, this, &EventLogView::fill_table);
    connect(&page_, &EventLogPage::health_changed, this, &EventLogView::show_health);
    connect(&page_, &EventLogPage::detail_changed, this, &EventLogView::show_detail);
    connect(&page_, &EventLogPage::busy_changed, this, &EventLogView::show_busy);
    // What the page holds already (a load from the menu before the first open among it).
    fill_table();
    show_health();
    show_detail();
    // A load started before the view existed has already sent its busy_changed, so the state is
    // asked for once here.
    show_busy(page_.busy());
}

// Rebuilds the whole table from the page's entries and then updates the three cards that depend on
// them. Row n must show entry n, because the selection handler passes the bare row number to the
// page; sorting or filtering the table on its own would break that link.
void EventLogView::fill_table() {
    const std::vector<EventLogEntry>& rows = page_.event_log_rows();
    QTableWidget* table = event_table_;
    {
        // Clearing the table and setting the current cell can change the selection. Unblocked,
        // that would call select_event_row() in the middle of the rebuild and alter the very
        // selection that is restored below.
        const QSignalBlocker quiet(table);
        // Deletes the old items but keeps the header labels. The new items need no delete either,
        // since setItem() hands them to the table.
        table->clearContents();
        table->setRowCount(static_cast<int>(rows.size()));
        for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
            const EventLogEntry& entry = rows[static_cast<std::size_t>(row)];
            const EventColours colours = event_level_colours(entry.level);
            const QString source = entry.source.empty() ? QStringLiteral("Unknown") : qs(entry.source);
            const QStringList cells = {qs(entry.time), qs(entry.log),      qs(entry.level),
                                       source,         qs(entry.event_id), qs(entry.operator_summary)};
            for (int column = 0; column < cells.size(); ++column) {
                auto* item = new QTableWidgetItem(cells[column]);
                item->setForeground(shell::colour(colours.text));
                item->setBackground(shell::colour(colours.background));
                table->setItem(row, column, item);
            }
        }
        // The page's selection is put back if it still fits the new entries. With 5 entries, row 4
        // is restored, while row 7 or -1 leaves the table without a current cell.
        const int selected = page_.selected_row();
        if (selected >= 0 && selected < static_cast<int>(rows.size())) {
            table->setCurrentCell(selected, 0);
        } else {
            table->setCurrentCell(-1, -1);
        }
    }
    set_stat(loaded_card_, QString::number(rows.size()));
    set_stat(errors_card_, QString::number(page_.error_count()));
    set_stat(top_source_card_, page_.top_source());
}

// The card's text and its colours come from the same verdict, so both are set together.
void EventLogView::show_health() {
    set_stat(health_card_, page_.health());
    set_event_health_visual(page_.health());
}

// Adds up the lines, the document's margin above and below, and the widget's own margins. With a
// line spacing of 16, a document margin of 4 and widget margins of 1, 4 lines need 64 + 8 + 2 = 74
// pixels. For 0 lines only the edges remain, 10 pixels, which detail_wanted_height() adds to the
// document's height.
int EventLogView::detail_box_height(int lines) const {
    const QMargins margins = detail_box_->contentsMargins();
    return lines * detail_box_->fontMetrics().lineSpacing() +
           2 * static_cast<int>(detail_box_->document()->documentMargin()) + margins.top() + margins.bottom();
}

int EventLogView::detail_wanted_height() const {
    QWidget* detail = splitter_->widget(1);
    // The panel's heading and margins around the box, and the box with its whole text (up to a height
    // past which it scrolls).
    const int chrome = detail->sizeHint().height() - detail_box_->sizeHint().height();
    // The document's height follows its present layout, so wrapped lines count as they are shown.
    const int text = static_cast<int>(detail_box_->document()->size().height()) + detail_box_height(0);
    // With the figures above, the bounds are 74 pixels for 4 lines and 266 for 16: a text of 40
    // asks for 74, one of 150 for 150, one of 600 for 266. std::clamp needs its lower bound no
    // higher than its upper one, so DETAIL_MIN_LINES must not exceed DETAIL_MAX_LINES.
    return chrome + std::clamp(text, detail_box_->minimumHeight(), detail_box_height(DETAIL_MAX_LINES));
}

// Say the handle is 5 high, the table's shown rows need 240, the detail wants 250 and needs at
// least 120, and the table's minimum is 120. A height of 605 leaves a room of 600: the table
// starts at 400, gives way to 350 for the detail's text, and the split is 350 and 250. A height of
// 305 leaves 300: the table starts at its 240 and drops to 180 so that the detail keeps its 120.
void EventLogView::split_table_and_detail(int height) {
    if (detail_split_moved_) {
        return;
    }
    const int room = height - splitter_->handleWidth();
    const int detail_min = splitter_->widget(1)->minimumSizeHint().height();
    // The table's rows first and the detail's whole text next; beyond both, the Part's 4 : 2 share.
    const int table_rows = table_height_for_rows(event_table_, TABLE_ROWS_SHOWN);
    int table = std::max(table_rows, room * 4 / 6);
    // The detail may take space from the table only down to the table's shown rows.
    table = std::min(table, std::max(table_rows, room - detail_wanted_height()));
    // The order of the last two limits decides who wins when space is short: the detail's minimum
    // goes before the table's shown rows, and the table's minimum goes before both. The limits can
    // cross in a small window, so they are applied one after the other rather than as a single
    // clamp.
    table = std::min(table, room - detail_min);
    table = std::max(table, event_table_->minimumHeight());
    // Keeps signals sent while the sizes are set from reaching the splitterMoved handler, which
    // would take them for the operator's drag and end the automatic split.
    const QSignalBlocker quiet(splitter_);
    // When the room is smaller than the table's minimum, the remainder is negative, as with 100 -
    // 120, and the detail gets 0 instead.
    splitter_->setSizes({table, std::max(0, room - table)});
}

void EventLogView::show_detail() {
    // The text has to be in the box before the resplit, because detail_wanted_height() measures
    // this document. Set as plain text, characters such as < and & in an event appear as written.
    detail_box_->setPlainText(page_.detail_text());
    // A longer detail asks for more of the height, until the operator has moved a handle.
    if (panels_split_ != nullptr) {
        panels_split_->resplit();
    }
    recommendation_box_->setPlainText(page_.recommendation());
    btn_recommended_->setText(page_.primary_label());
    btn_related_->setText(page_.secondary_label());
}

// Only the load button is switched; the lists, the table and the other buttons stay usable during
// a load.
void EventLogView::show_busy(bool busy) {
    btn_load_->setEnabled(!busy);
}

// The verdict's text colour serves twice, for the value and for the frame's border.
void EventLogView::set_event_health_visual(const QString& value) {
    const EventColours colours = event_health_colours(value.toStdString());
    const QString text = shell::colour(colours.text).name();
    health_card_.value->setStyleSheet(QStringLiteral("color: %1;").arg(text));
    // The rule names the frame because QLabel is itself a QFrame: a bare QFrame selector would
    // draw the border and background around the labels inside the card too. It takes effect only
    // while the card's frame has the object name "panel".
    health_card_.frame->setStyleSheet(
        QStringLiteral("QFrame#panel { background-color: %1; border: 1px solid %2; border-radius: 18px; }")
            .arg(shell::colour(colours.background).name(), text));
}

}  // namespace tarvenix::systools
