// The Results tab: layout, wiring, receiving results, filtering and the selection's details.
#include "maintenance/ui/results_page.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/shell/flow_layout.h"
#include "app/shell/guard.h"
#include "app/shell/paths.h"
#include "app/shell/published_action.h"
#include "maintenance/ui/results_summary.h"
#include "maintenance/ui/results_table_model.h"
#include "security/threat_classification.h"

namespace tarvenix::maintenance {

using namespace tarvenix::shell;
using namespace tarvenix::security;

namespace {

const char* const NO_SELECTION_NOTES =
    "Select a row to inspect the issue, verify whether the file still exists, and decide on the next action.";

bool exists_now(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

}  // namespace

ResultsPage::ResultsPage(Shell& shell, QWidget* parent) : QWidget(parent), shell_(shell) {
    setObjectName(QStringLiteral("resultsPage"));
    model_ = new ResultsTableModel(list_, this);
    publish_actions();
    ShellSignals& news = shell_.shell_signals();
    connect(&news, &ShellSignals::scan_results_arrived, this, [this](const ScanResults& results) {
        guarded("Task results", [&] { handle_results(results.issues, results.scanned, results.repaired); });
    });
    connect(&news, &ShellSignals::quarantine_listed, this, [this](qsizetype count) {
        quarantine_count_ = static_cast<std::size_t>(count);
        guarded("Live Insights", [this] { update_threat_panel(); });
    });
    connect(&news, &ShellSignals::task_finished, this,
            [this] { guarded("Live Insights", [this] { update_threat_panel(); }); });
    connect(&news, &ShellSignals::security_refresh_requested, this,
            [this] { guarded("Live Insights", [this] { update_threat_panel(); }); });
    connect(&news, &ShellSignals::live_counts_changed, this,
            [this](qlonglong scanned, qlonglong /*detected*/, qlonglong quarantined) {
                live_scanned_ = scanned;
                live_blocked_ = quarantined;
                guarded("Live Insights", [this] { update_threat_panel(); });
            });
}

ResultsPage::~ResultsPage() = default;

QWidget* ResultsPage::widget() {
    if (!built_) {
        built_ = true;
        build();
        apply_common_sizes(this, {w_.filter_combo, w_.sort_combo, w_.search_edit});
        connect_signals();
        // The view takes over the visible list and selects its first row, as a filter change does.
        apply_filters();
    }
    return this;
}

void ResultsPage::build() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(build_action_bar());
    layout->addWidget(build_filter_bar());

    auto* splitter = new QSplitter(Qt::Vertical, this);
    w_.splitter = splitter;
    splitter->setObjectName(QStringLiteral("resultsSplitter"));
    // The sheet sizes the handle too; this keeps it grabbable without a sheet.
    splitter->setHandleWidth(8);
    splitter->setChildrenCollapsible(false);
    w_.results = new QTableView(splitter);
    w_.results->setObjectName(QStringLiteral("results"));
    w_.results->setModel(model_);
    w_.results->setSelectionBehavior(QAbstractItemView::SelectRows);
    w_.results->setSelectionMode(QAbstractItemView::SingleSelection);
    w_.results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    w_.results->setAlternatingRowColors(true);
    w_.results->setWordWrap(false);
    // The window's theme gives tables their look through the QTableWidget selector; this view is a
    // QTableView over a model, so it carries the same table rules itself (without them alternate rows
    // come out in the platform's light colour, under light text).
    w_.results->setStyleSheet(QStringLiteral(
        "QTableView { background: #09141f; border: 1px solid #264056; border-radius: 9px; padding: 6px; "
        "gridline-color: #1f3446; alternate-background-color: #0d1b28; selection-background-color: #1e5a79; "
        "selection-color: #ffffff; }"));
    // Fixed row heights let the view place any row without measuring the rows above it.
    w_.results->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    w_.results->verticalHeader()->setDefaultSectionSize(28);
    QHeaderView* header = w_.results->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(3, QHeaderView::Stretch);
    splitter->addWidget(w_.results);
    splitter->addWidget(build_details_panel());
    splitter->setStretchFactor(0, 5);
    splitter->setStretchFactor(1, 2);
    // Until the operator drags the handle, every resize gives the table its share first (see
    // split_for_table); after that the splitter keeps the operator's choice.
    splitter->installEventFilter(this);
    connect(splitter, &QSplitter::splitterMoved, this, [this] { operator_split_ = true; });
    layout->addWidget(splitter, 1);
}

bool ResultsPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == w_.splitter && event->type() == QEvent::Resize && !operator_split_) {
        split_for_table();
    }
    return QWidget::eventFilter(watched, event);
}

