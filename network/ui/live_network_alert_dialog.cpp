/*
 * Builds the alert window: a heading, four cards with one figure each, a severity banner and a
 * read-only details box. The constructor creates the changing texts empty and ends by calling
 * show_summary, the same method that later refreshes an open dialog, so first display and update
 * share one path. show_summary overwrites every figure and text and keeps nothing from the
 * snapshot before. The object names given to the widgets link them to the style sheet's selectors.
 */
#include "network/ui/live_network_alert_dialog.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/shell/keyboard_access.h"
#include "app/shell/theme.h"
#include "network/live_network_text.h"

namespace tarvenix::network {

namespace {

// The plain format stops QLabel from detecting and rendering markup in texts such as a host name.
// The name must match a "QLabel#" selector for the label to get its look.
QLabel* plain_label(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// Returns only the value label, because the caption never changes after this; the caller keeps
// that pointer to update the figure. The labels and the layout belong to the card, and the card
// belongs to the parent, so nothing has to be deleted by hand.
QLabel* add_card(QHBoxLayout* row, const QString& value, const QString& caption, QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("alertCard"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 12, 14, 12);
    QLabel* value_label = plain_label(value, "alertCardValue", card);
    layout->addWidget(value_label);
    layout->addWidget(plain_label(caption, "alertCardCaption", card));
    row->addWidget(card);
    return value_label;
}

}  // namespace

// with_palette has to run before the text is used, since the names in braces are not valid
// colours. The alertPrimary button has a hover rule of its own because its object name outranks
// the general "QPushButton:hover", which would otherwise have no effect on its background.
QString live_network_alert_style_sheet() {
    return shell::with_palette(QStringLiteral(
        "QDialog { background: {DIALOG}; color: {TEXT}; }"
        "QFrame#alertHero { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 "
        "{NETWORK_ALERT_HERO_TOP}, "
        "stop:0.58 {NETWORK_ALERT_HERO_MIDDLE}, stop:1 {ALERT_PRIMARY}); border: 1px solid {ALERT_BORDER}; "
        "border-radius: 18px; }"
        "QLabel#alertTitle { font-size: 24px; font-weight: 700; color: {WHITE}; background: transparent; "
        "border: none; }"
        "QLabel#alertSubtitle { font-size: 12px; color: {ALERT_SUBTITLE}; background: transparent; border: "
        "none; }"
        "QFrame#alertCard { background: {PANEL}; border: 1px solid {DIALOG_BORDER}; border-radius: 14px; }"
        "QLabel#alertCardValue { font-size: 24px; font-weight: 700; color: {NETWORK_ALERT_VALUE}; border: "
        "none; }"
        "QLabel#alertCardCaption { font-size: 11px; color: {NETWORK_ALERT_CAPTION}; border: none; }"
        "QLabel#alertBanner { background: {ALERT_BANNER}; border: 1px solid {ALERT_BANNER_BORDER}; "
        "border-radius: 12px; "
        "font-size: 12px; font-weight: 600; padding: 10px; }"
        "QTextEdit { background: {DIALOG_BOX}; border: 1px solid {DIALOG_BORDER}; border-radius: 12px; "
        "color: {TEXT}; }"
        "QPushButton { background: {ALERT_BUTTON}; border: 1px solid {ALERT_BUTTON_BORDER}; border-radius: "
        "10px; color: {TEXT}; "
        "padding: 8px 16px; }"
        "QPushButton:hover { background: {ALERT_BUTTON_HOVER}; }"
        "QPushButton#alertPrimary { background: {ALERT_PRIMARY}; border: 1px solid {ALERT_BORDER}; }"
        "QPushButton#alertPrimary:hover { background: {ALERT_BORDER}; }"));
}

LiveNetworkAlertDialog::LiveNetworkAlertDialog(const NetworkRiskSummary& summary,
                                               const std::string& last_updated,
                                               const std::vector<ConnectionRow>& rows, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("liveNetworkAlert"));
    setWindowTitle(QStringLiteral("Tarvenix Network Threat Alert"));
    setWindowIcon(shell::create_app_icon());
    setModal(false);
    resize(720, 520);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(18, 18, 18, 18);
    outer->setSpacing(12);

