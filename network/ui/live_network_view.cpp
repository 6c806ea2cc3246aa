// The Live Network tab's widgets: built on the first show, they show the page's state and follow its
// signals; each press and change goes to the page.
#include "network/ui/live_network_view.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/shell/flow_layout.h"
#include "app/shell/guard.h"
#include "app/shell/keyboard_access.h"
#include "app/shell/palette.h"
#include "app/shell/panels_over_content.h"
#include "app/shell/theme.h"
#include "network/live_network_policy.h"
#include "network/ui/live_network_page.h"
#include "platform/ascii_text.h"

namespace tarvenix::network {

using namespace tarvenix::shell;

namespace {

// fromStdString reads the bytes as UTF-8, so the text fields of a connection row reach the table
// with their characters whole.
QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// Serves twice in build_table_and_feed: as the feed panel's minimum width and as the width at
// which its wrapped subtitle is measured. The two must stay the same number, or the minimum height
// would be worked out for a width the panel does not have.
constexpr int FEED_PANEL_NARROW_WIDTH = 300;
constexpr int ALLOWLIST_BOX_MAX_HEIGHT = 120;

// Sets the format outright because a QLabel left to itself guesses from the text whether it is
// markup, and the status and header texts change at run time. The optional name becomes the object
// name, which findChild and style sheets can look up; with nullptr the label stays unnamed.
QLabel* plain_label(const QString& text, QWidget* parent, const char* name = nullptr) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    if (name != nullptr) {
        label->setObjectName(QString::fromLatin1(name));
    }
    return label;
}

// The text goes in through setPlainText, so angle brackets in a host name or message are shown as
// typed. The box belongs to its parent; callers set further limits, such as a maximum height, on
// the pointer they get back.
QTextEdit* detail_box(const QString& text, int min_height, QWidget* parent) {
    auto* box = new QTextEdit(parent);
    box->setObjectName(QStringLiteral("detailBox"));
    box->setReadOnly(true);
    box->setAcceptRichText(false);
    box->setPlainText(text);
    box->setMinimumHeight(min_height);
    return box;
}

// The colours given to the cells of a row whose state equals `state`.
struct StateColours {
    const char* state;
    std::string_view text;
    std::string_view background;
};
// The states are written in upper case because show_rows upper-cases a row's state before
// comparing. A state without an entry here, such as TIME_WAIT, keeps the table's own alternating
// colours.
constexpr StateColours STATE_COLOURS[] = {
    {"SYN_SENT", shell::palette::WHITE, shell::palette::SYN_SENT_ROW},
    {"ESTABLISHED", shell::palette::TEXT, shell::palette::ESTABLISHED_ROW},
    {"LISTENING", shell::palette::LISTENING_TEXT, shell::palette::LISTENING_ROW},
};

}  // namespace