void ResultsPage::split_for_table() {
    QSplitter* splitter = w_.splitter;
    const int total = splitter->height() - splitter->handleWidth();
    if (total <= 0) {
        return;
    }
    // The table's height around its rows: header, border and padding. Measured once the view has been
    // laid out, estimated before.
    int chrome = w_.results->horizontalHeader()->sizeHint().height() + 2 * 7;
    if (w_.results->viewport()->height() > 0 && w_.results->height() > w_.results->viewport()->height()) {
        chrome = w_.results->height() - w_.results->viewport()->height() +
                 w_.results->horizontalHeader()->height();
    }
    const int rows_height = chrome + RESULTS_ROWS_SHOWN * w_.results->verticalHeader()->defaultSectionSize();
    // The 5 : 2 share, but never fewer rows than RESULTS_ROWS_SHOWN while the details panel can give way.
    const int details_floor = details_panel_->minimumHeight();
    int table = std::max(total * 5 / 7, rows_height);
    table = std::min(table, total - details_floor);
    table = std::max(table, w_.results->minimumSizeHint().height());
    const QSignalBlocker quiet(splitter);
    splitter->setSizes({table, std::max(0, total - table)});
}

QWidget* ResultsPage::build_action_bar() {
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
    ResultsWidgets& s = w_;
    s.btn_open_selected = make_button(QStringLiteral("Open Selected"), bar);
    s.btn_copy_path = make_button(QStringLiteral("Copy Path"), bar);
    s.btn_rescan_selected = make_button(QStringLiteral("Rescan Selected"), bar);
    s.btn_vt_selected = make_button(QStringLiteral("VirusTotal Selected"), bar);
    s.btn_quarantine_selected = make_button(QStringLiteral("Quarantine Selected"), bar);
    s.btn_delete_selected = make_button(QStringLiteral("Delete Selected"), bar, "danger");
    s.btn_clear_results = make_button(QStringLiteral("Clear Results"), bar);
    s.btn_copy_summary = make_button(QStringLiteral("Copy Summary"), bar);
    for (QPushButton* button :
         {s.btn_open_selected, s.btn_copy_path, s.btn_rescan_selected, s.btn_vt_selected,
          s.btn_quarantine_selected, s.btn_delete_selected, s.btn_clear_results, s.btn_copy_summary}) {
        layout->addWidget(button);
    }
    return bar;
}

QWidget* ResultsPage::build_filter_bar() {
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("panel"));
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(10);

    w_.filter_combo = new QComboBox(bar);
    w_.filter_combo->setObjectName(QStringLiteral("filter_combo"));
    // In the order of ResultFilter.
    w_.filter_combo->addItems(
        {QStringLiteral("Filter: all"), QStringLiteral("Filter: repairable only"),
         QStringLiteral("Filter: antivirus detections"), QStringLiteral("Filter: zip corruption"),
         QStringLiteral("Filter: read errors"), QStringLiteral("Filter: image corruption"),
         QStringLiteral("Filter: text encoding")});
    w_.filter_combo->setMinimumWidth(170);
    w_.sort_combo = new QComboBox(bar);
    w_.sort_combo->setObjectName(QStringLiteral("sort_combo"));
    // In the order of ResultSort.
    w_.sort_combo->addItems({QStringLiteral("Sort: path"), QStringLiteral("Sort: issue type"),
                             QStringLiteral("Sort: repairability")});
    w_.sort_combo->setMinimumWidth(150);
    w_.search_edit = new QLineEdit(bar);
    w_.search_edit->setObjectName(QStringLiteral("search_edit"));
    w_.search_edit->setPlaceholderText(QStringLiteral("Search path, issue type, or details..."));
    w_.issue_counter = new QLabel(QStringLiteral("0 visible issues"), bar);
    w_.issue_counter->setObjectName(QStringLiteral("muted"));
    layout->addWidget(w_.filter_combo);
    layout->addWidget(w_.sort_combo);
    layout->addWidget(w_.search_edit, 1);
    layout->addWidget(w_.issue_counter);
    return bar;
}

