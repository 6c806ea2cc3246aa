// The Results tab's widgets: layout, and the wiring to and from its controller.
#include "maintenance/ui/results_view.h"

#include <algorithm>
#include <system_error>

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/shell/flow_layout.h"
#include "app/shell/guard.h"
#include "app/shell/keyboard_access.h"
#include "app/shell/paths.h"
#include "app/shell/theme.h"
#include "maintenance/ui/results_controller.h"
#include "maintenance/ui/results_table_model.h"

namespace tarvenix::maintenance {

using namespace tarvenix::shell;

namespace {

const char* const NO_SELECTION_NOTES =
    "Select a row to inspect the issue, verify whether the file still exists, and decide on the next action.";

bool exists_now(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

}  // namespace

ResultsView::ResultsView(ResultsController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    setObjectName(QStringLiteral("resultsPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(build_action_bar());
    layout->addWidget(build_filter_bar());

    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->setObjectName(QStringLiteral("resultsSplitter"));
    // The sheet sizes the handle too; this keeps it grabbable without a sheet.
    splitter_->setHandleWidth(8);
    splitter_->setChildrenCollapsible(false);
    build_table(splitter_);
    // Enter and Delete on the table take the buttons' paths, confirmation included.
    bind_table_keys(results_, btn_open_selected_, btn_delete_selected_);
    splitter_->addWidget(results_);
    splitter_->addWidget(build_details_panel());
    splitter_->setStretchFactor(0, 5);
    splitter_->setStretchFactor(1, 2);
    // Until the operator drags the handle, every resize gives the table its share first (see
    // split_for_table); after that the splitter keeps the operator's choice.
    splitter_->installEventFilter(this);
    connect(splitter_, &QSplitter::splitterMoved, this, [this] { operator_split_ = true; });
    layout->addWidget(splitter_, 1);

    apply_common_sizes(this, {filter_combo_, sort_combo_, search_edit_});
    follow_controller();
    // The view takes over the visible list and selects its first row, as a filter change does.
    controller_.apply_filters();
}

void ResultsView::build_table(QSplitter* splitter) {
    results_ = new QTableView(splitter);
    results_->setObjectName(QStringLiteral("results"));
    name_widget(
        results_, QStringLiteral("Results"),
        QStringLiteral("Findings of the last scan. Enter opens the selected file, Delete deletes it."));
    results_->setModel(&controller_.table_model());
    results_->setSelectionBehavior(QAbstractItemView::SelectRows);
    results_->setSelectionMode(QAbstractItemView::SingleSelection);
    results_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    results_->setAlternatingRowColors(true);
    results_->setWordWrap(false);
    // The window's theme gives tables their look through the QTableWidget selector; this view is a
    // QTableView over a model, so it carries the same table rules itself (without them alternate rows
    // come out in the platform's light colour, under light text).
    results_->setStyleSheet(
        shell::with_palette(QStringLiteral("QTableView { background: {FIELD}; border: 1px solid "
                                           "{FIELD_BORDER}; border-radius: 9px; padding: 6px; "
                                           "gridline-color: {GRID}; alternate-background-color: "
                                           "{ALTERNATE_ROW}; selection-background-color: {SELECTION}; "
                                           "selection-color: {WHITE}; }")));
    // Fixed row heights let the view place any row without measuring the rows above it.
    results_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    results_->verticalHeader()->setDefaultSectionSize(28);
    QHeaderView* header = results_->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(3, QHeaderView::Stretch);
}

bool ResultsView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == splitter_ && event->type() == QEvent::Resize && !operator_split_) {
        split_for_table();
    }
    return QWidget::eventFilter(watched, event);
}

QWidget* ResultsView::build_action_bar() {
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("panel"));
    // Eight buttons do not fit one row in a narrow window: they wrap to a second row rather than lose
    // their captions.
    auto* layout = new FlowLayout(bar, 8, 8);
    layout->setContentsMargins(12, 10, 12, 10);
    // Two pixels less padding each side than the theme's buttons: the eight captions then share one row
    // at the default window width also in fonts a little wider than the theme's (Linux's stand-in), which
    // leaves the table its ten rows.
    bar->setStyleSheet(
        QStringLiteral("QPushButton { padding-left: 8px; padding-right: 8px; font-family: \"Segoe UI\"; "
                       "font-size: 11px; }"));
    btn_open_selected_ = make_button(QStringLiteral("Open Selected"), bar);
    btn_copy_path_ = make_button(QStringLiteral("Copy Path"), bar);
    btn_rescan_selected_ = make_button(QStringLiteral("Rescan Selected"), bar);
    btn_vt_selected_ = make_button(QStringLiteral("VirusTotal Selected"), bar);
    btn_quarantine_selected_ = make_button(QStringLiteral("Quarantine Selected"), bar);
    btn_delete_selected_ = make_button(QStringLiteral("Delete Selected"), bar, "danger");
    btn_clear_results_ = make_button(QStringLiteral("Clear Results"), bar);
    btn_copy_summary_ = make_button(QStringLiteral("Copy Summary"), bar);
    for (QPushButton* button :
         {btn_open_selected_, btn_copy_path_, btn_rescan_selected_, btn_vt_selected_,
          btn_quarantine_selected_, btn_delete_selected_, btn_clear_results_, btn_copy_summary_}) {
        layout->addWidget(button);
    }
    return bar;
}

QWidget* ResultsView::build_filter_bar() {
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("panel"));
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(10);