// Builds the widgets first, then connects the page's signals, then pulls the page's present state
// once. The order matters: the show methods write through the member pointers that the build
// methods fill. The page is held by reference, so it has to outlive the view.
LiveNetworkView::LiveNetworkView(LiveNetworkPage& page, QWidget* parent) : QWidget(parent), page_(page) {
    setObjectName(QStringLiteral("liveNetworkPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // The panels above the table scroll in their own area when the tab is short: the table and the feed
    // keep their height in view.
    auto* panels = new QWidget(this);
    panels->setObjectName(QStringLiteral("liveNetworkPanels"));
    auto* panels_layout = new QVBoxLayout(panels);
    panels_layout->setContentsMargins(0, 0, 0, 0);
    panels_layout->setSpacing(10);
    // The build methods create their panels with the view as parent; adding them to this layout
    // moves them under `panels`, so they scroll together. The order of these calls is the order
    // from top to bottom.
    panels_layout->addWidget(build_header_panel());
    panels_layout->addWidget(build_control_panel());
    panels_layout->addWidget(build_metrics_panel());
    panels_layout->addWidget(build_filter_panel());
    panels_layout->addWidget(build_policy_panel());
    // Built before the PanelsOverContent below, whose height callback reads live_network_table_:
    // the table has to exist by the time that callback can first be asked.
    QWidget* table_and_feed = build_table_and_feed();
    auto* split = new PanelsOverContent(
        panels, table_and_feed,
        [this] { return table_height_for_rows(live_network_table_, TABLE_ROWS_SHOWN); }, this);
    layout->addWidget(split, 1);
    apply_common_sizes(this, {search_edit_, state_combo_, threshold_combo_});

    connect(&page_, &LiveNetworkPage::status_changed, this, &LiveNetworkView::show_status);
    connect(&page_, &LiveNetworkPage::header_changed, this, &LiveNetworkView::show_header);
    connect(&page_, &LiveNetworkPage::event_appended, this, &LiveNetworkView::show_event);
    connect(&page_, &LiveNetworkPage::cards_changed, this, &LiveNetworkView::show_cards);
    connect(&page_, &LiveNetworkPage::rows_changed, this, &LiveNetworkView::show_rows);
    connect(&page_, &LiveNetworkPage::policy_changed, this, &LiveNetworkView::show_policy);
    connect(&page_, &LiveNetworkPage::auto_start_changed, this, &LiveNetworkView::show_auto_start);
    connect(&page_, &LiveNetworkPage::operations_busy_changed, this, &LiveNetworkView::show_operations_busy);
    // The state as it stands: what ran before the first show is shown.
    show_status();
    show_header();
    show_cards();
    // The page has no signal for its filters, since it is this view's controls that change them.
    // They are copied from the page here, once, so that the controls agree with the rows about to
    // be listed.
    show_filters_of_page();
    show_rows();
    show_policy();
    show_auto_start(page_.live_network_auto_start());
    show_operations_busy(page_.operations_busy());
}

QWidget* LiveNetworkView::build_header_panel() {
    QFrame* panel =
        make_panel(QStringLiteral("Live Network Defense"),
                   QStringLiteral("Monitors active socket pressure, suspicious connection bursts, "
                                  "and flood-like patterns in a professional live view."),
                   this);
    auto* row = new QHBoxLayout();
    badge_ = plain_label(QStringLiteral("NETWORK MONITOR READY"), panel, "chip");
    badge_->setMinimumWidth(220);
    header_label_ =
        plain_label(QStringLiteral("Start live monitoring to watch real-time connection pressure, "
                                   "peer concentration, and possible flood indicators."),
                    panel, "muted");
    header_label_->setWordWrap(true);
    row->addWidget(badge_);
    row->addWidget(header_label_, 1);
    // The cast is unchecked and relies on make_panel giving its panel a QVBoxLayout. The other
    // build methods rely on the same, so a change of layout there would have to be followed in
    // each of them.
    static_cast<QVBoxLayout*>(panel->layout())->addLayout(row);
    return panel;
}

QWidget* LiveNetworkView::build_control_panel() {
    QFrame* panel =
        make_panel(QStringLiteral("Network Monitor Control"),
                   QStringLiteral("Enable live socket monitoring, refresh snapshots on demand, and "
                                  "review the current watch status."),
                   this);
    auto* panel_layout = static_cast<QVBoxLayout*>(panel->layout());
    auto* status_row = new QHBoxLayout();
    status_row->addWidget(plain_label(QStringLiteral("Watch Status"), panel));
    auto* status_frame = new QFrame(panel);
    status_frame->setObjectName(QStringLiteral("detailCard"));
    auto* status_layout = new QHBoxLayout(status_frame);
    status_layout->setContentsMargins(12, 8, 12, 8);
    status_label_ = plain_label(QStringLiteral("Inactive"), status_frame, "status");
    status_label_->setMinimumWidth(180);
    status_layout->addWidget(status_label_);
    status_row->addWidget(status_frame);

    // The auto-start box follows the watch status on its row, so the buttons below stay in view in a
    // short tab.
    auto_start_check_ = new QCheckBox(
        QStringLiteral("Start live network monitoring automatically when the app opens"), panel);
    auto_start_check_->setObjectName(QStringLiteral("live_network_auto_start_check"));
    // Connected to toggled, which also fires when code changes the box; show_auto_start therefore
    // blocks the signal while it writes, and what arrives here is the operator's own change.
    connect(auto_start_check_, &QCheckBox::toggled, this, [this](bool on) {
        run_guarded(page_.shell(), "auto-start", [&] { page_.set_live_network_auto_start(on); });
    });
    status_row->addSpacing(12);
    status_row->addWidget(auto_start_check_);
    status_row->addStretch(1);
    panel_layout->addLayout(status_row);

    // Each text has three uses: the button's label, the name handed to run_guarded, and the key by
    // which show_operations_busy finds the buttons to disable. Rewording a label of a button that
    // starts a firewall operation means changing it there as well. A null style is passed on to
    // make_button as it is.
    const struct {
        const char* text;
        const char* style;
        std::function<void()> run;
    } buttons[] = {
        {"Start Network Monitoring", "primary", [this] { page_.start_live_network_monitoring(); }},
        {"Stop Monitoring", "danger", [this] { page_.stop_live_network_monitoring(); }},
        {"Refresh Snapshot", nullptr, [this] { page_.refresh_live_network_snapshot(true); }},
        {"Copy Network Report", nullptr, [this] { page_.copy_live_network_report(); }},
        {"Block Selected Remote Host", "primary", [this] { page_.block_selected_live_network_remote(); }},
        {"Block Top Remote Host", "primary", [this] { page_.block_top_live_network_remote(); }},
        {"Trust Selected Host", "primary", [this] { page_.allowlist_selected_live_network_remote(); }},
        {"Unblock Host", nullptr, [this] { page_.unblock_live_network_remote(); }},
        {"Emergency Lockdown", "danger", [this] { page_.run_live_network_emergency_lockdown(); }},
        {"Export Incident Report", nullptr, [this] { page_.export_live_network_incident_report(); }},
        {"Blocked Hosts Manager", nullptr, [this] { page_.show_blocked_hosts_manager(); }},
        {"Open Firewall Rules", nullptr, [this] { page_.open_windows_firewall_console(); }},
    };
    // The twelve buttons keep their order and wrap onto further rows when the window is narrow.
    auto* flow = new FlowLayout(nullptr, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const auto& each : buttons) {
        QPushButton* button = make_button(QString::fromLatin1(each.text), panel, each.style);
        // The handler outlives this local array, so it must not hold a reference to `each`. It
        // copies the pointer, which points to a string literal that lasts as long as the program,
        // and its own copy of the function.
        const char* where = each.text;
        connect(button, &QPushButton::clicked, this,
                [this, where, run = each.run] { run_guarded(page_.shell(), where, run); });
        flow->addWidget(button);
        // Kept so that show_operations_busy can go through the buttons later; the panel remains
        // their owner.
        buttons_.append(button);
    }
    panel_layout->addLayout(flow);
    return panel;
}

// Lays the ten cards on a grid of four columns. The spans of each row add up to four: in the
// second row External Peers takes column 0, Top Remote Host columns 1 and 2, and Burst Growth
// column 3. A card that is added or widened has to keep to that sum or it overlaps its neighbour.
QWidget* LiveNetworkView::build_metrics_panel() {
    QFrame* panel =
        make_panel(QStringLiteral("Live Network Metrics"),
                   QStringLiteral("Snapshot of the current socket activity, connection pressure, and "
                                  "suspicious burst indicators."),
                   this);
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    // The `card` pointers lead to the view's own members, so the loop below fills the very cards
    // that show_cards writes to afterwards.
    const struct {
        const char* caption;
        const char* initial;
        Card* card;
        int row, column, span;
    } cards[] = {
        {"Live Connections", "0", &live_connections_, 0, 0, 1},
        {"Established", "0", &established_, 0, 1, 1},
        {"SYN Sent", "0", &syn_sent_, 0, 2, 1},
        {"Time Wait", "0", &time_wait_, 0, 3, 1},
        {"External Peers", "0", &external_peers_, 1, 0, 1},
        {"Top Remote Host", "-", &top_remote_host_, 1, 1, 2},
        {"Burst Growth", "0", &burst_growth_, 1, 3, 1},
        {"Listening", "0", &listening_, 2, 0, 1},
        {"Risk Level", "Healthy", &risk_level_, 2, 1, 1},
        {"Last Snapshot", "-", &last_snapshot_, 2, 2, 2},
    };
    for (const auto& each : cards) {
        *each.card =
            make_stat_card(QString::fromLatin1(each.caption), QString::fromLatin1(each.initial), panel);
        // Top Remote Host shows a name that comes from the connections, so the values are fixed to
        // plain text and not left to QLabel's guess at markup.
        each.card->value->setTextFormat(Qt::PlainText);
        grid->addWidget(each.card->frame, each.row, each.column, 1, each.span);
    }
    // Equal stretch keeps the four columns growing alike, whatever the length of the value in a
    // card.
    for (int column = 0; column < 4; ++column) {
        grid->setColumnStretch(column, 1);
    }
    static_cast<QVBoxLayout*>(panel->layout())->addLayout(grid);
    return panel;
}

// Builds the controls whose values filters_changed sends to the page. The page does the filtering;
// the view lists what comes back through rows_changed.
QWidget* LiveNetworkView::build_filter_panel() {
    QFrame* panel =
        make_panel(QStringLiteral("Traffic Filters"),
                   QStringLiteral("Filter the socket table by state and search for a host, port, or "
                                  "protocol when investigating live activity."),
                   this);
    auto* row = new QHBoxLayout();
    state_combo_ = new QComboBox(panel);
    state_combo_->setObjectName(QStringLiteral("live_network_state_combo"));
    // The page is given the index of the chosen item, not its text, so the order of these items is
    // part of the agreement with its filter: 0 is all states, 1 established, 2 SYN sent, 3
    // listening, 4 time wait.
    state_combo_->addItems({QStringLiteral("All states"), QStringLiteral("Established only"),
                            QStringLiteral("SYN Sent only"), QStringLiteral("Listening only"),
                            QStringLiteral("Time Wait only")});
    state_combo_->setMinimumWidth(170);
    search_edit_ = new QLineEdit(panel);
    search_edit_->setObjectName(QStringLiteral("live_network_search_edit"));
    search_edit_->setPlaceholderText(QStringLiteral("Search remote host, local port, protocol, or state..."));
    name_widget(state_combo_, QStringLiteral("Connection state"),
                QStringLiteral("Which connections the socket table lists"));
    name_widget(search_edit_, QStringLiteral("Search"),
                QStringLiteral("Search remote host, local port, protocol, or state"));
    visible_count_label_ = plain_label(QStringLiteral("0 visible connections"), panel, "muted");
    row->addWidget(state_combo_);
    row->addWidget(search_edit_, 1);
    row->addWidget(visible_count_label_);
    static_cast<QVBoxLayout*>(panel->layout())->addLayout(row);
    // Connected only after the items are in and both controls exist. Adding the first item moves
    // the combo's index from -1 to 0; a connection made earlier would run filters_changed at that
    // moment, before search_edit_ was created.
    connect(state_combo_, &QComboBox::currentIndexChanged, this, &LiveNetworkView::filters_changed);
    connect(search_edit_, &QLineEdit::textChanged, this, &LiveNetworkView::filters_changed);
    return panel;
}

// Builds the two policy controls and the read-only list of trusted hosts. The controls start at
// their widget defaults; show_policy puts in the page's values at the end of the constructor.
QWidget* LiveNetworkView::build_policy_panel() {
    QFrame* panel = make_panel(QStringLiteral("Defense Policy"),
                               QStringLiteral("Manage trusted hosts, automatic blocking rules, and response "
                                              "posture for enterprise live network defense."),
                               this);
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    auto_block_check_ = new QCheckBox(QStringLiteral("Auto-block repeated critical remote hosts"), panel);
    auto_block_check_->setObjectName(QStringLiteral("live_network_auto_block_check"));
    grid->addWidget(auto_block_check_, 0, 0, 1, 2);
    QLabel* threshold_label = plain_label(QStringLiteral("Auto-block threshold"), panel);
    grid->addWidget(threshold_label, 0, 2);
    threshold_combo_ = new QComboBox(panel);
    label_field(threshold_label, threshold_combo_);
    threshold_combo_->setObjectName(QStringLiteral("live_network_threshold_combo"));
    // The item's position stands for the threshold: threshold_index turns the page's number into a
    // position and threshold_for_index turns it back. A new or moved item has to be matched in
    // both.
    threshold_combo_->addItems({QStringLiteral("2 critical hits"), QStringLiteral("3 critical hits"),
                                QStringLiteral("4 critical hits")});
    grid->addWidget(threshold_combo_, 0, 3);
    grid->addWidget(plain_label(QStringLiteral("Trusted Hosts"), panel), 1, 0);
    allowlist_box_ = detail_box(QStringLiteral("No trusted hosts configured."), 84, panel);
    name_widget(allowlist_box_, QStringLiteral("Trusted Hosts"));
    // A few lines of hosts; the spare height of the tab goes to the table and the feed.
    allowlist_box_->setMaximumHeight(ALLOWLIST_BOX_MAX_HEIGHT);
    grid->addWidget(allowlist_box_, 2, 0, 1, 4);
    // The column under the right part of the check box takes the spare width, which leaves the
    // threshold label and its combo together at the right edge.
    grid->setColumnStretch(1, 1);
    static_cast<QVBoxLayout*>(panel->layout())->addLayout(grid);
    // These connections also come after the items were added. Made earlier, the combo's first move
    // from -1 to 0 would send an unticked box and the first threshold to the page and so overwrite
    // a policy loaded from the settings before the tab was shown.
    connect(auto_block_check_, &QCheckBox::toggled, this, &LiveNetworkView::policy_controls_changed);
    connect(threshold_combo_, &QComboBox::currentIndexChanged, this,
            &LiveNetworkView::policy_controls_changed);
    return panel;
}

// Puts the connection table and the feed panel side by side in a splitter. The feed starts with
// the lines the page has gathered so far, while the table stays empty until show_rows fills it.
QWidget* LiveNetworkView::build_table_and_feed() {
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    // Neither side can be dragged down to nothing.
    splitter->setChildrenCollapsible(false);
    live_network_table_ = new QTableWidget(0, 4, splitter);
    live_network_table_->setObjectName(QStringLiteral("live_network_table"));
    name_widget(live_network_table_, QStringLiteral("Connections"));
    live_network_table_->setHorizontalHeaderLabels({QStringLiteral("Protocol"), QStringLiteral("Local"),
                                                    QStringLiteral("Remote"), QStringLiteral("State")});
    // Eight rows at the window's default size, three at its smallest (the panels above give way first).
    live_network_table_->setMinimumHeight(table_height_for_rows(live_network_table_, TABLE_MIN_ROWS));
    QHeaderView* header = live_network_table_->horizontalHeader();
    // The short columns fit their contents and the two address columns share the rest. show_rows
    // suspends the modes of columns 0 and 3 while it fills the table and sets them again, so a
    // change here has to be repeated there.
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    header->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    live_network_table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    live_network_table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    live_network_table_->setAlternatingRowColors(true);
    // Takes just the first of the signal's four arguments, the new current row, which is -1 when
    // there is none. The number is a position among the page's shown rows, which holds as long as
    // the table keeps the order show_rows gave it; sorting the widget itself would make the page
    // act on another host.
    connect(live_network_table_, &QTableWidget::currentCellChanged, this,
            [this](int row) { page_.set_selected_live_network_row(row); });
    splitter->addWidget(live_network_table_);

    QFrame* panel =
        make_panel(QStringLiteral("Live Network Feed"),
                   QStringLiteral("Real-time monitoring events, pressure summaries, suspicious activity "
                                  "notes, and operator-ready incident context."),
                   splitter);
    // The lines written before the first show come in here in one piece. Later ones arrive singly
    // through event_appended, which is why the constructor has no call that shows the feed again.
    feed_ = detail_box(page_.feed_text(), FEED_MIN_HEIGHT, panel);
    feed_->setObjectName(QStringLiteral("detailBox"));
    summary_box_ = detail_box(
        QStringLiteral("Executive summary will appear here after the first live network snapshot."),
        SUMMARY_MIN_HEIGHT, panel);
    // The feed takes two parts of the panel's spare height, the summary one.
    static_cast<QVBoxLayout*>(panel->layout())->addWidget(feed_, 2);
    static_cast<QVBoxLayout*>(panel->layout())->addWidget(summary_box_, 1);
    name_widget(feed_, QStringLiteral("Live Network Feed"));
    name_widget(summary_box_, QStringLiteral("Executive summary"));
    // The splitter lays its panes out by their minimum size, not by height for width: the panel asks for
    // the room its wrapped subtitle takes at a narrow width.
    // Its smallest height: the boxes at theirs under the subtitle wrapped at the narrowest width.
    panel->setMinimumWidth(FEED_PANEL_NARROW_WIDTH);
    // Finds the subtitle by its object name; if the panel holds no label of that name, no minimum
    // height is set and the layout's own applies.
    if (auto* note = panel->findChild<QLabel*>(QStringLiteral("muted"))) {
        const QMargins margins = panel->layout()->contentsMargins();
        const int note_width = FEED_PANEL_NARROW_WIDTH - margins.left() - margins.right();
        // Swaps the subtitle's own minimum for the height it needs when wrapped at the narrow
        // width. If the panel's hint were 300 with 20 of it for the subtitle, and the wrapped text
        // needed 60, the result would be 300 - 20 + 60 = 340.
        panel->setMinimumHeight(panel->minimumSizeHint().height() - note->minimumSizeHint().height() +
                                note->heightForWidth(note_width));
    }
    splitter->addWidget(panel);
    splitter->setStretchFactor(0, 5);
    splitter->setStretchFactor(1, 3);
    return splitter;
}

// The status label and the badge are refreshed together because the page announces both with one
// signal.
void LiveNetworkView::show_status() {
    status_label_->setText(page_.status_text());
    badge_->setText(page_.badge_text());
}

void LiveNetworkView::show_header() {
    header_label_->setText(page_.header_text());
}

void LiveNetworkView::show_event(const QString& line) {
    // Inserted as plain text in a paragraph of its own: hosts and shell errors never become markup.
    QTextCursor cursor(feed_->document());
    // The cursor works on the document itself, so the box being read-only does not stop it: that
    // setting holds back the user's editing, not the program's.
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
    cursor.insertText(line);
    // Read after the insertion, when the new line counts towards the maximum. The feed jumps to
    // its end with each event, even if the operator had scrolled up.
    QScrollBar* bar = feed_->verticalScrollBar();
    bar->setValue(bar->maximum());
}

// The values are ready-made strings from the page, so nothing is computed or formatted here.
// Before the first snapshot they are the start values of LiveNetworkCards.
void LiveNetworkView::show_cards() {
    const LiveNetworkCards& c = page_.cards();
    set_stat(live_connections_, c.live_connections);
    set_stat(established_, c.established);
    set_stat(syn_sent_, c.syn_sent);
    set_stat(time_wait_, c.time_wait);
    set_stat(external_peers_, c.external_peers);
    set_stat(top_remote_host_, c.top_remote_host);
    set_stat(burst_growth_, c.burst_growth);
    set_stat(listening_, c.listening);
    set_stat(risk_level_, c.risk_level);
    set_stat(last_snapshot_, c.last_snapshot);
}

// Both signals are blocked because the controls are set one after the other. With the page at
// index 2 and the search text "443", an unblocked setCurrentIndex would send index 2 with the
// still empty edit, and the search text would be lost before the next line reads it.
void LiveNetworkView::show_filters_of_page() {
    const QSignalBlocker block_combo(state_combo_);
    const QSignalBlocker block_edit(search_edit_);
    state_combo_->setCurrentIndex(page_.state_filter_index());
    search_edit_->setText(page_.search_text());
}

// Refills the table from the page's rows. `shown` holds indices into `rows`: with shown = {4, 7},
// table row 0 lists rows[4] and table row 1 lists rows[7]. An empty list leaves a table without
// rows.
void LiveNetworkView::show_rows() {
    const std::vector<ConnectionRow>& rows = page_.live_network_rows();
    const std::vector<std::size_t>& shown = page_.shown_rows();
    QTableWidget* table = live_network_table_;
    // Painting is off until the refill is done and is turned on again near the end. An early
    // return added in between would leave the table frozen, with the first and last columns no
    // longer fitted to their contents.
    table->setUpdatesEnabled(false);
    // Columns sized to their contents would be measured again at every cell: measured once, at the end.
    QHeaderView* header = table->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::Interactive);
    header->setSectionResizeMode(3, QHeaderView::Interactive);
    table->clearContents();
    table->setRowCount(static_cast<int>(shown.size()));
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const ConnectionRow& row = rows[shown[i]];
        // The upper-case copy serves the comparison alone; the cell shows the state as the row
        // holds it.
        const std::string state_text = platform::upper_ascii(row.state);
        const StateColours* colours = nullptr;
        for (const auto& each : STATE_COLOURS) {
            if (state_text == each.state) {
                colours = &each;
            }
        }
        int column = 0;
        // The order of this list sets the columns: protocol in 0, local in 1, remote in 2, state
        // in 3. It has to match the header labels set in build_table_and_feed.
        for (const std::string* text : {&row.protocol, &row.local, &row.remote, &row.state}) {
            auto* item = new QTableWidgetItem(qt(*text));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            if (colours != nullptr) {
                item->setForeground(shell::colour(colours->text));
                item->setBackground(shell::colour(colours->background));
            }
            // The table takes ownership of the item, so it is not deleted here; a later
            // clearContents frees it.
            table->setItem(static_cast<int>(i), column++, item);
        }
    }
    // Back to fitting the contents, now that the cells are in, so the widths are measured for the
    // whole list at once.
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    table->setUpdatesEnabled(true);
    // The count and the summary are refreshed with the rows because rows_changed stands for a
    // change in any of the three.
    visible_count_label_->setText(page_.visible_count_text());
    summary_box_->setPlainText(page_.summary_text());
    // Tells the page the current row as it stands after the refill, without counting on
    // currentCellChanged to have reported it. The same number may now mean another connection, and
    // -1 tells the page that no row is selected.
    page_.set_selected_live_network_row(table->currentRow());
}

