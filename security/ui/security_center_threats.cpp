// The Security Center's Overview and Threats sub-tabs: the detections of the current results, the threat
// alert and the actions on the selected detection.
#include <algorithm>
#include <system_error>

#include <QBrush>
#include <QColor>
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

#include "app/shell/flow_layout.h"
#include "app/shell/paths.h"
#include "app/shell/selection_action.h"
#include "app/shell/widgets.h"
#include "engine/quarantine_store.h"
#include "platform/utf8_path.h"
#include "security/threat_classification.h"
#include "security/threat_views.h"
#include "security/ui/security_center_page.h"
#include "security/ui/threat_alert_dialog.h"

namespace tarvenix::security {

using namespace tarvenix::shell;

namespace {

namespace fs = std::filesystem;

constexpr const char* NO_DETECTION = "Select a detection first.";
const QStringList THREAT_COLUMNS = {QStringLiteral("Path"),       QStringLiteral("Threat Type"),
                                    QStringLiteral("Severity"),   QStringLiteral("Malicious"),
                                    QStringLiteral("Suspicious"), QStringLiteral("Details")};

QTableWidgetItem* cell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

bool exists_now(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

}  // namespace

QWidget* SecurityCenterPage::build_overview_tab() {
    auto* tab = new QWidget(this);
    w_.overview_tab = tab;
    tab->setObjectName(QStringLiteral("securityOverviewTab"));
    auto* column = new QVBoxLayout(tab);
    column->setSpacing(10);

    QFrame* summary =
        make_panel(QStringLiteral("Threat Summary"),
                   QStringLiteral("Professional overview of the latest antivirus results."), tab);
    auto* cards = new QHBoxLayout();
    cards->setSpacing(10);
    w_.dangerous_card = make_stat_card(QStringLiteral("Dangerous"), QStringLiteral("0"), summary);
    w_.suspicious_card = make_stat_card(QStringLiteral("Suspicious"), QStringLiteral("0"), summary);
    w_.quarantined_card = make_stat_card(QStringLiteral("Quarantined"), QStringLiteral("0"), summary);
    for (const Card& card : {w_.dangerous_card, w_.suspicious_card, w_.quarantined_card}) {
        cards->addWidget(card.frame);
    }
    static_cast<QVBoxLayout*>(summary->layout())->addLayout(cards);
    column->addWidget(summary);

    QFrame* overview = make_panel(
        QStringLiteral("Antivirus Overview"),
        QStringLiteral("Use this area for dedicated cloud reputation scanning and quick review."), tab);
    w_.antivirus_overview_box = new QTextEdit(overview);
    w_.antivirus_overview_box->setObjectName(QStringLiteral("detailBox"));
    w_.antivirus_overview_box->setReadOnly(true);
    w_.antivirus_overview_box->setPlainText(
        QStringLiteral("How it works:\n"
                       "1. Add or paste your VirusTotal API key in Scan Setup.\n"
                       "2. Open Antivirus Center and choose a file or folder.\n"
                       "3. Run the scan and review detections below.\n"
                       "4. Dangerous detections are highlighted in red and can be quarantined immediately.\n"
                       "\n"
                       "This tab is intentionally separate from system repair actions."));
    overview->layout()->addWidget(w_.antivirus_overview_box);
    column->addWidget(overview);
    column->addStretch();
    return tab;
}

QWidget* SecurityCenterPage::build_threats_tab() {
    auto* tab = new QWidget(this);
    w_.threats_tab = tab;
    tab->setObjectName(QStringLiteral("securityThreatsTab"));
    auto* column = new QVBoxLayout(tab);
    QFrame* panel =
        make_panel(QStringLiteral("Detected Threats"),
                   QStringLiteral("Latest antivirus detections for the current scan target."), tab);
    auto* panel_layout = static_cast<QVBoxLayout*>(panel->layout());

    // The four buttons wrap onto a second row in a narrow window rather than push the counter out of sight.
    auto* actions = new QHBoxLayout();
    actions->setSpacing(8);
    auto* flow = new FlowLayout(nullptr, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    w_.btn_open_threat = make_button(QStringLiteral("Open Selected Threat"), panel);
    w_.btn_quarantine_threat = make_button(QStringLiteral("Quarantine Selected Threat"), panel);
    w_.btn_delete_threat = make_button(QStringLiteral("Delete Selected Threat"), panel, "danger");
    w_.btn_open_vt_report = make_button(QStringLiteral("Open VirusTotal Report"), panel);
    for (QPushButton* button :
         {w_.btn_open_threat, w_.btn_quarantine_threat, w_.btn_delete_threat, w_.btn_open_vt_report}) {
        flow->addWidget(button);
    }
    actions->addLayout(flow, 1);
    w_.detections_counter = new QLabel(QStringLiteral("0 detected items"), panel);
    w_.detections_counter->setObjectName(QStringLiteral("muted"));
    actions->addWidget(w_.detections_counter, 0, Qt::AlignRight | Qt::AlignTop);
    panel_layout->addLayout(actions);

    auto* table = new QTableWidget(0, static_cast<int>(THREAT_COLUMNS.size()), panel);
    w_.antivirus_threats_table = table;
    table->setObjectName(QStringLiteral("antivirus_threats_table"));
    table->setHorizontalHeaderLabels(THREAT_COLUMNS);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setAlternatingRowColors(true);
    table->verticalHeader()->setDefaultSectionSize(28);
    QHeaderView* header = table->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column_index = 1; column_index <= 4; ++column_index) {
        header->setSectionResizeMode(column_index, QHeaderView::ResizeToContents);
    }
    header->setSectionResizeMode(5, QHeaderView::Stretch);
    panel_layout->addWidget(table, 1);
    column->addWidget(panel, 1);
    return tab;
}

void SecurityCenterPage::refresh_detections_table() {
    static const std::vector<FileIssue> NO_RESULTS;
    detection_rows_ = security::detection_rows(results_ != nullptr ? results_->issue_rows() : NO_RESULTS);
    if (!built_) {
        return;
    }
    QTableWidget* table = w_.antivirus_threats_table;
    table->setRowCount(static_cast<int>(detection_rows_.size()));
    for (std::size_t i = 0; i < detection_rows_.size(); ++i) {
        const FileIssue& issue = detection_rows_[i];
        const DetectionCounts counts = issue_detection_counts(issue);
        const QString severity = QString::fromStdString(issue_severity(issue));
        const QString values[] = {path_to_qstring(issue.path),
                                  QString::fromStdString(issue_threat_label(issue)),
                                  severity,
                                  QString::number(counts.malicious),
                                  QString::number(counts.suspicious),
                                  QString::fromStdString(issue.message)};
        const bool dangerous = severity == QLatin1String(SEVERITY_DANGEROUS);
        for (int column = 0; column < static_cast<int>(std::size(values)); ++column) {
            QTableWidgetItem* item = cell(values[column]);
            if (dangerous) {
                item->setForeground(QBrush(QColor(QStringLiteral("#ffffff"))));
                item->setBackground(QBrush(QColor(QStringLiteral("#b83b3b"))));
            }
            table->setItem(static_cast<int>(i), column, item);
        }
    }
    w_.detections_counter->setText(QStringLiteral("%1 detected items").arg(detection_rows_.size()));
    const DetectionTally tally = tally_detections(detection_rows_);
    set_stat(w_.dangerous_card, QString::number(tally.dangerous));
    set_stat(w_.suspicious_card, QString::number(tally.suspicious));
    set_stat(w_.quarantined_card, QString::number(quarantine_count_));
}

std::optional<FileIssue> SecurityCenterPage::get_selected_detection() const {
    if (!built_) {
        return std::nullopt;
    }
    const int row = w_.antivirus_threats_table->currentRow();
    if (row < 0 || static_cast<std::size_t>(row) >= detection_rows_.size()) {
        return std::nullopt;
    }
    return detection_rows_[static_cast<std::size_t>(row)];
}

void SecurityCenterPage::show_antivirus_alert() {
    if (detection_rows_.empty()) {
        return;
    }
    const AntivirusStats stats = results_ != nullptr ? results_->pending_antivirus_stats() : AntivirusStats{};
    ThreatAlertDialog dialog(window());
    dialog.set_content(
        threat_alert_content(detection_rows_, {stats.quarantined, stats.dangerous, stats.suspicious}));
    connect(&dialog, &ThreatAlertDialog::open_threats_center, this,
            [this] { shell_.show_page(QStringLiteral("security/threats")); });
    run_dialog_(dialog);
}

std::optional<FileIssue> SecurityCenterPage::require_selected_detection() {
    std::optional<FileIssue> detection = get_selected_detection();
    if (!detection) {
        shell_.prompts().information(QString::fromLatin1(NO_DETECTION));
    }
    return detection;
}

bool SecurityCenterPage::detection_file_on_disk(const FileIssue& detection) {
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(detection.path, error))) {
        shell_.prompts().warning(QStringLiteral("The detected file no longer exists on disk."));
        return false;
    }
    return true;
}

