/*
 * Builds the modal window that lists firewall blocks in a table, with a counter, a row of buttons
 * and a text summary. The constructor lays the widgets out once and leaves them empty;
 * show_records then replaces the table, counter and summary together from one listing. Buttons,
 * double clicks and table keys only emit signals, so nothing here changes a rule: the owner acts
 * on them and passes a fresh listing back in. A table row has the same index as its record in that
 * listing, which lets the owner find the selected host by row number.
 */
#include "network/ui/blocked_hosts_dialog.h"

#include <algorithm>

#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/shell/keyboard_access.h"
#include "app/shell/theme.h"
#include "app/shell/widgets.h"

namespace tarvenix::network {

namespace {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// Qt::PlainText is set because a QLabel otherwise guesses the format and would render markup found
// in the text. The name becomes the object name, which the style sheet's "#" selectors match, so
// it must be spelled exactly as it is there.
QLabel* plain_label(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// The flags leave out Qt::ItemIsEditable, so the cell stays read-only whatever edit triggers the
// table has. The item has no owner until setItem hands it to the table.
QTableWidgetItem* cell(const std::string& text) {
    auto* item = new QTableWidgetItem(qt(text));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

}  // namespace

// The upper-case names in braces are not style sheet values, so the text has to pass through
// with_palette before it reaches setStyleSheet. Within these rules an object name outranks
// ":hover", so the primary and danger buttons keep their own background under the pointer.
QString blocked_hosts_style_sheet() {
    return shell::with_palette(QStringLiteral(
        "QDialog { background: {DIALOG}; color: {TEXT}; }"
        "QFrame#managerHero { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 {HERO_TOP}, "
        "stop:1 {INFO_HERO_BOTTOM}); border: 1px solid {INFO_HERO_BORDER}; border-radius: 18px; }"
        "QLabel#managerTitle { font-size: 24px; font-weight: 700; color: {WHITE}; background: transparent; "
        "border: none; }"
        "QLabel#managerSubtitle { font-size: 12px; color: {INFO_SUBTITLE}; background: transparent; border: "
        "none; }"
        "QTableWidget, QTextEdit { background: {DIALOG_BOX}; border: 1px solid {DIALOG_BORDER}; "
        "border-radius: 12px; "
        "color: {TEXT}; }"
        "QPushButton { background: {BUTTON}; border: 1px solid {BUTTON_BORDER}; border-radius: 10px; color: "
        "{TEXT}; "
        "padding: 8px 16px; }"
        "QPushButton:hover { background: {BUTTON_HOVER}; }"
        "QPushButton#primary { background: {ACCENT}; color: {DIALOG_PRIMARY_TEXT}; border: 1px solid "
        "{PRIMARY_BORDER}; }"
        "QPushButton#danger { background: {MANAGER_DANGER}; border: 1px solid {MANAGER_DANGER_BORDER}; }"));
}

// An empty listing returns early with an explanation of how blocks come about; any other listing
// gives one line per host, in the order of the records, followed by the hint on unblocking.
QString blocked_hosts_summary_text(const std::vector<BlockedHostRecord>& records) {
    QStringList lines;
    if (records.empty()) {
        lines << QStringLiteral("No Tarvenix firewall block rules are currently active on this endpoint.")
              << QString()
              << QStringLiteral(
                     "Blocked hosts appear here only after one of these actions creates a Windows Firewall "
                     "rule:")
              << QStringLiteral("- Block Selected Remote Host") << QStringLiteral("- Block Top Remote Host")
              << QStringLiteral("- Emergency Lockdown")
              << QStringLiteral("- Auto-block after repeated critical detections") << QString()
              << QStringLiteral(
                     "If you only received a Warning in Live Network, Tarvenix does not block automatically "
                     "unless auto-block is enabled and the configured threshold is reached.");
        return lines.join(QLatin1Char('\n'));
    }
    lines << QStringLiteral("Tarvenix firewall blocks currently active:") << QString();
    // At most the first twelve records are written out: 15 records give 12 lines, 3 give 3. The
    // table and the counter still cover all 15. The explicit template type is needed because the
    // literal 12 is an int.
    const std::size_t listed = std::min<std::size_t>(records.size(), 12);
    for (std::size_t i = 0; i < listed; ++i) {
        // Both values go into one arg call, which replaces the two markers in a single pass, so a
        // "%2" inside a host text is not taken for a marker.
        lines << QStringLiteral("- %1 (%2)").arg(qt(records[i].host), qt(records[i].directions));
    }
    lines << QString()
          << QStringLiteral("Use Unblock Selected Host to remove the selected Tarvenix rule set.");
    return lines.join(QLatin1Char('\n'));
}

BlockedHostsDialog::BlockedHostsDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("blockedHostsManager"));
    setWindowTitle(QStringLiteral("Tarvenix - Blocked Hosts Manager"));
    setWindowIcon(shell::create_app_icon());
    setModal(true);
    resize(980, 640);
    setStyleSheet(blocked_hosts_style_sheet() + shell::control_style_rules());

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(18, 18, 18, 18);
    outer->setSpacing(12);