// Both signals are blocked for the reason the filters are: each control sends the pair. If the
// page held a ticked box and a threshold of 4 while the combo stood at its first item, an
// unblocked setChecked would send that first threshold and replace the 4 before the next line read
// it. The trusted hosts box sends nothing and needs no blocker.
void LiveNetworkView::show_policy() {
    const QSignalBlocker block_check(auto_block_check_);
    const QSignalBlocker block_combo(threshold_combo_);
    auto_block_check_->setChecked(page_.live_network_auto_block_enabled());
    threshold_combo_->setCurrentIndex(threshold_index(page_.live_network_auto_block_threshold()));
    allowlist_box_->setPlainText(page_.trusted_hosts_text());
}

void LiveNetworkView::show_auto_start(bool on) {
    // Without the blocker, setChecked would fire toggled and hand the page back the value it has
    // just announced.
    const QSignalBlocker block(auto_start_check_);
    auto_start_check_->setChecked(on);
}

// Goes by the buttons' labels, so these texts must equal those in build_control_panel letter for
// letter; one that differs leaves its button enabled while an operation runs. The buttons not
// listed, such as Stop Monitoring and Refresh Snapshot, stay usable throughout.
void LiveNetworkView::show_operations_busy(bool busy) {
    static const QStringList STARTS_AN_OPERATION = {
        QStringLiteral("Block Selected Remote Host"), QStringLiteral("Block Top Remote Host"),
        QStringLiteral("Unblock Host"), QStringLiteral("Emergency Lockdown"),
        QStringLiteral("Blocked Hosts Manager")};
    // as_const lets the loop read the QList without detaching it, which would copy the list if it
    // were shared.
    for (QPushButton* button : std::as_const(buttons_)) {
        if (STARTS_AN_OPERATION.contains(button->text())) {
            button->setEnabled(!busy);
        }
    }
}

// Serves both controls and ignores the signals' own arguments: it reads the index and the text
// afresh, so the page gets the full pair whichever one changed.
void LiveNetworkView::filters_changed() {
    run_guarded(page_.shell(), "filters", [this] {
        page_.set_live_network_filters(state_combo_->currentIndex(), search_edit_->text());
    });
}

// Sends the box and the threshold together, since set_live_network_policy takes the whole policy.
// It runs on the operator's changes; show_policy blocks both signals while it writes.
void LiveNetworkView::policy_controls_changed() {
    page_.set_live_network_policy(auto_block_check_->isChecked(),
                                  threshold_for_index(threshold_combo_->currentIndex()));
}

}  // namespace tarvenix::network
