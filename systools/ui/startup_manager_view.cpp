/*
 * Lays out the tab's cards, action buttons, table and console, and keeps them in step with the
 * state the page holds. A button press becomes a call to a page operation; the page answers
 * through its signals, and the slot behind each one reads the page again and redraws its part. The
 * view holds no list or text beyond what its widgets display. The constructor therefore has to
 * connect the signals and then also fetch the present state, because the page may have loaded or
 * started something before the view existed.
 */
#include "systools/ui/startup_manager_view.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include "systools/ui/page_widgets.h"
#include "systools/ui/startup_manager_page.h"

#include "app/shell/keyboard_access.h"

namespace tarvenix::systools {

using namespace tarvenix::shell;

// The page is held by reference and read in the slots, so it has to stay alive for as long as the
// view is in use.
StartupManagerView::StartupManagerView(StartupManagerPage& page, QWidget* parent)
    : QWidget(parent), page_(page) {
    setObjectName(QStringLiteral("startupManagerPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    QFrame* overview = make_panel(QStringLiteral("Startup Manager"),
                                  QStringLiteral("Review and control startup entries manually to reduce risk "
                                                 "and improve boot hygiene."),
                                  this);
    auto* cards = new QHBoxLayout;
    cards->setSpacing(10);
    // These zeros stay on the cards until a load succeeds, because show_startup_items returns
    // early before that.
    entries_card_ = plain_stat_card(QStringLiteral("Startup Entries"), QStringLiteral("0"), overview);
    registry_card_ = plain_stat_card(QStringLiteral("Registry Run Items"), QStringLiteral("0"), overview);
    user_scope_card_ = plain_stat_card(QStringLiteral("User Scope Entries"), QStringLiteral("0"), overview);
    entries_card_.value->setObjectName(QStringLiteral("startup_entries_label"));
    registry_card_.value->setObjectName(QStringLiteral("registry_run_label"));
    user_scope_card_.value->setObjectName(QStringLiteral("user_scope_label"));
    for (const Card* card : {&entries_card_, &registry_card_, &user_scope_card_}) {
        cards->addWidget(card->frame);
    }
    // The cast is unchecked and holds only while make_panel gives its frame a QVBoxLayout. It is
    // needed because addLayout belongs to the box layouts, not to QLayout.
    static_cast<QVBoxLayout*>(overview->layout())->addLayout(cards);
    layout->addWidget(overview);

    QFrame* actions_panel = make_panel(QStringLiteral("Startup Actions"),
                                       QStringLiteral("Load startup entries on demand and disable supported "
                                                      "registry-based items manually."),
                                       this);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    btn_load_ = make_button(QStringLiteral("Load Startup Items"), actions_panel, "primary");
    btn_disable_ = make_button(QStringLiteral("Disable Selected Startup"), actions_panel, "danger");
    // A local is enough here: show_busy leaves this button enabled, so no member has to remember
    // it.
    QPushButton* btn_folder = make_button(QStringLiteral("Open Startup Folder"), actions_panel);
    btn_restore_ = make_button(QStringLiteral("Restore Removed Entry"), actions_panel);
    for (QPushButton* button : {btn_load_, btn_disable_, btn_folder, btn_restore_}) {
        row->addWidget(button);
    }
    row->addStretch(1);
    static_cast<QVBoxLayout*>(actions_panel->layout())->addLayout(row);
    layout->addWidget(actions_panel);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    // Neither side can be dragged down to nothing.
    splitter->setChildrenCollapsible(false);
    // The order of these headings is the order of the cells that show_startup_items puts in each
    // row; change both together.
    startup_table_ = make_list_table({QStringLiteral("Name"), QStringLiteral("User"),
                                      QStringLiteral("Location"), QStringLiteral("Command")},
                                     {2, 3}, splitter);
    startup_table_->setObjectName(QStringLiteral("startup_table"));
    name_widget(startup_table_, QStringLiteral("Startup Items"),
                QStringLiteral("Delete disables the selected startup entry, as its button does."));
    bind_table_keys(startup_table_, nullptr, btn_disable_);
    QFrame* console_panel = make_panel(
        QStringLiteral("Startup Console"),
        QStringLiteral("Startup audit output and operator guidance for manual boot cleanup."), splitter);
    // The box starts with the page's present text, which is why the constructor does not call
    // show_console at its end.
    console_ = make_console_box(page_.console_text(), console_panel);
    console_panel->layout()->addWidget(console_);
    // Adding the table first makes it index 0 and the console panel index 1, which the stretch
    // factors below refer to.
    splitter->addWidget(startup_table_);
    splitter->addWidget(console_panel);
    splitter->setStretchFactor(0, 5);
    splitter->setStretchFactor(1, 3);
    // Only the splitter gets a stretch, so it takes the height the two panels above leave over.
    layout->addWidget(splitter, 1);

    apply_common_sizes(this);

    StartupManagerPage* controller = &page_;
    // This handler uses nothing of the view, so it captures the page alone and has the page as its
    // context. The disable handler reads the table and therefore has the view as its context.
    connect(btn_load_, &QPushButton::clicked, &page_, [controller] { controller->refresh_startup_items(); });
    // The selected row is read as the button is pressed.
    connect(btn_disable_, &QPushButton::clicked, this,
            [this] { page_.disable_selected_startup_item(startup_table_->currentRow()); });
    connect(btn_folder, &QPushButton::clicked, &page_, [controller] { controller->open_startup_folder(); });
    connect(btn_restore_, &QPushButton::clicked, &page_,
            [controller] { controller->restore_removed_startup_entry(); });
    connect(&page_, &StartupManagerPage::startup_items_changed, this,
            &StartupManagerView::show_startup_items);
    connect(&page_, &StartupManagerPage::console_changed, this, &StartupManagerView::show_console);
    connect(&page_, &StartupManagerPage::busy_changed, this, &StartupManagerView::show_busy);
    // Signals tell only of later changes, so a list already loaded and an operation already
    // running are picked up here.
    show_startup_items();
    show_busy(page_.busy());
}

void StartupManagerView::show_startup_items() {
    // Lets the constructor call this before any load. A successful load of an empty list does
    // pass, and clears the table and sets the cards to 0.
    if (!page_.loaded()) {
        return;
    }
    const std::vector<StartupItem>& items = page_.startup_items();
    std::vector<QStringList> rows;
    rows.reserve(items.size());
    for (const StartupItem& item : items) {
        // Rows keep the order of the page's list, since the disable button hands the page a bare
        // row number: row 2 has to be entry 2.
        rows.push_back({qs(item.name), qs(item.user), qs(item.location), qs(item.command)});
    }
    fill_list_table(startup_table_, rows);
    const StartupCounts counts = startup_counts(items);
    set_stat(entries_card_, QString::number(static_cast<qsizetype>(items.size())));
    set_stat(registry_card_, QString::number(counts.registry));
    set_stat(user_scope_card_, QString::number(counts.user_scope));
}

void StartupManagerView::show_console() {
    // Replaces the whole text, and as plain text, so markup inside a command or an error message
    // is displayed literally.
    console_->setPlainText(page_.console_text());
}

void StartupManagerView::show_busy(bool busy) {
    for (QPushButton* button : {btn_load_, btn_disable_, btn_restore_}) {
        button->setEnabled(!busy);
    }
}

}  // namespace tarvenix::systools
