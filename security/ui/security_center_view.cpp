/*
 * Builds the Scan, Overview and Threats sub-tabs and keeps their widgets in step with the page,
 * which holds the state they show. The constructor creates the widgets, wires the buttons, fills
 * in the page's current state and then follows the page's signals, so first display and later
 * changes run through the same show functions. In the other direction, button clicks call page
 * operations, and the table reports its current row, from which the page finds the detection to
 * act on. That link rests on table rows and the page's detection rows having the same order.
 */
#include "security/ui/security_center_view.h"

#include <QBrush>
#include <QColor>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/shell/flow_layout.h"
#include "app/shell/guard.h"
#include "app/shell/keyboard_access.h"
#include "app/shell/palette.h"
#include "app/shell/paths.h"
#include "app/shell/theme.h"
#include "security/threat_classification.h"
#include "security/threat_views.h"
#include "security/ui/live_protection.h"
#include "security/ui/live_protection_view.h"
#include "security/ui/security_center_page.h"

namespace tarvenix::security {

using namespace tarvenix::shell;

namespace {

// The order is shared with the values array in show_detections() and with the column numbers of
// the resize modes in build_threats_tab(); a new or moved column has to be changed in all three
// places.
const QStringList THREAT_COLUMNS = {QStringLiteral("Path"),       QStringLiteral("Threat Type"),
                                    QStringLiteral("Severity"),   QStringLiteral("Malicious"),
                                    QStringLiteral("Suspicious"), QStringLiteral("Details")};

// Leaves out the editable flag, so the text can be selected but not changed. The item has no owner
// until setItem() hands it to the table.
QTableWidgetItem* cell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

}  // namespace

// The page is kept by reference and must outlive the view. The sub-tabs have to be built before
// connect_buttons() and the show functions, which use the widgets created there.
SecurityCenterView::SecurityCenterView(SecurityCenterPage& page, QWidget* parent)
    : QWidget(parent), page_(page) {
    setObjectName(QStringLiteral("securityCenterPage"));
    // Created ahead of the sub-tabs because build_scan_tab() puts it into its first panel.
    badge_ = new QLabel(this);
    badge_->setObjectName(QStringLiteral("chip"));
    badge_->setMinimumWidth(190);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    security_tabs_ = new QTabWidget(this);
    security_tabs_->setObjectName(QStringLiteral("securityTabs"));
    security_tabs_->tabBar()->setAccessibleName(QStringLiteral("Security Center pages"));
    // The order of these calls fixes the tab numbers: Scan 0, Overview 1, Threats 2. The page's
    // sub_page_index() and sub_page_requested use the same numbers, so inserting a tab in between
    // would send them to the wrong one.
    security_tabs_->addTab(build_scan_tab(), QStringLiteral("Scan"));
    security_tabs_->addTab(build_overview_tab(), QStringLiteral("Overview"));
    security_tabs_->addTab(build_threats_tab(), QStringLiteral("Threats"));
    layout->addWidget(security_tabs_);
    apply_common_sizes(this, {vt_file_edit_});
    connect_buttons();

    // The state as it stands, then its changes.
    show_badge();
    show_target();
    show_detections();
    security_tabs_->setCurrentIndex(page_.sub_page_index());
    // These three signals carry no data; each show function reads the page again, so after several
    // quick changes the widgets still end up with the latest state.
    connect(&page_, &SecurityCenterPage::badge_changed, this, &SecurityCenterView::show_badge);
    connect(&page_, &SecurityCenterPage::target_changed, this, &SecurityCenterView::show_target);
    connect(&page_, &SecurityCenterPage::detections_changed, this, &SecurityCenterView::show_detections);
    connect(&page_, &SecurityCenterPage::sub_page_requested, security_tabs_, &QTabWidget::setCurrentIndex);
}

// Stacks three panels in one scrolling column: the shield with the badge, the scan setup and live
// protection.
QWidget* SecurityCenterView::build_scan_tab() {
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("securityScanScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content is resized with the viewport, so its rows are laid out to the visible width, and
    // extra height is reached by the vertical scroll bar.
    scroll->setWidgetResizable(true);

    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setSpacing(10);

    QFrame* shield =
        make_panel(QStringLiteral("Security Center Live Shield"),
                   QStringLiteral("Professional antivirus workspace for manual scans, live download "
                                  "monitoring, and rapid threat response."),
                   content);
    auto* badge_row = new QHBoxLayout();
    auto* note =
        new QLabel(QStringLiteral("Monitor your download sources, review live telemetry, and quarantine "
                                  "detections from one place."),
                   shield);
    note->setObjectName(QStringLiteral("muted"));
    note->setWordWrap(true);
    // The badge was created as a child of the view; it becomes a child of the shield panel when
    // this row joins the panel's layout.
    badge_row->addWidget(badge_);
    badge_row->addWidget(note, 1);
    // QLayout has no addLayout(), hence the cast. It relies on make_panel() giving the panel a
    // QVBoxLayout; with another layout type the cast would be undefined behaviour.
    static_cast<QVBoxLayout*>(shield->layout())->addLayout(badge_row);
    column->addWidget(shield);

    QFrame* setup = make_panel(
        QStringLiteral("Antivirus Scan Setup"),
        QStringLiteral("Dedicated VirusTotal scanner. Select a file or folder, then run the scan."), content);
    auto* grid = new QGridLayout();
    vt_file_edit_ = new QLineEdit(setup);
    vt_file_edit_->setObjectName(QStringLiteral("vt_file_edit"));
    // The field only displays the target. It is changed through the two select buttons, which go
    // to the page, and show_target() writes the result back here.
    vt_file_edit_->setReadOnly(true);
    vt_file_edit_->setPlaceholderText(QStringLiteral("No antivirus target selected"));
    btn_pick_vt_file_ = make_button(QStringLiteral("Select File"), setup, nullptr, 96);
    btn_pick_vt_folder_ = make_button(QStringLiteral("Select Folder"), setup, nullptr, 96);
    auto* target_label = new QLabel(QStringLiteral("Selected Target"), setup);
    label_field(target_label, vt_file_edit_);
    btn_pick_vt_file_->setAccessibleDescription(QStringLiteral("Choose a file as the antivirus target"));
    btn_pick_vt_folder_->setAccessibleDescription(QStringLiteral("Choose a folder as the antivirus target"));
    grid->addWidget(target_label, 0, 0);
    grid->addWidget(vt_file_edit_, 0, 1);
    grid->addWidget(btn_pick_vt_file_, 0, 2);
    grid->addWidget(btn_pick_vt_folder_, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Engine"), setup), 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("VirusTotal Cloud Scanner"), setup), 1, 1, 1, 2);
    auto* run_row = new QHBoxLayout();
    btn_run_vt_scan_ = make_button(QStringLiteral("Run Antivirus Scan"), setup, "primary");
    btn_stop_vt_scan_ = make_button(QStringLiteral("Stop Antivirus Scan"), setup, "danger");
    run_row->addWidget(btn_run_vt_scan_);
    run_row->addWidget(btn_stop_vt_scan_);
    run_row->addStretch();
    // The grid has four columns: label, path, and the two select buttons. The run and stop buttons
    // start under the path and span columns 1 to 3.
    grid->addLayout(run_row, 2, 1, 1, 3);
    // Spare width goes to the path field, while the label and the select buttons keep their own
    // size.
    grid->setColumnStretch(1, 1);
    static_cast<QVBoxLayout*>(setup->layout())->addLayout(grid);
    column->addWidget(setup);

    auto* live_slot = new QWidget(content);
    live_slot->setObjectName(QStringLiteral("livePanelSlot"));
    auto* live_panel_slot = new QVBoxLayout(live_slot);
    live_panel_slot->setContentsMargins(0, 0, 0, 0);
    // The panel is built around the LiveProtection object the page owns, so live protection keeps
    // its state whether or not this view exists.
    live_panel_slot->addWidget(build_live_protection_view(page_.live_protection(), page_.shell(), live_slot),
                               1);
    // Stretch 1 against the 0 of the spacer below it gives spare height to the live panel.
    column->addWidget(live_slot, 1);
    column->addStretch();

    // The scroll area takes ownership of the content, whose layout has to be set before this call.
    scroll->setWidget(content);
    return scroll;
}

// Shows three counters and a fixed help text. The counters start at 0 and get their real numbers
// from show_detections(), which the constructor calls once the sub-tabs are built.
QWidget* SecurityCenterView::build_overview_tab() {
    auto* tab = new QWidget(this);
    tab->setObjectName(QStringLiteral("securityOverviewTab"));
    auto* column = new QVBoxLayout(tab);
    column->setSpacing(10);

    QFrame* summary =
        make_panel(QStringLiteral("Threat Summary"),
                   QStringLiteral("Professional overview of the latest antivirus results."), tab);
    auto* cards = new QHBoxLayout();
    cards->setSpacing(10);
    dangerous_card_ = make_stat_card(QStringLiteral("Dangerous"), QStringLiteral("0"), summary);
    suspicious_card_ = make_stat_card(QStringLiteral("Suspicious"), QStringLiteral("0"), summary);
    quarantined_card_ = make_stat_card(QStringLiteral("Quarantined"), QStringLiteral("0"), summary);
    // The list holds copies of the cards, but the copied frame pointers still lead to the same
    // widgets.
    for (const Card& card : {dangerous_card_, suspicious_card_, quarantined_card_}) {
        cards->addWidget(card.frame);
    }
    static_cast<QVBoxLayout*>(summary->layout())->addLayout(cards);
    column->addWidget(summary);

    QFrame* overview = make_panel(
        QStringLiteral("Antivirus Overview"),
        QStringLiteral("Use this area for dedicated cloud reputation scanning and quick review."), tab);
    auto* overview_box = new QTextEdit(overview);
    overview_box->setObjectName(QStringLiteral("detailBox"));
    overview_box->setReadOnly(true);
    overview_box->setPlainText(
        QStringLiteral("How it works:\n"
                       "1. Add or paste your VirusTotal API key in Scan Setup.\n"
                       "2. Open Antivirus Center and choose a file or folder.\n"
                       "3. Run the scan and review detections below.\n"
                       "4. Dangerous detections are highlighted in red and can be quarantined immediately.\n"
                       "\n"
                       "This tab is intentionally separate from system repair actions."));
    overview->layout()->addWidget(overview_box);
    column->addWidget(overview);
    // Takes up the spare height, so the panels stay at the top.
    column->addStretch();
    return tab;
}

// Builds an empty table with its action buttons and counter; the rows come from show_detections().
QWidget* SecurityCenterView::build_threats_tab() {
    auto* tab = new QWidget(this);
    tab->setObjectName(QStringLiteral("securityThreatsTab"));
    auto* column = new QVBoxLayout(tab);
    QFrame* panel =
        make_panel(QStringLiteral("Detected Threats"),
                   QStringLiteral("Latest antivirus detections for the current scan target."), tab);
    auto* panel_layout = static_cast<QVBoxLayout*>(panel->layout());

    // The four buttons wrap onto a second row in a narrow window rather than push the counter out of sight.
    auto* actions = new QHBoxLayout();
    actions->setSpacing(8);
    // Created without a parent, since it becomes part of the actions row below and not the layout
    // of a widget.
    auto* flow = new FlowLayout(nullptr, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    btn_open_threat_ = make_button(QStringLiteral("Open Selected Threat"), panel);
    btn_quarantine_threat_ = make_button(QStringLiteral("Quarantine Selected Threat"), panel);
    btn_delete_threat_ = make_button(QStringLiteral("Delete Selected Threat"), panel, "danger");
    btn_open_vt_report_ = make_button(QStringLiteral("Open VirusTotal Report"), panel);
    for (QPushButton* button :
         {btn_open_threat_, btn_quarantine_threat_, btn_delete_threat_, btn_open_vt_report_}) {
        flow->addWidget(button);
    }
    // Stretch 1 gives the buttons the remaining width to wrap in, and the counter keeps its
    // natural width at the top right.
    actions->addLayout(flow, 1);
    detections_counter_ = new QLabel(QStringLiteral("0 detected items"), panel);
    detections_counter_->setObjectName(QStringLiteral("muted"));
    actions->addWidget(detections_counter_, 0, Qt::AlignRight | Qt::AlignTop);
    panel_layout->addLayout(actions);

    // Starts with no rows. The column count is taken from the header list, so the two cannot drift
    // apart.
    auto* table = new QTableWidget(0, static_cast<int>(THREAT_COLUMNS.size()), panel);
    threats_table_ = table;
    table->setObjectName(QStringLiteral("antivirus_threats_table"));
    name_widget(table, QStringLiteral("Detected Threats"));
    table->setHorizontalHeaderLabels(THREAT_COLUMNS);
    // Whole-row, single selection matches the page, which keeps one row number and acts on one
    // detection.
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setAlternatingRowColors(true);
    table->verticalHeader()->setDefaultSectionSize(28);
    QHeaderView* header = table->horizontalHeader();
    // Path and Details, columns 0 and 5, share the spare width, while the short columns 1 to 4 are
    // as wide as their contents.
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column_index = 1; column_index <= 4; ++column_index) {
        header->setSectionResizeMode(column_index, QHeaderView::ResizeToContents);
    }
    header->setSectionResizeMode(5, QHeaderView::Stretch);
    panel_layout->addWidget(table, 1);
    column->addWidget(panel, 1);
    return tab;
}

// Wires the buttons from one table of button, name and page operation. A new button needs an entry
// here, and its operation must be a void method without parameters to fit the pointer type.
void SecurityCenterView::connect_buttons() {
    Shell& shell = page_.shell();
    const struct {
        QPushButton* button;
        const char* where;
        void (SecurityCenterPage::*operation)();
    } buttons[] = {
        {btn_pick_vt_file_, "Select File", &SecurityCenterPage::pick_vt_file},
        {btn_pick_vt_folder_, "Select Folder", &SecurityCenterPage::pick_vt_folder},
        {btn_run_vt_scan_, "Run Antivirus Scan", &SecurityCenterPage::start_antivirus_scan},
        {btn_stop_vt_scan_, "Stop Antivirus Scan", &SecurityCenterPage::stop_antivirus_scan},
        {btn_open_threat_, "Open Selected Threat", &SecurityCenterPage::open_selected_detection},
        {btn_quarantine_threat_, "Quarantine Selected Threat",
         &SecurityCenterPage::quarantine_selected_detection},
        {btn_delete_threat_, "Delete Selected Threat", &SecurityCenterPage::delete_selected_detection},
        {btn_open_vt_report_, "Open VirusTotal Report", &SecurityCenterPage::open_selected_detection_report},
    };
    for (const auto& button : buttons) {
        // The handler runs long after this function and its table are gone, so it captures copies
        // of the operation and the name pointer, which refers to a string literal. `shell` is a
        // reference, so capturing it reaches the Shell object itself, which must outlive the view.
        const auto operation = button.operation;
        const char* where = button.where;
        connect(button.button, &QPushButton::clicked, this, [this, &shell, operation, where] {
            run_guarded(shell, where, [this, operation] { (page_.*operation)(); });
        });
    }
    // The signal also carries the column and the previous cell; the handler takes just the first
    // value, the new row, which is -1 when there is no current cell.
    connect(threats_table_, &QTableWidget::currentCellChanged, this,
            [this](int row) { page_.set_selected_detection_row(row); });
    // The press of a double click has already made the row current, so the page knows which
    // detection is meant. The call goes through run_guarded() under the same name as the button's.
    connect(threats_table_, &QTableWidget::cellDoubleClicked, this, [this, &shell] {
        run_guarded(shell, "Open Selected Threat", [this] { page_.open_selected_detection(); });
    });
}

void SecurityCenterView::show_badge() {
    badge_->setText(page_.badge_text());
}

// The placeholder is visible only while the field is empty, so clearing the text is what brings it
// up when no target is chosen.
void SecurityCenterView::show_target() {
    if (const auto& target = page_.vt_selected_target()) {
        vt_file_edit_->setText(path_to_qstring(*target));
    } else {
        vt_file_edit_->clear();
        vt_file_edit_->setPlaceholderText(QStringLiteral("No antivirus target selected"));
    }
}

// Refills the table, the counter and the cards from the page. Table row i has to show
// detection_rows()[i], because the page uses the reported row number as an index into that list;
// sorting or filtering in the table alone would make actions hit another file.
void SecurityCenterView::show_detections() {
    const std::vector<FileIssue>& rows = page_.detection_rows();
    QTableWidget* table = threats_table_;
    // The rows must exist before setItem() can fill them. A shorter list drops the surplus rows
    // and their items here.
    table->setRowCount(static_cast<int>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const FileIssue& issue = rows[i];
        const DetectionCounts counts = issue_detection_counts(issue);
        const Severity severity = issue_severity(issue);
        // One value per column, in the order of THREAT_COLUMNS. The loop below takes its length
        // from this array, not from the header list.
        const QString values[] = {path_to_qstring(issue.path),
                                  QString::fromStdString(issue_threat_label(issue)),
                                  QString::fromStdString(to_text(severity)),
                                  QString::number(counts.malicious),
                                  QString::number(counts.suspicious),
                                  QString::fromStdString(issue.message)};
        // Decided once per detection, so the colours cover the whole row and not just the severity
        // cell.
        const bool dangerous = severity == Severity::Dangerous;
        for (int column = 0; column < static_cast<int>(std::size(values)); ++column) {
            QTableWidgetItem* item = cell(values[column]);
            if (dangerous) {
                item->setForeground(QBrush(shell::colour(shell::palette::WHITE)));
                item->setBackground(QBrush(shell::colour(shell::palette::DANGEROUS_ROW)));
            }
            // The table takes ownership of the new item and deletes the one it replaces, so
            // repeated refreshes do not pile up items.
            table->setItem(static_cast<int>(i), column, item);
        }
    }
    detections_counter_->setText(QStringLiteral("%1 detected items").arg(rows.size()));
    // The dangerous and suspicious cards count the rows on display: two dangerous rows and one
    // suspicious row give 2 and 1 here, and the counter above reads "3 detected items".
    const DetectionTally tally = tally_detections(rows);
    set_stat(dangerous_card_, QString::number(tally.dangerous));
    set_stat(suspicious_card_, QString::number(tally.suspicious));
    // This number is the page's count of quarantine entries, not a tally of the rows. A
    // quarantined file leaves the rows but has an entry in the quarantine, so the two are counted
    // separately.
    set_stat(quarantined_card_, QString::number(page_.quarantine_count()));
}

}  // namespace tarvenix::security