    filter_combo_ = new QComboBox(bar);
    filter_combo_->setObjectName(QStringLiteral("filter_combo"));
    // In the order of ResultFilter.
    filter_combo_->addItems({QStringLiteral("Filter: all"), QStringLiteral("Filter: repairable only"),
                             QStringLiteral("Filter: antivirus detections"),
                             QStringLiteral("Filter: zip corruption"), QStringLiteral("Filter: read errors"),
                             QStringLiteral("Filter: image corruption"),
                             QStringLiteral("Filter: text encoding")});
    filter_combo_->setMinimumWidth(170);
    sort_combo_ = new QComboBox(bar);
    sort_combo_->setObjectName(QStringLiteral("sort_combo"));
    // In the order of ResultSort.
    sort_combo_->addItems({QStringLiteral("Sort: path"), QStringLiteral("Sort: issue type"),
                           QStringLiteral("Sort: repairability")});
    sort_combo_->setMinimumWidth(150);
    search_edit_ = new QLineEdit(bar);
    search_edit_->setObjectName(QStringLiteral("search_edit"));
    search_edit_->setPlaceholderText(QStringLiteral("Search path, issue type, or details..."));
    name_widget(filter_combo_, QStringLiteral("Filter"), QStringLiteral("Which findings the table lists"));
    name_widget(sort_combo_, QStringLiteral("Sort"), QStringLiteral("The order of the findings"));
    name_widget(search_edit_, QStringLiteral("Search"),
                QStringLiteral("Search path, issue type, or details"));
    issue_counter_ = new QLabel(QStringLiteral("0 visible issues"), bar);
    issue_counter_->setObjectName(QStringLiteral("muted"));
    layout->addWidget(filter_combo_);
    layout->addWidget(sort_combo_);
    layout->addWidget(search_edit_, 1);
    layout->addWidget(issue_counter_);
    return bar;
}

