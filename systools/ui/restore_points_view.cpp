/*
 * Builds the widgets of one tab and keeps them in step with a page object that owns the data.
 * Input goes one way: typed text and button presses are handed to the page or to the creation
 * action. Output comes back through the page's signals, after which the slots here read the list
 * and the console text from the page's accessors. The constructor connects the signals and then
 * calls two of the slots itself, so a view built after a load or during a job starts out with the
 * present state.
 */
#include "systools/ui/restore_points_view.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/shell/keyboard_access.h"
#include "app/shell/panels_over_content.h"
#include "systools/restore_point_text.h"
#include "systools/ui/page_widgets.h"
#include "systools/ui/restore_points_page.h"

namespace tarvenix::systools {

using namespace tarvenix::shell;

// The page may have been at work before the tab was first shown, so starting text and state are
// taken from it. The cards, the table and both buttons must exist before the two calls at the end,
// because those slots use them without a check. `page` is kept by reference and must outlive the
// view's use of it.
RestorePointsView::RestorePointsView(RestorePointsPage& page, QAction* create_action, QWidget* parent)
    : QWidget(parent), page_(page) {
    setObjectName(QStringLiteral("restorePointsPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    QFrame* overview = make_panel(QStringLiteral("Restore Point Manager"),
                                  QStringLiteral("Create and review Windows restore points manually before "
                                                 "major repair or cleanup actions."),
                                  this);
    auto* cards = new QHBoxLayout;
    cards->setSpacing(10);
    // These starting values stay on screen until a load has succeeded, because show_restore_points
    // leaves the cards alone before that.
    stored_card_ = plain_stat_card(QStringLiteral("Stored Restore Points"), QStringLiteral("0"), overview);
    latest_card_ = plain_stat_card(QStringLiteral("Latest Snapshot"), QStringLiteral("-"), overview);
    protection_card_ =
        plain_stat_card(QStringLiteral("Protection State"), QStringLiteral("Manual"), overview);
    stored_card_.value->setObjectName(QStringLiteral("stored_points_label"));
    latest_card_.value->setObjectName(QStringLiteral("latest_snapshot_label"));
    protection_card_.value->setObjectName(QStringLiteral("protection_state_label"));
    for (const Card* card : {&stored_card_, &latest_card_, &protection_card_}) {
        cards->addWidget(card->frame);
    }
    // The cast is unchecked: it relies on make_panel giving its panel a QVBoxLayout. The same
    // holds for the actions panel below.
    static_cast<QVBoxLayout*>(overview->layout())->addLayout(cards);
    // The panels above the table scroll in their own area when the tab is short.
    auto* panels = new QWidget(this);
    panels->setObjectName(QStringLiteral("restorePointsPanels"));
    auto* panels_layout = new QVBoxLayout(panels);
    panels_layout->setContentsMargins(0, 0, 0, 0);
    panels_layout->setSpacing(10);
    panels_layout->addWidget(overview);

    QFrame* actions_panel = make_panel(
        QStringLiteral("Restore Point Actions"),
        QStringLiteral("Manual restore point controls only. No automatic snapshots are created."), this);
    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    // The field gets its text before textChanged is connected, so filling it does not write the
    // same text back to the page.
    restore_description_edit_ = new QLineEdit(page_.description(), actions_panel);
    restore_description_edit_->setObjectName(QStringLiteral("restore_description_edit"));
    restore_description_edit_->setPlaceholderText(QStringLiteral("Description for the new restore point"));
    btn_load_ = make_button(QStringLiteral("Load Restore Points"), actions_panel, "primary");
    btn_create_ = make_button(QStringLiteral("Create Restore Point"), actions_panel, "primary");
    QPushButton* btn_protection = make_button(QStringLiteral("Open System Protection"), actions_panel);
    auto* description_label = new QLabel(QStringLiteral("Restore Point Description"), actions_panel);
    label_field(description_label, restore_description_edit_);
    grid->addWidget(description_label, 0, 0);
    // The field spans columns 1 to 3, one column further than the row of three buttons below it,
    // which takes columns 0 to 2.
    grid->addWidget(restore_description_edit_, 0, 1, 1, 3);
    grid->addWidget(btn_load_, 1, 0);
    grid->addWidget(btn_create_, 1, 1);
    grid->addWidget(btn_protection, 1, 2);
    static_cast<QVBoxLayout*>(actions_panel->layout())->addLayout(grid);
    panels_layout->addWidget(actions_panel);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    // Neither side can be dragged down to nothing.
    splitter->setChildrenCollapsible(false);
    // Captions and cells are matched by position only: a column added or moved here needs the same
    // change in the rows built by show_restore_points.
    restore_points_table_ =
        make_list_table({QStringLiteral("Sequence"), QStringLiteral("Description"), QStringLiteral("Created"),
                         QStringLiteral("Type"), QStringLiteral("Event")},
                        {1}, splitter);
    restore_points_table_->setObjectName(QStringLiteral("restore_points_table"));
    // The named types and events are wide: the description keeps at least its caption's width and the
    // table scrolls sideways instead.
    restore_points_table_->horizontalHeader()->setMinimumSectionSize(96);
    name_widget(restore_points_table_, QStringLiteral("Restore Points"));
    QFrame* console_panel =
        make_panel(QStringLiteral("Restore Point Console"),
                   QStringLiteral("Operator-visible restore point results and guidance."), splitter);
    // The box is created with the page's present text, which is why the constructor does not call
    // show_console at its end.
    console_ = make_console_box(page_.console_text(), console_panel);
    console_panel->layout()->addWidget(console_);
    splitter->addWidget(restore_points_table_);
    splitter->addWidget(console_panel);
    // The indices follow the two addWidget calls above: 0 is the table, 1 the console panel.
    // Swapping those calls would swap the shares too.
    splitter->setStretchFactor(0, 4);
    splitter->setStretchFactor(1, 3);
    // The minimum is measured once, here. The height for TABLE_ROWS_SHOWN is passed as a function
    // instead, so it can be measured when it is asked for.
    restore_points_table_->setMinimumHeight(table_height_for_rows(restore_points_table_, TABLE_MIN_ROWS));
    layout->addWidget(
        new PanelsOverContent(
            panels, splitter,
            [this] { return table_height_for_rows(restore_points_table_, TABLE_ROWS_SHOWN); }, this),
        1);

    apply_common_sizes(this, {restore_description_edit_});

    // The lambdas capture the page alone and name it as context object, so Qt ends these
    // connections when the page is destroyed.
    RestorePointsPage* controller = &page_;
    connect(restore_description_edit_, &QLineEdit::textChanged, &page_,
            [controller](const QString& text) { controller->set_description(text); });
    connect(btn_load_, &QPushButton::clicked, &page_, [controller] { controller->refresh_restore_points(); });
    connect(btn_create_, &QPushButton::clicked, create_action, &QAction::trigger);
    connect(btn_protection, &QPushButton::clicked, &page_,
            [controller] { controller->open_system_restore_settings(); });
    connect(&page_, &RestorePointsPage::restore_points_changed, this,
            &RestorePointsView::show_restore_points);
    connect(&page_, &RestorePointsPage::console_changed, this, &RestorePointsView::show_console);
    connect(&page_, &RestorePointsPage::busy_changed, this, &RestorePointsView::show_busy);
    // A load or a job that began before the view existed has already sent its signals, so both
    // states are fetched once by hand.
    show_restore_points();
    show_busy(page_.busy());
}

// Before the first successful load nothing is touched, which keeps "not loaded" apart from "loaded
// and empty". An empty load gives "0", "-" and "No snapshots"; a load of three entries gives "3",
// the first entry's time and "Ready".
void RestorePointsView::show_restore_points() {
    if (!page_.loaded()) {
        return;
    }
    const std::vector<RestorePoint>& points = page_.restore_points();
    std::vector<QStringList> rows;
    rows.reserve(points.size());
    // Rows keep the order of the page's list, since others rely on row n standing for entry n.
    for (const RestorePoint& point : points) {
        rows.push_back({qs(point.sequence), qs(point.description), qs(restore_point_time_text(point.created)),
                        qs(restore_point_type_text(point.type)), qs(restore_point_event_text(point.event))});
    }
    fill_list_table(restore_points_table_, rows);

    const qsizetype count = static_cast<qsizetype>(points.size());
    set_stat(stored_card_, QString::number(count));
    set_stat(latest_card_, latest_snapshot(points));
    set_stat(protection_card_, count > 0 ? QStringLiteral("Ready") : QStringLiteral("No snapshots"));
}

void RestorePointsView::show_console() {
    console_->setPlainText(page_.console_text());
}

// Only the two buttons that start a job are switched; the description field and the third button
// stay usable meanwhile.
void RestorePointsView::show_busy(bool busy) {
    btn_load_->setEnabled(!busy);
    btn_create_->setEnabled(!busy);
}

}  // namespace tarvenix::systools