QWidget* ResultsPage::build_details_panel() {
    QFrame* panel = make_panel(QStringLiteral("Issue Details"),
                               QStringLiteral("Details for the currently selected row."), this);
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    w_.detail_path_value =
        make_detail_card(QStringLiteral("Path"), QStringLiteral("No issue selected"), true, panel);
    w_.detail_type_value = make_detail_card(QStringLiteral("Issue"), QStringLiteral("-"), false, panel);
    w_.detail_repair_value =
        make_detail_card(QStringLiteral("Repairable"), QStringLiteral("-"), false, panel);
    w_.detail_exists_value = make_detail_card(QStringLiteral("Exists"), QStringLiteral("-"), false, panel);
    grid->addWidget(w_.detail_path_value.frame, 0, 0, 1, 2);
    grid->addWidget(w_.detail_type_value.frame, 0, 2);
    grid->addWidget(w_.detail_repair_value.frame, 0, 3);
    grid->addWidget(w_.detail_exists_value.frame, 0, 4);
    auto* panel_layout = static_cast<QVBoxLayout*>(panel->layout());
    panel_layout->addLayout(grid);

    w_.detail_notes = new QTextEdit(panel);
    w_.detail_notes->setObjectName(QStringLiteral("detailBox"));
    w_.detail_notes->setReadOnly(true);
    w_.detail_notes->setMaximumHeight(90);
    w_.summary_box = new QTextEdit(panel);
    w_.summary_box->setObjectName(QStringLiteral("detailBox"));
    w_.summary_box->setReadOnly(true);
    w_.summary_box->setMaximumHeight(84);
    panel_layout->addWidget(w_.detail_notes);
    panel_layout->addWidget(w_.summary_box);
    // The panel is taller than the space left at the window's smaller sizes: it scrolls inside its part of
    // the splitter instead of being cut, and the handle can make it as small as the operator wants.
    details_panel_ = new QScrollArea(this);
    details_panel_->setObjectName(QStringLiteral("resultsDetailsScroll"));
    details_panel_->setWidgetResizable(true);
    details_panel_->setFrameShape(QFrame::NoFrame);
    details_panel_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    details_panel_->setWidget(panel);
    details_panel_->setMinimumHeight(DETAILS_MIN_HEIGHT);
    return details_panel_;
}

void ResultsPage::guarded(const char* where, const std::function<void()>& body) {
    run_guarded(where, body, [this](const QString& message) { shell_.log(message); });
}

void ResultsPage::connect_signals() {
    connect(w_.search_edit, &QLineEdit::textChanged, this,
            [this] { guarded("Results filter", [this] { apply_filters(); }); });
    for (QComboBox* combo : {w_.filter_combo, w_.sort_combo}) {
        connect(combo, &QComboBox::currentIndexChanged, this,
                [this] { guarded("Results filter", [this] { apply_filters(); }); });
    }
    // Current-row and selection changes both mean the details must describe another row (or none).
    QItemSelectionModel* selection = w_.results->selectionModel();
    connect(selection, &QItemSelectionModel::currentRowChanged, this,
            [this] { guarded("Results selection", [this] { update_selection_state(); }); });
    connect(selection, &QItemSelectionModel::selectionChanged, this,
            [this] { guarded("Results selection", [this] { update_selection_state(); }); });
    connect(w_.results, &QTableView::doubleClicked, this,
            [this] { guarded("Open Selected", [this] { open_selected(); }); });

    const ResultsWidgets& s = w_;
    const struct {
        QPushButton* button;
        const char* where;
        void (ResultsPage::*operation)();
    } actions[] = {
        {s.btn_open_selected, "Open Selected", &ResultsPage::open_selected},
        {s.btn_copy_path, "Copy Path", &ResultsPage::copy_selected_path},
        {s.btn_rescan_selected, "Rescan Selected", &ResultsPage::rescan_selected_issue},
        {s.btn_quarantine_selected, "Quarantine Selected", &ResultsPage::quarantine_selected},
        {s.btn_delete_selected, "Delete Selected", &ResultsPage::delete_selected_file},
        {s.btn_clear_results, "Clear Results", &ResultsPage::clear_results},
        {s.btn_copy_summary, "Copy Summary", &ResultsPage::copy_summary},
    };
    for (const auto& action : actions) {
        const auto operation = action.operation;
        const char* where = action.where;
        connect(action.button, &QPushButton::clicked, this,
                [this, operation, where] { guarded(where, [this, operation] { (this->*operation)(); }); });
    }
    // The VirusTotal check of the selected item belongs to the antivirus scan.
    // Until it is built, the button is there and does nothing.
    connect(s.btn_vt_selected, &QPushButton::clicked, this, [this] {
        guarded("VirusTotal Selected", [this] {
            if (QAction* check = shell_.page_action(QStringLiteral("virustotal_selected"))) {
                check->trigger();
            }
        });
    });
}