QWidget* ResultsView::build_details_panel() {
    QFrame* panel = make_panel(QStringLiteral("Issue Details"),
                               QStringLiteral("Details for the currently selected row."), this);
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    detail_path_value_ =
        make_detail_card(QStringLiteral("Path"), QStringLiteral("No issue selected"), true, panel);
    detail_type_value_ = make_detail_card(QStringLiteral("Issue"), QStringLiteral("-"), false, panel);
    detail_repair_value_ = make_detail_card(QStringLiteral("Repairable"), QStringLiteral("-"), false, panel);
    detail_exists_value_ = make_detail_card(QStringLiteral("Exists"), QStringLiteral("-"), false, panel);
    grid->addWidget(detail_path_value_.frame, 0, 0, 1, 2);
    grid->addWidget(detail_type_value_.frame, 0, 2);
    grid->addWidget(detail_repair_value_.frame, 0, 3);
    grid->addWidget(detail_exists_value_.frame, 0, 4);
    auto* panel_layout = static_cast<QVBoxLayout*>(panel->layout());
    panel_layout->addLayout(grid);

    detail_notes_ = new QTextEdit(panel);
    detail_notes_->setObjectName(QStringLiteral("detailBox"));
    detail_notes_->setReadOnly(true);
    detail_notes_->setMaximumHeight(90);
    summary_box_ = new QTextEdit(panel);
    summary_box_->setObjectName(QStringLiteral("detailBox"));
    summary_box_->setReadOnly(true);
    summary_box_->setMaximumHeight(84);
    name_widget(detail_notes_, QStringLiteral("Issue Details"), QStringLiteral("Notes on the selected row"));
    name_widget(summary_box_, QStringLiteral("Results Summary"));
    panel_layout->addWidget(detail_notes_);
    panel_layout->addWidget(summary_box_);
    // The panel is taller than the space left at the window's smaller sizes: it scrolls inside its part of
    // the splitter instead of being cut, and the handle can make it as small as the operator wants.
    details_panel_ = new QScrollArea(this);
    details_panel_->setObjectName(QStringLiteral("resultsDetailsScroll"));
    details_panel_->setWidgetResizable(true);
    details_panel_->setFrameShape(QFrame::NoFrame);
    details_panel_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    details_panel_->setWidget(panel);
    details_panel_->setMinimumHeight(DETAILS_MIN_HEIGHT);
    // Neither side can be dragged away: the table keeps its header and a few rows.
    results_->setMinimumHeight(TABLE_MIN_HEIGHT);
    return details_panel_;
}

void ResultsView::split_for_table() {
    QSplitter* splitter = splitter_;
    const int total = splitter->height() - splitter->handleWidth();
    if (total <= 0) {
        return;
    }
    // The 5 : 2 share, within the smallest heights of the two sides.
    int table = total * 5 / 7;
    table = std::min(table, total - details_panel_->minimumHeight());
    table = std::max(table, results_->minimumHeight());
    const QSignalBlocker quiet(splitter);
    splitter->setSizes({table, std::max(0, total - table)});
}