void SecurityCenterPage::open_selected_detection() {
    const std::optional<FileIssue> detection = require_selected_detection();
    if (!detection) {
        return;
    }
    const fs::path folder =
        exists_now(detection->path) ? detection->path.parent_path() : shell_.workspace().quarantine_dir();
    if (folder.empty() || !exists_now(folder)) {
        shell_.prompts().warning(QStringLiteral("The selected path no longer exists."));
        return;
    }
    open_path(folder);
}

void SecurityCenterPage::open_selected_detection_report() {
    const std::optional<FileIssue> detection = require_selected_detection();
    if (!detection) {
        return;
    }
    const std::string digest = report_digest(detection->message);
    if (digest.empty()) {
        shell_.prompts().information(
            QStringLiteral("No VirusTotal report link is available for this detection."));
        return;
    }
    QDesktopServices::openUrl(QUrl(QString::fromStdString(client_.report_url(digest))));
}

void SecurityCenterPage::quarantine_selected_detection() {
    std::vector<FileIssue> selected;
    if (std::optional<FileIssue> detection = get_selected_detection()) {
        selected.push_back(std::move(*detection));
    }
    SelectionAction<FileIssue> move;
    move.task_name = QStringLiteral("Quarantine Selected Threat");
    move.nothing_selected = QString::fromLatin1(NO_DETECTION);
    move.confirm = [this](const std::vector<FileIssue>& chosen) {
        if (!detection_file_on_disk(chosen.front())) {
            return false;
        }
        // The quarantine lives under the backup folder; without one it would land under the current folder.
        if (shell_.workspace().quarantine_dir().empty()) {
            shell_.prompts().information(
                QStringLiteral("Enter the backup folder that holds the quarantine."));
            return false;
        }
        return shell_.prompts().ask_yes_no(QStringLiteral("Move the detected file to quarantine?\n\n") +
                                           path_to_qstring(chosen.front().path));
    };
    move.act = [folder = shell_.workspace().quarantine_dir()](const FileIssue& detection, TaskContext& task) {
        const QuarantineEntry entry = quarantine_file(detection.path, folder);
        task.log("[+] Threat moved to quarantine: " + platform::path_to_utf8(entry.quarantined_path));
    };
    move.report = [this](const SelectionOutcome<FileIssue>& outcome) {
        end_status(outcome, QStringLiteral("Threat quarantined"),
                   QStringLiteral("%1 was moved to the quarantine"), QStringLiteral("Quarantine failed"));
        forget_acted_on(outcome);
        if (!outcome.done.empty()) {
            emit shell_.shell_signals().quarantine_changed();
        }
    };
    run_selection_action(shell_, std::move(selected), std::move(move));
}

