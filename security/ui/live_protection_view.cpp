/*
 * Builds the live protection panel as a tree of Qt widgets on top of one LiveProtection object,
 * which keeps the state. The control frame, the folder frame, the counter cards and the feed all
 * follow one pattern: fill the widget from `live` as it stands now, then connect to the signal
 * that tells of later changes. The first step matters because the panel may be built long after
 * the watcher has started, and earlier signals are not repeated. In the other direction, the
 * buttons and the check box call members of `live`, the buttons through run_guarded. Widgets are
 * created under the parent they are given, so deleting the panel deletes them and ends their
 * connections.
 */
#include "security/ui/live_protection_view.h"

#include <QCheckBox>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/shell/guard.h"
#include "app/shell/widgets.h"
#include "security/ui/live_protection.h"

namespace tarvenix::security {

using namespace tarvenix::shell;

namespace {

// The object name "panel" is what a style sheet can select the frame by, so changing it can change
// how the frame looks.
QFrame* inner_frame(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("panel"));
    return frame;
}

// Read-only stops the user's edits but not the program's: setPlainText and a QTextCursor still
// change the text, which is how the folder box and the feed are updated.
QTextEdit* plain_box(QWidget* parent) {
    auto* box = new QTextEdit(parent);
    box->setObjectName(QStringLiteral("detailBox"));
    box->setReadOnly(true);
    box->setAcceptRichText(false);
    return box;
}

// The control frame: heading, note, the Watch Status box and the auto-start check box.
QFrame* build_control(LiveProtection& live, QWidget* parent) {
    QFrame* control = inner_frame(parent);
    auto* grid = new QGridLayout(control);
    grid->setContentsMargins(12, 10, 12, 10);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(8);
    // Column 1 takes the spare width, so the "Watch Status" label in column 0 keeps its natural
    // width. Heading, note and check box span both columns.
    grid->setColumnStretch(1, 1);
    auto* heading = new QLabel(QStringLiteral("Live Protection Control"), control);
    QFont heading_font(QStringLiteral("Segoe UI"), 10);
    heading_font.setWeight(QFont::Bold);
    heading->setFont(heading_font);
    grid->addWidget(heading, 0, 0, 1, 2);
    auto* note =
        new QLabel(QStringLiteral("Enable automatic live monitoring for new downloads and review the "
                                  "current watch state below."),
                   control);
    note->setObjectName(QStringLiteral("muted"));
    note->setWordWrap(true);
    grid->addWidget(note, 1, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Watch Status"), control), 2, 0);
    auto* status_box = new QFrame(control);
    status_box->setObjectName(QStringLiteral("detailCard"));
    auto* status_row = new QHBoxLayout(status_box);
    status_row->setContentsMargins(12, 8, 12, 8);
    // Starts with the present status, since status_changed only reports later ones.
    auto* status = new QLabel(live.status_text(), status_box);
    status->setObjectName(QStringLiteral("status"));
    // The minimum keeps the status box from shrinking around a short text. Plain text format, set
    // next, shows a status that contains "<" or "&" as it is written.
    status->setMinimumWidth(180);
    status->setTextFormat(Qt::PlainText);
    status_row->addWidget(status);
    status_row->addStretch();
    grid->addWidget(status_box, 2, 1);
    QObject::connect(&live, &LiveProtection::status_changed, status, &QLabel::setText);

    auto* auto_start =
        new QCheckBox(QStringLiteral("Start live protection automatically when the app opens"), control);
    auto_start->setObjectName(QStringLiteral("live_monitor_auto_start_check"));
    // Set before the connections below, so showing the stored choice does not come back to
    // set_auto_start as if the user had clicked.
    auto_start->setChecked(live.auto_start());
    QObject::connect(auto_start, &QCheckBox::toggled, &live, &LiveProtection::set_auto_start);
    // The two connections form a loop that ends at the check box: setChecked emits toggled only
    // when the state really changes, so being told the value it already shows sends nothing back.
    QObject::connect(&live, &LiveProtection::auto_start_changed, auto_start, &QCheckBox::setChecked);
    grid->addWidget(auto_start, 3, 0, 1, 2);
    return control;
}

// The folder frame: the watch list and the four buttons.
QFrame* build_folders(LiveProtection& live, Shell& shell, QWidget* parent) {
    QFrame* folders = inner_frame(parent);
    auto* folder_column = new QVBoxLayout(folders);
    folder_column->setContentsMargins(12, 10, 12, 10);
    folder_column->setSpacing(8);
    folder_column->addWidget(new QLabel(QStringLiteral("Watched Folders"), folders));
    // The box shows the list but is no way to edit it; changes go through "Add Folder" and "Reset
    // Watch Folders".
    QTextEdit* folder_box = plain_box(folders);
    folder_box->setMinimumHeight(96);
    folder_box->setMaximumHeight(120);
    folder_box->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    folder_box->setPlainText(live.folder_box_text());
    // The whole text is replaced on each change, as the signal carries no detail of what changed.
    // With the box as context object, the connection ends when the box is deleted, so the lambda
    // is never run on a dead pointer.
    QObject::connect(&live, &LiveProtection::folders_changed, folder_box,
                     [folder_box, &live] { folder_box->setPlainText(live.folder_box_text()); });
    folder_column->addWidget(folder_box);

    // One row per button: its label, its style name (nullptr for the two plain ones) and the
    // member of LiveProtection it runs. The row order is the order on screen.
    const struct {
        const char* text;
        const char* style;
        void (LiveProtection::*operation)();
    } buttons[] = {
        {"Start Live Protection", "primary", &LiveProtection::start_live_protection},
        {"Stop Live Protection", "danger", &LiveProtection::stop_live_protection},
        {"Add Folder", nullptr, &LiveProtection::add_live_monitor_folder},
        {"Reset Watch Folders", nullptr, &LiveProtection::reset_live_monitor_folders},
    };
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    for (const auto& each : buttons) {
        QPushButton* button = make_button(QString::fromLatin1(each.text), folders, each.style);
        // Copied out of the table because the table is a local that is gone when the click comes.
        // The label can be kept as a bare pointer, since it points to a string literal.
        const auto operation = each.operation;
        const char* where = each.text;
        // `live` is the context object, so the connection ends with either the button or `live`.
        // The shell is captured by reference and not tracked by Qt, so it has to outlive both.
        QObject::connect(button, &QPushButton::clicked, &live, [&live, &shell, operation, where] {
            run_guarded(shell, where, [&live, operation] { (live.*operation)(); });
        });
        row->addWidget(button);
    }
    row->addStretch();
    folder_column->addLayout(row);
    return folders;
}

// The three live counters.
QHBoxLayout* build_cards(LiveProtection& live, QWidget* parent) {
    // The row has no parent of its own; the caller must add it to a layout. The cards themselves
    // belong to `parent`.
    auto* cards = new QHBoxLayout();
    cards->setSpacing(10);
    const Card scanned = make_stat_card(QStringLiteral("Live Scanned"), QStringLiteral("0"), parent);
    const Card threats = make_stat_card(QStringLiteral("Live Threats"), QStringLiteral("0"), parent);
    const Card quarantined = make_stat_card(QStringLiteral("Live Quarantined"), QStringLiteral("0"), parent);
    for (const Card& card : {scanned, threats, quarantined}) {
        cards->addWidget(card.frame);
    }
    // The cards are captured by value and stay usable after this function returns. All three
    // numbers come from one copy of the counts, so they belong to the same moment.
    const auto show_counts = [&live, scanned, threats, quarantined] {
        const LiveCounts counts = live.counts();
        set_stat(scanned, QString::number(counts.scanned));
        set_stat(threats, QString::number(counts.detected));
        set_stat(quarantined, QString::number(counts.quarantined));
    };
    // Replaces the initial "0" texts with the present counts before the first signal arrives.
    show_counts();
    QObject::connect(&live, &LiveProtection::counts_changed, scanned.frame, show_counts);
    return cards;
}

// The activity feed, kept scrolled to its newest line.
QFrame* build_feed(LiveProtection& live, QWidget* parent) {
    QFrame* feed = inner_frame(parent);
    auto* feed_column = new QVBoxLayout(feed);
    feed_column->setContentsMargins(12, 10, 12, 10);
    feed_column->setSpacing(8);
    feed_column->addWidget(new QLabel(QStringLiteral("Live Activity Feed"), feed));
    QTextEdit* box = plain_box(feed);
    box->setMinimumHeight(230);
    box->setPlainText(live.feed_text());
    // Only the new line arrives, so it is appended to the document and the text already there is
    // not rebuilt. The cursor is a separate one, moved to the end, so a selection the user has
    // made in the box is not overwritten.
    QObject::connect(&live, &LiveProtection::feed_line_added, box, [box](const QString& line) {
        QTextCursor cursor(box->document());
        cursor.movePosition(QTextCursor::End);
        // Plain text: file names and service texts never become markup.
        cursor.insertText(QStringLiteral("\n") + line);
        // Done after the insertion, because the new line may have raised the scroll bar's maximum.
        box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
    });
    feed_column->addWidget(box, 1);
    return feed;
}

}  // namespace

QFrame* build_live_protection_view(LiveProtection& live, Shell& shell, QWidget* parent) {
    QFrame* panel = make_panel(QStringLiteral("Live Download Protection"),
                               QStringLiteral("Monitors common download folders and scans new files "
                                              "automatically using VirusTotal."),
                               parent);
    panel->setObjectName(QStringLiteral("panel"));
    auto* column = new QVBoxLayout();
    column->setSpacing(12);
    // The cast is unchecked: it relies on make_panel giving its frame a QVBoxLayout. The stretch
    // of 1 hands the panel's spare height to this column, and the feed, the only part added to it
    // with a stretch, takes it up.
    static_cast<QVBoxLayout*>(panel->layout())->addLayout(column, 1);
    column->addWidget(build_control(live, panel));
    column->addWidget(build_folders(live, shell, panel));
    column->addLayout(build_cards(live, panel));
    column->addWidget(build_feed(live, panel), 1);
    return panel;
}

}  // namespace tarvenix::security