void ResultsView::follow_controller() {
    Shell& shell = controller_.shell();
    const auto filter_changed = [this, &shell] {
        run_guarded(shell, "Results filter",
                    [this] { controller_.set_filter(filter_combo_->currentIndex()); });
    };
    connect(filter_combo_, &QComboBox::currentIndexChanged, this, filter_changed);
    connect(sort_combo_, &QComboBox::currentIndexChanged, this, [this, &shell] {
        run_guarded(shell, "Results filter", [this] { controller_.set_sort(sort_combo_->currentIndex()); });
    });
    connect(search_edit_, &QLineEdit::textChanged, this, [this, &shell](const QString& text) {
        run_guarded(shell, "Results filter", [this, &text] { controller_.set_search(text); });
    });
    // Current-row and selection changes both mean the details must describe another row (or none).
    QItemSelectionModel* selection = results_->selectionModel();
    const auto row_changed = [this, &shell] {
        run_guarded(shell, "Results selection",
                    [this] { controller_.set_current_row(results_->currentIndex().row()); });
    };
    connect(selection, &QItemSelectionModel::currentRowChanged, this, row_changed);
    connect(selection, &QItemSelectionModel::selectionChanged, this, row_changed);
    connect(results_, &QTableView::doubleClicked, this,
            [this, &shell] { run_guarded(shell, "Open Selected", [this] { controller_.open_selected(); }); });

    const struct {
        QPushButton* button;
        const char* where;
        void (ResultsController::*operation)();
    } actions[] = {
        {btn_open_selected_, "Open Selected", &ResultsController::open_selected},
        {btn_copy_path_, "Copy Path", &ResultsController::copy_selected_path},
        {btn_rescan_selected_, "Rescan Selected", &ResultsController::rescan_selected_issue},
        {btn_quarantine_selected_, "Quarantine Selected", &ResultsController::quarantine_selected},
        {btn_delete_selected_, "Delete Selected", &ResultsController::delete_selected_file},
        {btn_clear_results_, "Clear Results", &ResultsController::clear_results},
        {btn_copy_summary_, "Copy Summary", &ResultsController::copy_summary},
    };
    // The Security Center's check: this button presses its published action and follows its state, so
    // it is disabled while a check runs (and when no page publishes it).
    shell.show_action_on(btn_vt_selected_, QStringLiteral("virustotal_selected"));
    for (const auto& action : actions) {
        const auto operation = action.operation;
        const char* where = action.where;
        connect(action.button, &QPushButton::clicked, this, [this, &shell, operation, where] {
            run_guarded(shell, where, [this, operation] { (controller_.*operation)(); });
        });
    }

    connect(&controller_, &ResultsController::rows_changed, this, [this] { show_rows(); });
    connect(&controller_, &ResultsController::selection_changed, this, [this] { show_selection(); });
    connect(&controller_, &ResultsController::summary_changed, this,
            [this] { summary_box_->setPlainText(controller_.build_summary_text()); });
}

void ResultsView::show_rows() {
    issue_counter_->setText(QStringLiteral("%1 visible issues").arg(controller_.visible_count()));
    const int row = controller_.current_row();
    if (row >= 0) {
        results_->setCurrentIndex(controller_.table_model().index(row, 0));
        results_->selectRow(row);
    } else {
        results_->clearSelection();
        results_->setCurrentIndex(QModelIndex());
    }
}

void ResultsView::show_selection() {
    const std::optional<FileIssue> issue = controller_.get_selected_issue();
    for (QPushButton* button : {btn_open_selected_, btn_copy_path_, btn_rescan_selected_, btn_vt_selected_,
                                btn_quarantine_selected_, btn_delete_selected_}) {
        button->setEnabled(issue.has_value());
    }
    btn_clear_results_->setEnabled(true);
    btn_copy_summary_->setEnabled(true);

    if (!issue) {
        set_stat(detail_path_value_, QStringLiteral("No issue selected"));
        set_stat(detail_type_value_, QStringLiteral("-"));
        set_stat(detail_repair_value_, QStringLiteral("-"));
        set_stat(detail_exists_value_, QStringLiteral("-"));
        detail_notes_->setPlainText(QString::fromLatin1(NO_SELECTION_NOTES));
        return;
    }
    const QString path = path_to_qstring(issue->path);
    set_stat(detail_path_value_, path);
    set_stat(detail_type_value_, QString::fromStdString(to_text(issue->kind)));
    set_stat(detail_repair_value_, issue->repairable ? QStringLiteral("Yes") : QStringLiteral("No"));
    set_stat(detail_exists_value_, exists_now(issue->path) ? QStringLiteral("Yes") : QStringLiteral("No"));
    const QString recommendation =
        issue->repairable
            ? QStringLiteral("This issue can be auto-repaired by the current workflow.")
            : QStringLiteral(
                  "This issue is diagnostic-only right now; review it before deleting or quarantining.");
    const QStringList notes = {QStringLiteral("Details:"),
                               QString::fromStdString(issue->message),
                               QString(),
                               QStringLiteral("Recommendation:"),
                               recommendation,
                               QString(),
                               QStringLiteral("Parent folder:"),
                               path_to_qstring(issue->path.parent_path())};
    detail_notes_->setPlainText(notes.join(QLatin1Char('\n')));
}

}  // namespace tarvenix::maintenance