void ResultsPage::publish_actions() {
    const struct {
        const char* name;
        const char* text;
        void (ResultsPage::*operation)();
    } commands[] = {
        {"export_csv", "Export CSV", &ResultsPage::export_csv},
        {"open_report", "Open Report", &ResultsPage::open_report},
        {"open_backup", "Open Backup", &ResultsPage::open_backup},
        {"copy_summary", "Copy Operational Summary", &ResultsPage::copy_summary},
        {"rescan_selected_issue", "Rescan Selected", &ResultsPage::rescan_selected_issue},
        {"clear_results", "Clear Results", &ResultsPage::clear_results},
    };
    for (const auto& command : commands) {
        const auto operation = command.operation;
        published_actions_.append(make_page_command(
            *this, this, command.name, command.text, [this, operation] { (this->*operation)(); },
            [this](const QString& message) { shell_.log(message); }));
    }
}

void ResultsPage::handle_results(const std::vector<FileIssue>& issues, long long /*scanned*/,
                                 long long repaired) {
    shell_.fill_progress();

    list_.assign(issues);

    AntivirusStats stats;
    bool detections = false;
    for (const FileIssue& issue : issues) {
        if (issue.kind != "antivirus-detection") {
            continue;
        }
        detections = true;
        const std::string severity = issue_severity(issue);
        stats.dangerous += severity == SEVERITY_DANGEROUS ? 1 : 0;
        stats.suspicious += severity == SEVERITY_WARNING ? 1 : 0;
    }
    stats.quarantined = repaired;
    pending_antivirus_stats_ = stats;

    last_repaired_count_ = repaired;
    total_repaired_files_ += repaired;

    apply_filters();
    refresh_detections();
    emit shell_.shell_signals().quarantine_changed();
    update_threat_panel();
    emit shell_.shell_signals().repaired_total_changed(total_repaired_files_);
    if (stats.dangerous > 0) {
        emit shell_.shell_signals().threat_alert_requested();
    }

    // Detections are shown in the Security Center's threat view; without that page, here.
    if (!detections || !shell_.show_page(QStringLiteral("security/threats"))) {
        shell_.show_page(QStringLiteral("results"));
    }
}

void ResultsPage::apply_filters() {
    // Without the widgets: the first filter and sort, no search text.
    const auto filter = static_cast<ResultFilter>(built_ ? std::max(0, w_.filter_combo->currentIndex()) : 0);
    const auto sort = static_cast<ResultSort>(built_ ? std::max(0, w_.sort_combo->currentIndex()) : 0);
    std::vector<std::size_t> visible =
        list_.select(filter, built_ ? lower_utf8(w_.search_edit->text().trimmed().toStdString()) : "");
    list_.sort(visible, sort);
    model_->set_visible(std::move(visible));
    if (!built_) {
        update_threat_panel();
        return;
    }

    w_.issue_counter->setText(QStringLiteral("%1 visible issues").arg(model_->rowCount()));
    if (model_->rowCount() > 0) {
        w_.results->setCurrentIndex(model_->index(0, 0));
        w_.results->selectRow(0);
    } else {
        w_.results->clearSelection();
        w_.results->setCurrentIndex(QModelIndex());
    }
    update_selection_state();
    update_threat_panel();
}

std::vector<std::size_t> ResultsPage::sort_issues(std::vector<std::size_t> rows) const {
    list_.sort(rows, static_cast<ResultSort>(built_ ? std::max(0, w_.sort_combo->currentIndex()) : 0));
    return rows;
}

