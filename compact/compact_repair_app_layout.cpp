// The widgets of CompactRepairApp: header, the left column of core actions and insights, and the main
// panel with cards, configuration, activity strip and the results and console tabs.
#include <algorithm>

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "app/shell/keyboard_access.h"
#include "app/shell/panels_over_content.h"
#include "app/shell/theme.h"
#include "compact/compact_repair_app.h"
#include "compact/compact_style.h"
#include "compact/result_filter.h"

namespace tarvenix::compact {

namespace {

// Builds a label with no parent; the layout that takes it hands it to the widget it lays out,
// which then owns it. The object name and the "role" property are hooks for style sheet selectors,
// set here before the label is first shown, because a property changed after a widget has been
// styled needs a fresh polish to take effect. A null name or role leaves that hook unset.
QLabel* make_label(const QString& text, const char* object_name = nullptr, const char* role = nullptr) {
    auto* label = new QLabel(text);
    if (object_name != nullptr) {
        label->setObjectName(QLatin1String(object_name));
    }
    if (role != nullptr) {
        label->setProperty("role", QLatin1String(role));
    }
    return label;
}

// The width is an upper limit, so the label still narrows with its column and grows taller as its
// text wraps onto more lines. That dependence of height on width is why build_ui asks for the
// layout's height at a given width. There is no role argument; a caller that wants a role sets the
// property itself.
QLabel* make_wrapping_label(const QString& text, int wrap_width, const char* object_name = nullptr) {
    QLabel* label = make_label(text, object_name);
    label->setWordWrap(true);
    label->setMaximumWidth(wrap_width);
    return label;
}

// Unlike make_label, both strings are expected here. The object name identifies one button, while
// the variant is shared by buttons of the same kind, such as the two "disk" ones.
QPushButton* make_button(const QString& text, const char* object_name, const char* variant) {
    auto* button = new QPushButton(text);
    button->setObjectName(QLatin1String(object_name));
    button->setProperty("variant", QLatin1String(variant));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QFrame* make_frame(const char* object_name) {
    auto* frame = new QFrame;
    frame->setObjectName(QLatin1String(object_name));
    return frame;
}

}  // namespace

// Builds the widget tree from the top down, then measures it, then sets the tab order. The
// builders fill the widget fields as they go, so the measurement and the tab chain have to stay
// after them: moved up, they would read null pointers. It is meant to run once, since a widget
// takes just one top-level layout.
void CompactRepairApp::build_ui() {
    setObjectName(QStringLiteral("compactRepairApp"));
    // A QWidget subclass does not paint a style sheet background by itself; this attribute makes
    // it do so.
    setAttribute(Qt::WA_StyledBackground, true);
    setWindowTitle(QStringLiteral("Tarvenix - Integrity Operations Center"));
    resize(1440, 920);
    setMinimumSize(1220, 780);
    shell::apply_style_sheet(*this, compact_style_sheet());

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(build_header());

    auto* body = new QHBoxLayout;
    body->setContentsMargins(28, 0, 28, 28);
    body->setSpacing(22);
    body->addWidget(build_left_panel());
    // The left panel has a fixed width, so the stretch gives the main panel the rest. At a window
    // width of 1440 that is 1440 - 56 (side margins) - 22 (gap) - 330 = 1032.
    body->addWidget(build_main_panel(), 1);
    root->addLayout(body, 1);

    // The minimum size holds unless the layout needs more (wrapped texts included): a smaller minimum
    // would squeeze the configuration rows over each other. It is measured without the stat cards, which
    // a window that short does not show.
    cards_row_->hide();
    // Hiding the cards marks the layout as outdated but leaves the recalculation to a later event.
    // Activating it here makes the sizes read next leave the cards out.
    root->activate();
    QSize needed = root->totalMinimumSize();
    // Wrapped labels are tallest when narrow, so the height is also asked for at the minimum width
    // and the larger of the two answers counts.
    needed.setHeight(std::max(needed.height(), root->totalMinimumHeightForWidth(minimumWidth())));
    // expandedTo takes the larger value for width and height separately: a layout needing 1000 x
    // 820 would turn 1220 x 780 into 1220 x 820.
    setMinimumSize(minimumSize().expandedTo(needed));
    // Undoes the hide above when the window is tall enough, so it has to follow the measurement.
    fit_chrome_to_height();

    // Reading order: the side panel's buttons, then each configuration row (its field, then its Browse
    // button), the row of actions, the filters and the findings.
    shell::set_tab_chain({btn_system_scan_,   btn_system_repair_, btn_chkdsk_scan_,
                          btn_chkdsk_repair_, btn_stop_,          target_edit_,
                          btn_browse_target_, report_edit_,       btn_browse_report_,
                          backup_edit_,       btn_browse_backup_, drive_edit_,
                          btn_scan_folder_,   btn_repair_folder_, btn_open_report_,
                          btn_export_csv_,    btn_open_backup_,   btn_clear_,
                          filter_combo_,      search_edit_,       tabs_,
                          results_table_,     console_edit_});
    // Runs last so that the finished widget tree, with its names and tab order, is in place when
    // it is called.
    shell::apply_access(this);
}

// The cards are switched before the base class handles the event. Showing or hiding them
// rearranges the inside of the window and leaves its own size alone, so this does not set off
// another resize.
void CompactRepairApp::resizeEvent(QResizeEvent* event) {
    fit_chrome_to_height();
    QWidget::resizeEvent(event);
}

// Called from build_ui and from the resize event. The null check covers a resize that arrives
// before build_main_panel has created the row.
void CompactRepairApp::fit_chrome_to_height() {
    // The counts stay in the Threat Insights card and the status line; the table keeps its rows.
    if (cards_row_ != nullptr) {
        // The limit itself counts as tall enough: 900 shows the cards, 899 hides them.
        cards_row_->setVisible(height() >= CHROME_FULL_HEIGHT);
    }
}

// Two columns: title above subtitle on the left, the mode text on the right. The mode label starts
// empty.
QWidget* CompactRepairApp::build_header() {
    auto* header = new QWidget;
    auto* grid = new QGridLayout(header);
    grid->setContentsMargins(28, 26, 28, 18);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(4);
    grid->addWidget(make_label(QStringLiteral("Tarvenix"), "title_label"), 0, 0);
    grid->addWidget(
        make_wrapping_label(QStringLiteral("Integrity Operations Center for deep file diagnostics, repair "
                                           "orchestration and live forensic visibility."),
                            860, "subtitle_label"),
        1, 0);
    mode_label_ = make_label(QString(), "mode_label");
    // Starts at row 0, column 1 and spans two rows, which centres it vertically against title and
    // subtitle together. The stretch on column 0 pushes it to the right edge.
    grid->addWidget(mode_label_, 0, 1, 2, 1, Qt::AlignRight | Qt::AlignVCenter);
    grid->setColumnStretch(0, 1);
    return header;
}

// The wrap widths below follow from the fixed width: 330 less two margins of 20 leaves 290 for the
// 270 wide text, and the insight card's margins of 16 leave 258 for its 250 wide labels. Change
// them together, or the texts may be cut or wrap too early.
QWidget* CompactRepairApp::build_left_panel() {
    QFrame* panel = make_frame("left_panel");
    panel->setFixedWidth(330);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(20, 20, 20, 20);
    // No automatic spacing, because the gaps in this column differ and are added one by one.
    column->setSpacing(0);

    column->addWidget(make_label(QStringLiteral("Core Actions"), "core_title_label"));
    column->addSpacing(6);
    column->addWidget(make_wrapping_label(
        QStringLiteral("Run recovery operations, stop long scans and keep control over the session."), 270,
        "core_text_label"));
    column->addSpacing(16);

    btn_system_scan_ = make_button(QStringLiteral("System File Scan"), "btn_system_scan", "action");
    btn_system_repair_ = make_button(QStringLiteral("System File Repair"), "btn_system_repair", "action");
    btn_chkdsk_scan_ = make_button(QStringLiteral("CHKDSK Scan"), "btn_chkdsk_scan", "disk");
    btn_chkdsk_repair_ = make_button(QStringLiteral("CHKDSK Repair"), "btn_chkdsk_repair", "disk");
    btn_stop_ = make_button(QStringLiteral("Stop Current Task"), "btn_stop", "warning");
    // Puts a gap between neighbouring buttons but none before the first: five buttons, four gaps.
    bool first = true;
    for (QPushButton* button :
         {btn_system_scan_, btn_system_repair_, btn_chkdsk_scan_, btn_chkdsk_repair_, btn_stop_}) {
        if (!first) {
            column->addSpacing(10);
        }
        first = false;
        column->addWidget(button);
    }
    column->addSpacing(22);

    QFrame* card = make_frame("insight_card");
    auto* insights = new QVBoxLayout(card);
    insights->setContentsMargins(16, 16, 16, 16);
    insights->setSpacing(6);
    insights->addWidget(make_label(QStringLiteral("Threat Insights"), "insight_title_label", "section"));
    // This label and the detail label below it start empty and take their text later through the
    // fields. They wrap, so longer messages make them taller instead of widening the panel.
    insight_status_label_ = make_wrapping_label(QString(), 250, "insight_status_label");
    insight_detail_label_ = make_wrapping_label(QString(), 250, "insight_detail_label");
    insights->addWidget(insight_status_label_);
    insights->addWidget(insight_detail_label_);
    insights->addSpacing(10);
    insights->addWidget(make_label(QStringLiteral("ZIP corruption"), nullptr, "muted"));
    zip_count_label_ = make_label(QStringLiteral("0"), "zip_count_label", "count");
    insights->addWidget(zip_count_label_);
    insights->addSpacing(6);
    insights->addWidget(make_label(QStringLiteral("Read failures"), nullptr, "muted"));
    read_count_label_ = make_label(QStringLiteral("0"), "read_count_label", "count");
    insights->addWidget(read_count_label_);
    // The card is stretched to fill the column; this takes up the spare height so the counts stay
    // together at the top.
    insights->addStretch(1);
    column->addWidget(card, 1);
    return panel;
}

// Stacks the stat cards above a PanelsOverContent that holds the configuration block and, under
// it, the activity strip with the tabs. The cards stay outside it, so hiding them releases their
// whole height to it.
QWidget* CompactRepairApp::build_main_panel() {
    QFrame* panel = make_frame("main_panel");
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(0);
    cards_row_ = build_cards();
    column->addWidget(cards_row_);
    // The configuration block scrolls in an area of its own when the window is short: the activity strip
    // and the findings table keep their rows in view.
    auto* upper = new QWidget;
    auto* upper_column = new QVBoxLayout(upper);
    // The gap below the block is its own: it scrolls with it.
    upper_column->setContentsMargins(0, 0, 0, 18);
    upper_column->addWidget(build_configuration());
    auto* lower = new QWidget;
    auto* lower_column = new QVBoxLayout(lower);
    lower_column->setContentsMargins(0, 0, 0, 0);
    lower_column->setSpacing(0);
    lower_column->addWidget(build_activity());
    lower_column->addSpacing(12);
    lower_column->addWidget(build_tabs(), 1);
    // Has to follow build_tabs, which creates the table and sets its row height.
    results_table_->setMinimumHeight(shell::table_height_for_rows(results_table_, shell::TABLE_MIN_ROWS));
    // The callback works out a height for the lower part by swapping the table's own size hint for
    // the height of TABLE_ROWS_SHOWN rows. With a hint of 400 for the lower part, 190 of it the
    // table's, and 300 for the rows, it returns 510. It holds plain pointers, so it must not be
    // called once the window or the lower widget is gone.
    column->addWidget(new shell::PanelsOverContent(
                          upper, lower,
                          [this, lower] {
                              // The strip and the tab bar above the table, then the table's rows.
                              return lower->sizeHint().height() - results_table_->sizeHint().height() +
                                     shell::table_height_for_rows(results_table_, shell::TABLE_ROWS_SHOWN);
                          }),
                      1);
    return panel;
}

QWidget* CompactRepairApp::build_cards() {
    auto* row_widget = new QWidget;
    auto* row = new QHBoxLayout(row_widget);
    // The gap below the cards is theirs: it goes with them when they give way.
    row->setContentsMargins(0, 0, 0, 20);
    row->setSpacing(12);
    // Returns the label with the value, not the card, because the value is what changes later; the
    // callers keep it in a field. Equal stretch makes the cards equally wide.
    const auto add_card = [&](const QString& caption, const QString& value, const char* value_name) {
        auto* card = new QFrame;
        card->setProperty("role", QStringLiteral("stat_card"));
        auto* layout = new QVBoxLayout(card);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->setSpacing(2);
        QLabel* value_label = make_label(value, value_name, "card_value");
        layout->addWidget(value_label);
        layout->addWidget(make_label(caption, nullptr, "card_caption"));
        row->addWidget(card, 1);
        return value_label;
    };
    files_scanned_label_ =
        add_card(QStringLiteral("Files Scanned"), QStringLiteral("0"), "files_scanned_label");
    issues_found_label_ = add_card(QStringLiteral("Issues Found"), QStringLiteral("0"), "issues_found_label");
    recovered_label_ = add_card(QStringLiteral("Recovered"), QStringLiteral("0"), "recovered_label");
    task_state_label_ = add_card(QStringLiteral("Task State"), QStringLiteral("Standby"), "task_state_label");
    return row_widget;
}

QWidget* CompactRepairApp::build_configuration() {
    QFrame* block = make_frame("config_block");
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(8);
    column->addWidget(make_label(QStringLiteral("Recovery Configuration"), nullptr, "section"));
    QLabel* text =
        make_wrapping_label(QStringLiteral("Choose a folder, set the report destination, define backup "
                                           "storage and manage exports."),
                            760);
    text->setProperty("role", QStringLiteral("muted"));
    column->addWidget(text);

    // The grid belongs to no widget until addLayout below, so the captions, fields and buttons put
    // into it get their parent at that point.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    // The last two parameters are references to pointers, so the lambda fills the window's own
    // fields. The row number must be unused: two rows with the same number would lie on top of
    // each other.
    const auto add_path_row = [&](int row, const QString& caption, const char* edit_name,
                                  const char* button_name, QLineEdit*& edit, QPushButton*& button) {
        QLabel* label = make_label(caption);
        grid->addWidget(label, row, 0);
        edit = new QLineEdit;
        edit->setObjectName(QLatin1String(edit_name));
        shell::label_field(label, edit);
        grid->addWidget(edit, row, 1);
        button = make_button(QStringLiteral("Browse"), button_name, "ghost");
        grid->addWidget(button, row, 2);
    };
    add_path_row(0, QStringLiteral("Target Folder"), "target_edit", "btn_browse_target", target_edit_,
                 btn_browse_target_);
    add_path_row(1, QStringLiteral("Report File"), "report_edit", "btn_browse_report", report_edit_,
                 btn_browse_report_);
    add_path_row(2, QStringLiteral("Backup Folder"), "backup_edit", "btn_browse_backup", backup_edit_,
                 btn_browse_backup_);
    QLabel* drive_label = make_label(QStringLiteral("Drive"));
    grid->addWidget(drive_label, 3, 0);
    drive_edit_ = new QLineEdit;
    drive_edit_->setObjectName(QStringLiteral("drive_edit"));
    shell::label_field(drive_label, drive_edit_, QStringLiteral("The drive that CHKDSK checks or repairs."));
    // Eight characters of the entry font, plus its padding and border.
    drive_edit_->setFixedWidth(
        QFontMetrics(QFont(QStringLiteral("Consolas"), 10)).horizontalAdvance(QLatin1Char('0')) * 8 + 20);
    // The cell is as wide as the path fields above, while this field has a fixed width. Without
    // the alignment it would be centred in the cell.
    grid->addWidget(drive_edit_, 3, 1, Qt::AlignLeft);
    // Spare width goes to the fields; captions and Browse buttons keep their natural width.
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    btn_scan_folder_ = make_button(QStringLiteral("Scan Folder"), "btn_scan_folder", "action");
    btn_repair_folder_ = make_button(QStringLiteral("Repair Folder"), "btn_repair_folder", "action");
    btn_open_report_ = make_button(QStringLiteral("Open Report"), "btn_open_report", "ghost");
    btn_export_csv_ = make_button(QStringLiteral("Export CSV"), "btn_export_csv", "ghost");
    btn_open_backup_ = make_button(QStringLiteral("Open Backup"), "btn_open_backup", "ghost");
    btn_clear_ = make_button(QStringLiteral("Clear"), "btn_clear", "ghost");
    // The list copies the pointers, so the six buttons have to be created before it. Equal stretch
    // gives them equal shares of the row.
    for (QPushButton* button : {btn_scan_folder_, btn_repair_folder_, btn_open_report_, btn_export_csv_,
                                btn_open_backup_, btn_clear_}) {
        buttons->addWidget(button, 1);
    }
    column->addSpacing(6);
    column->addLayout(buttons);
    return block;
}

QWidget* CompactRepairApp::build_activity() {
    auto* strip = new QWidget;
    auto* column = new QVBoxLayout(strip);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* heading = new QHBoxLayout;
    heading->addWidget(make_label(QStringLiteral("Activity"), nullptr, "section"));
    heading->addStretch(1);
    status_label_ = make_label(QString(), "status_label");
    heading->addWidget(status_label_);
    column->addLayout(heading);

    progress_bar_ = new QProgressBar;
    progress_bar_->setObjectName(QStringLiteral("progress_bar"));
    // Values are percentages. QProgressBar ignores a value outside its range, so a caller passing
    // 101 would leave the bar where it was.
    progress_bar_->setRange(0, 100);
    // A new bar starts in its reset state, with a value below the minimum; this makes it start at
    // a real 0.
    progress_bar_->setValue(0);
    progress_bar_->setTextVisible(false);
    column->addWidget(progress_bar_);

    detail_label_ = make_label(QString(), "detail_label", "muted");
    column->addWidget(detail_label_);

    auto* filters = new QHBoxLayout;
    filters->setSpacing(10);
    QLabel* filter_label = make_label(QStringLiteral("Filter"));
    filters->addWidget(filter_label);
    filter_combo_ = new QComboBox;
    filter_combo_->setObjectName(QStringLiteral("filter_combo"));
    shell::label_field(filter_label, filter_combo_, QStringLiteral("Shows only the findings of one kind."));
    filter_combo_->setEditable(false);
    // The entries keep the order of KIND_FILTERS, and the first one added becomes the current
    // choice. As the box is not editable, its text is one of these kinds.
    for (const auto& kind : KIND_FILTERS) {
        filter_combo_->addItem(QString::fromStdString(kind));
    }
    filter_combo_->setMinimumContentsLength(22);
    // Sizes the box by the 22 characters set above instead of by its longest entry, so a long kind
    // name does not take width from the search field.
    filter_combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    filters->addWidget(filter_combo_);
    search_edit_ = new QLineEdit;
    search_edit_->setObjectName(QStringLiteral("search_edit"));
    // The search field has no caption beside it to be tied to, unlike the filter box, so it is
    // named directly.
    shell::name_widget(search_edit_, QStringLiteral("Search findings"),
                       QStringLiteral("Shows only the findings whose path or details contain the text."));
    filters->addWidget(search_edit_, 1);
    column->addLayout(filters);
    return strip;
}

QWidget* CompactRepairApp::build_tabs() {
    tabs_ = new QTabWidget;
    tabs_->setObjectName(QStringLiteral("tabs"));

    // A view over the findings model: filtering resets the model instead of rebuilding table items.
    results_model_ = new ResultsModel(this);
    results_table_ = new QTableView;
    results_table_->setObjectName(QStringLiteral("results_table"));
    shell::name_widget(results_table_, QStringLiteral("Scan Results"),
                       QStringLiteral("Enter opens the selected file's folder, as a double click does."));
    // The view does not own the model; the window does, as its parent. The model must be set
    // before the column widths, because a header without columns ignores them.
    results_table_->setModel(results_model_);
    const int widths[] = {450, 150, 110, 410};
    // The bound has to match the number of widths, as a larger one would read past the array. The
    // widths add up to 1120, so a narrower table scrolls sideways.
    for (int column = 0; column < 4; ++column) {
        results_table_->setColumnWidth(column, widths[column]);
    }
    results_table_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    results_table_->verticalHeader()->setVisible(false);
    // The header is hidden but still decides the row heights. Fixed sections keep rows at the 28
    // pixels set next, whatever their contents.
    results_table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    results_table_->verticalHeader()->setDefaultSectionSize(28);
    // A permanent scroll bar keeps the width left for the columns the same when filtering changes
    // the number of rows.
    results_table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    results_table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows can be selected at once, though selected_issue reports just the first of them.
    results_table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    results_table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    results_table_->setSortingEnabled(false);  // findings keep their scan order
    // Long text stays on one line, which the fixed row height requires.
    results_table_->setWordWrap(false);
    tabs_->addTab(results_table_, QStringLiteral("Scan Results"));

    console_edit_ = new QPlainTextEdit;
    console_edit_->setObjectName(QStringLiteral("console_edit"));
    shell::name_widget(console_edit_, QStringLiteral("Console"));
    console_edit_->setReadOnly(true);
    console_edit_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Prefers to break between words but splits a long unbroken run, such as a path, when it does
    // not fit; the text then needs no sideways scrolling.
    console_edit_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    tabs_->addTab(console_edit_, QStringLiteral("Console"));
    return tabs_;
}

}  // namespace tarvenix::compact