    auto* hero = new QFrame(this);
    hero->setObjectName(QStringLiteral("alertHero"));
    auto* hero_layout = new QVBoxLayout(hero);
    hero_layout->setContentsMargins(18, 16, 18, 16);
    hero_layout->addWidget(
        plain_label(QStringLiteral("Potential Network Attack Detected"), "alertTitle", hero));
    QLabel* subtitle = plain_label(
        QStringLiteral("Tarvenix detected a critical live-network pattern that can indicate aggressive "
                       "connection bursts, flood behavior, or abnormal socket pressure."),
        "alertSubtitle", hero);
    subtitle->setWordWrap(true);
    hero_layout->addWidget(subtitle);
    outer->addWidget(hero);

    auto* cards = new QHBoxLayout();
    cards->setSpacing(12);
    // The values start empty and are filled by show_summary at the end of the constructor. The
    // order of the calls is the order of the cards from left to right.
    connections_ = add_card(cards, QString(), QStringLiteral("Connections"), this);
    established_ = add_card(cards, QString(), QStringLiteral("Established"), this);
    syn_sent_ = add_card(cards, QString(), QStringLiteral("SYN Sent"), this);
    growth_ = add_card(cards, QString(), QStringLiteral("Burst Growth"), this);
    outer->addLayout(cards);

    banner_ = plain_label(QString(), "alertBanner", this);
    // The banner holds a whole sentence with a host in it, so it wraps instead of forcing the
    // window wider.
    banner_->setWordWrap(true);
    outer->addWidget(banner_);

    details_ = new QTextEdit(this);
    details_->setReadOnly(true);
    details_->setAcceptRichText(false);
    // The stretch of 1 gives the details box the spare height when the window grows; the rows
    // around it keep theirs.
    outer->addWidget(details_, 1);

    auto* buttons = new QDialogButtonBox(this);
    open_ = buttons->addButton(QStringLiteral("Open Live Network"), QDialogButtonBox::AcceptRole);
    open_->setObjectName(QStringLiteral("alertPrimary"));
    // As the default button it is also triggered by Enter, unless another push button has the
    // focus.
    open_->setDefault(true);
    close_ = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    // The signal goes out before accept, so directly connected receivers run while the dialog is
    // still open. The button box's own accepted signal is not connected here, which makes this
    // accept call the one that closes the dialog.
    connect(open_, &QPushButton::clicked, this, [this] {
        emit open_live_network();
        accept();
    });
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    outer->addWidget(buttons);
    // Set once every widget carries its object name, so each is styled by it.
    setStyleSheet(live_network_alert_style_sheet() + shell::control_style_rules());
    shell::apply_access(this);
    // This has to follow the creation of all the labels and the details box, because show_summary
    // writes to them without a null check.
    show_summary(summary, last_updated, rows);
}

// Safe to call repeatedly on an open dialog in the sense that each call sets all six texts from
// its arguments; no widget is created and no earlier figure is added to.
void LiveNetworkAlertDialog::show_summary(const NetworkRiskSummary& summary, const std::string& last_updated,
                                          const std::vector<ConnectionRow>& rows) {
    connections_->setText(QString::number(summary.total));
    established_->setText(QString::number(summary.established));
    syn_sent_->setText(QString::number(summary.syn_sent));
    growth_->setText(QString::number(summary.growth));
    banner_->setText(
        QStringLiteral("Severity: %1. Top remote host: %2 (%3 connections).")
            .arg(QString::fromStdString(summary.severity), QString::fromStdString(summary.top_remote_host))
            .arg(summary.top_remote_count));
    // setPlainText keeps markup in hosts or reasons from being interpreted; the wording itself
    // comes from live_network_alert_details.
    details_->setPlainText(QString::fromStdString(live_network_alert_details(summary, last_updated, rows)));
}

}  // namespace tarvenix::network