std::optional<FileIssue> ResultsPage::get_selected_issue() const {
    // Without the view, the row a filter change would select: the first.
    const int row = built_ ? w_.results->currentIndex().row() : 0;
    const std::vector<std::size_t>& visible = model_->visible();
    if (row < 0 || static_cast<std::size_t>(row) >= visible.size()) {
        return std::nullopt;
    }
    return list_.issue(visible[static_cast<std::size_t>(row)]);
}

std::vector<FileIssue> ResultsPage::selected_issues() const {
    std::vector<FileIssue> selected;
    if (std::optional<FileIssue> issue = get_selected_issue()) {
        selected.push_back(std::move(*issue));
    }
    return selected;
}

std::vector<FileIssue> ResultsPage::filtered_rows() const {
    std::vector<FileIssue> rows;
    rows.reserve(model_->visible().size());
    for (const std::size_t index : model_->visible()) {
        rows.push_back(list_.issue(index));
    }
    return rows;
}

std::size_t ResultsPage::visible_count() const {
    return model_->visible().size();
}

void ResultsPage::update_selection_state() {
    if (!built_) {
        return;
    }
    const std::optional<FileIssue> issue = get_selected_issue();
    const ResultsWidgets& s = w_;
    for (QPushButton* button : {s.btn_open_selected, s.btn_copy_path, s.btn_rescan_selected,
                                s.btn_vt_selected, s.btn_quarantine_selected, s.btn_delete_selected}) {
        button->setEnabled(issue.has_value());
    }
    s.btn_clear_results->setEnabled(true);
    s.btn_copy_summary->setEnabled(true);

    if (!issue) {
        set_stat(w_.detail_path_value, QStringLiteral("No issue selected"));
        set_stat(w_.detail_type_value, QStringLiteral("-"));
        set_stat(w_.detail_repair_value, QStringLiteral("-"));
        set_stat(w_.detail_exists_value, QStringLiteral("-"));
        w_.detail_notes->setPlainText(QString::fromLatin1(NO_SELECTION_NOTES));
        return;
    }
    const QString path = path_to_qstring(issue->path);
    set_stat(w_.detail_path_value, path);
    set_stat(w_.detail_type_value, QString::fromStdString(issue->kind));
    set_stat(w_.detail_repair_value, issue->repairable ? QStringLiteral("Yes") : QStringLiteral("No"));
    set_stat(w_.detail_exists_value, exists_now(issue->path) ? QStringLiteral("Yes") : QStringLiteral("No"));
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
    w_.detail_notes->setPlainText(notes.join(QLatin1Char('\n')));
}

std::size_t ResultsPage::quarantine_items() const {
    return quarantine_count_;
}

void ResultsPage::update_threat_panel() {
    InsightFacts facts;
    facts.mode =
        shell_.system().is_admin() ? QStringLiteral("Administrator mode") : QStringLiteral("Standard mode");
    facts.visible = visible_count();
    facts.last_repaired = last_repaired_count_;
    facts.quarantine_items = quarantine_items();
    facts.live_scanned = live_scanned_;
    facts.live_blocked = live_blocked_;
    shell_.set_insights_text(live_insights_text(list_, facts));
    if (built_) {
        w_.summary_box->setPlainText(build_summary_text());
    }
}

QString ResultsPage::build_summary_text() const {
    const Workspace& workspace = shell_.workspace();
    SummaryFacts facts;
    facts.scan_root = workspace.last_scan_root() ? path_to_qstring(*workspace.last_scan_root())
                                                 : expand_tilde(workspace.target_folder());
    facts.report_file = workspace.last_report_path() ? path_to_qstring(*workspace.last_report_path())
                                                     : expand_tilde(workspace.report_file());
    facts.last_repaired = last_repaired_count_;
    facts.quarantine_items = quarantine_items();
    return results_summary_text(list_, facts);
}

void ResultsPage::refresh_detections() {
    emit shell_.shell_signals().results_changed();
}

void ResultsPage::remove_issues_for_path(const std::filesystem::path& path) {
    list_.remove_path(path);
    apply_filters();
    update_threat_panel();
    refresh_detections();
}

void ResultsPage::append_issue(const FileIssue& issue) {
    list_.append(issue);
    apply_filters();
    refresh_detections();
}

}  // namespace tarvenix::maintenance