    auto* hero = new QFrame(this);
    hero->setObjectName(QStringLiteral("managerHero"));
    auto* hero_layout = new QVBoxLayout(hero);
    hero_layout->setContentsMargins(18, 16, 18, 16);
    hero_layout->addWidget(plain_label(QStringLiteral("Blocked Hosts Manager"), "managerTitle", hero));
    QLabel* subtitle =
        plain_label(QStringLiteral("Review every remote host currently blocked by Tarvenix "
                                   "firewall rules and remove blocks when incident response is "
                                   "complete."),
                    "managerSubtitle", hero);
    subtitle->setWordWrap(true);
    hero_layout->addWidget(subtitle);
    outer->addWidget(hero);

    auto* buttons = new QHBoxLayout();
    refresh_ = shell::make_button(QStringLiteral("Refresh"), this, "primary");
    unblock_ = shell::make_button(QStringLiteral("Unblock Selected Host"), this, "danger");
    firewall_ = shell::make_button(QStringLiteral("Open Firewall Rules"), this);
    unblock_all_ = shell::make_button(QStringLiteral("Unblock All Hosts"), this, "danger");
    for (QPushButton* button : {refresh_, unblock_, firewall_, unblock_all_}) {
        buttons->addWidget(button);
    }
    // The stretch takes the spare width, which keeps the buttons together on the left and moves
    // the counter to the right edge.
    buttons->addStretch(1);
    counter_ = plain_label(QStringLiteral("0 blocked host(s)"), "muted", this);
    buttons->addWidget(counter_);
    outer->addLayout(buttons);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    // Neither side can be dragged down to nothing.
    splitter->setChildrenCollapsible(false);
    table_ = new QTableWidget(0, 6, splitter);
    table_->setObjectName(QStringLiteral("blocked_hosts_table"));
    shell::name_widget(
        table_, QStringLiteral("Blocked Hosts"),
        QStringLiteral("Enter or Delete unblocks the selected host, as the Unblock button does."));
    table_->setHorizontalHeaderLabels({QStringLiteral("Host"), QStringLiteral("Directions"),
                                       QStringLiteral("Action"), QStringLiteral("Enabled"),
                                       QStringLiteral("Profile"), QStringLiteral("Rules")});
    // The first five columns are as wide as their contents; the last one, Rules, takes the
    // remaining width, so the table fills its frame.
    for (int column = 0; column < 5; ++column) {
        table_->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    table_->horizontalHeader()->setSectionResizeMode(5, QHeaderView::Stretch);
    // A click on any cell selects the whole row, since a request concerns a host and not a single
    // field.
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setAlternatingRowColors(true);
    summary_ = new QTextEdit(splitter);
    summary_->setObjectName(QStringLiteral("detailBox"));
    shell::name_widget(summary_, QStringLiteral("Blocked host details"));
    summary_->setReadOnly(true);
    summary_->setAcceptRichText(false);
    // Both widgets already have the splitter as parent; adding them in this order fixes the table
    // as index 0 and the summary as index 1, which the stretch factors below rely on.
    splitter->addWidget(table_);
    splitter->addWidget(summary_);
    splitter->setStretchFactor(0, 4);
    splitter->setStretchFactor(1, 2);
    outer->addWidget(splitter, 1);

    auto* close_box = new QDialogButtonBox(QDialogButtonBox::Close, this);
    close_ = close_box->button(QDialogButtonBox::Close);
    // The standard Close button has the reject role, so pressing it arrives as rejected and not as
    // accepted.
    connect(close_box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(close_box);

    connect(refresh_, &QPushButton::clicked, this, &BlockedHostsDialog::refresh_requested);
    connect(unblock_, &QPushButton::clicked, this, &BlockedHostsDialog::unblock_requested);
    connect(unblock_all_, &QPushButton::clicked, this, &BlockedHostsDialog::unblock_all_requested);
    connect(firewall_, &QPushButton::clicked, this, &BlockedHostsDialog::firewall_requested);
    // The signal's row and column are dropped: the owner reads the table's current row, which the
    // double click has already set.
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this] { emit unblock_requested(); });
    // Enter and Delete on the table do what the Unblock button does, through the same confirmation.
    shell::bind_table_keys(table_, unblock_, unblock_);
    // Both calls are given only the dialog, so they come last, when all its child widgets exist.
    shell::apply_common_sizes(this);
    shell::apply_access(this);
}

void BlockedHostsDialog::show_records(const std::vector<BlockedHostRecord>& records) {
    // Going through zero rows deletes the old cells and the current row, so a selection cannot
    // carry over by number to a different host in the new listing. An empty listing leaves the
    // table empty.
    table_->setRowCount(0);
    table_->setRowCount(static_cast<int>(records.size()));
    for (int row = 0; row < static_cast<int>(records.size()); ++row) {
        const BlockedHostRecord& r = records[static_cast<std::size_t>(row)];
        int column = 0;
        // The order of these fields must match the header labels set in the constructor. Pointers
        // are used so that the loop does not copy the strings.
        for (const std::string* text :
             {&r.host, &r.directions, &r.action, &r.enabled, &r.profile, &r.rules}) {
            table_->setItem(row, column++, cell(*text));
        }
    }
    counter_->setText(QStringLiteral("%1 blocked host(s)").arg(records.size()));
    summary_->setPlainText(blocked_hosts_summary_text(records));
}

}  // namespace tarvenix::network