void SecurityCenterPage::delete_selected_detection() {
    std::vector<FileIssue> selected;
    if (std::optional<FileIssue> detection = get_selected_detection()) {
        selected.push_back(std::move(*detection));
    }
    SelectionAction<FileIssue> remove;
    remove.task_name = QStringLiteral("Delete Selected Threat");
    remove.nothing_selected = QString::fromLatin1(NO_DETECTION);
    remove.confirm = [this](const std::vector<FileIssue>& chosen) {
        return detection_file_on_disk(chosen.front()) &&
               shell_.prompts().ask_yes_no(QStringLiteral("Permanently delete the detected file?\n\n") +
                                           path_to_qstring(chosen.front().path));
    };
    remove.act = [](const FileIssue& detection, TaskContext& task) {
        delete_file_permanently(detection.path);
        task.log("[+] Threat permanently deleted: " + platform::path_to_utf8(detection.path));
    };
    remove.report = [this](const SelectionOutcome<FileIssue>& outcome) {
        end_status(outcome, QStringLiteral("Threat deleted"), QStringLiteral("%1 was deleted permanently"),
                   QStringLiteral("Deletion failed"));
        forget_acted_on(outcome);
    };
    run_selection_action(shell_, std::move(selected), std::move(remove));
}

void SecurityCenterPage::end_status(const SelectionOutcome<FileIssue>& outcome, const QString& done,
                                    const QString& done_detail, const QString& failed) {
    const QString name =
        outcome.done.empty() ? QString() : path_to_qstring(outcome.done.front().path.filename());
    if (outcome.failure) {
        shell_.set_status(failed, QStringLiteral("The detected file stayed where it was"));
    } else if (outcome.done.empty()) {
        shell_.set_status(QStringLiteral("Threat action stopped"), QStringLiteral("Nothing was changed"));
    } else {
        shell_.set_status(done, done_detail.arg(name));
    }
}

void SecurityCenterPage::forget_acted_on(const SelectionOutcome<FileIssue>& outcome) {
    // A failed move or deletion leaves the file where it was, so its results stay as they are.
    if (outcome.failure) {
        shell_.prompts().critical(QString::fromStdString(*outcome.failure));
        return;
    }
    if (results_ != nullptr) {
        for (const FileIssue& detection : outcome.done) {
            results_->remove_issues_for_path(detection.path);
        }
    }
    refresh_detections_table();
}

}  // namespace tarvenix::security
