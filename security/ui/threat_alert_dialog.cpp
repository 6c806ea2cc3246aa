/*
 * Builds the alert's widgets once in the constructor and afterwards changes only their text. The
 * constructor keeps pointers to the count labels, the banner, the overview box and the two
 * buttons, and set_content writes new values into the first five, so a dialog that is already open
 * can be refreshed without rebuilding its layout. The button box turns its two buttons into
 * accepted and rejected, which end the dialog, and the accepting path also announces the wish to
 * see the threats.
 */
#include "security/ui/threat_alert_dialog.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/shell/keyboard_access.h"
#include "app/shell/theme.h"

namespace tarvenix::security {

namespace {

// The names in braces go through shell::with_palette before the sheet is set. Each #name must
// match an object name given in the constructor; alertClose and alertOverview have no rule of
// their own here, so they take the general QPushButton and QTextEdit looks.
constexpr const char* ALERT_STYLE = R"(
QDialog { background: {DIALOG}; color: {TEXT}; }
QFrame#alertHero { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 {ALERT_HERO_TOP}, stop:0.55 {ALERT_HERO_MIDDLE}, stop:1 {ALERT_PRIMARY}); border: 1px solid {ALERT_BORDER}; border-radius: 18px; }
QLabel#alertTitle { font-size: 24px; font-weight: 700; color: {WHITE}; background: transparent; }
QLabel#alertSubtitle { font-size: 12px; color: {ALERT_SUBTITLE}; background: transparent; }
QFrame#alertCard { background: {PANEL}; border: 1px solid {DIALOG_BORDER}; border-radius: 14px; }
QLabel#alertCardValue { font-size: 24px; font-weight: 700; color: {ALERT_VALUE}; background: transparent; border: none; }
QLabel#alertCardCaption { font-size: 11px; color: {ALERT_CAPTION}; background: transparent; border: none; }
QLabel#alertBanner { background: {ALERT_BANNER}; border: 1px solid {ALERT_BANNER_BORDER}; border-radius: 12px; color: {TEXT}; padding: 10px 12px; font-size: 12px; font-weight: 600; }
QTextEdit { background: {DIALOG_BOX}; border: 1px solid {DIALOG_BORDER}; border-radius: 12px; color: {TEXT}; padding: 8px; }
QPushButton { background: {ALERT_BUTTON}; border: 1px solid {ALERT_BUTTON_BORDER}; border-radius: 10px; color: {WHITE}; padding: 8px 14px; font-weight: 600; min-height: 30px; }
QPushButton:hover { background: {ALERT_BUTTON_HOVER}; }
QPushButton#alertPrimary { background: {ALERT_PRIMARY}; border: 1px solid {ALERT_BORDER}; }
QPushButton#alertPrimary:hover { background: {ALERT_BORDER}; }
)";

// QLabel guesses the format by default and would render text that looks like HTML; the banner's
// text comes from the scan, so the format is fixed to plain. The name must be Latin-1 and selects
// the style rule.
QLabel* plain_label(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

// Until set_content is called the cards read 0 and the banner and the overview box are empty.
ThreatAlertDialog::ThreatAlertDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("threatAlertDialog"));
    setWindowTitle(QStringLiteral("Tarvenix Threat Alert"));
    setModal(true);
    resize(680, 480);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(12);

    auto* hero = new QFrame(this);
    hero->setObjectName(QStringLiteral("alertHero"));
    auto* hero_layout = new QVBoxLayout(hero);
    hero_layout->setContentsMargins(18, 16, 18, 16);
    hero_layout->setSpacing(4);
    hero_layout->addWidget(plain_label(QStringLiteral("Threats Detected"), "alertTitle", hero));
    QLabel* subtitle = plain_label(
        QStringLiteral("Tarvenix identified suspicious or dangerous files during the antivirus scan."),
        "alertSubtitle", hero);
    subtitle->setWordWrap(true);
    hero_layout->addWidget(subtitle);
    layout->addWidget(hero);

    auto* cards = new QHBoxLayout();
    cards->setSpacing(10);
    // Returns only the number's label, which set_content rewrites; the caption stays fixed. All
    // three cards share the same object names, so a search by name cannot tell them apart and the
    // stored pointers must be used.
    const auto card = [&](const char* caption) {
        auto* frame = new QFrame(this);
        frame->setObjectName(QStringLiteral("alertCard"));
        auto* card_layout = new QVBoxLayout(frame);
        card_layout->setContentsMargins(14, 12, 14, 12);
        QLabel* value = plain_label(QStringLiteral("0"), "alertCardValue", frame);
        card_layout->addWidget(value);
        card_layout->addWidget(plain_label(QString::fromLatin1(caption), "alertCardCaption", frame));
        cards->addWidget(frame);
        return value;
    };
    detected_ = card("Detected");
    dangerous_ = card("Dangerous");
    suspicious_ = card("Suspicious");
    layout->addLayout(cards);

    banner_ = plain_label(QString(), "alertBanner", this);
    banner_->setWordWrap(true);
    layout->addWidget(banner_);

    overview_ = new QTextEdit(this);
    overview_->setObjectName(QStringLiteral("alertOverview"));
    overview_->setReadOnly(true);
    // Concerns only what a user could insert; the text set by the program stays literal because
    // set_content uses setPlainText.
    overview_->setAcceptRichText(false);
    // The stretch of 1 gives the extra height to this box when the dialog grows.
    layout->addWidget(overview_, 1);

    auto* buttons = new QDialogButtonBox(this);
    open_threats_ = new QPushButton(QStringLiteral("Open Threats Center"), buttons);
    open_threats_->setObjectName(QStringLiteral("alertPrimary"));
    open_threats_->setDefault(true);
    // The role decides which signal of the box a press raises, so the buttons need no clicked
    // connections of their own.
    buttons->addButton(open_threats_, QDialogButtonBox::AcceptRole);
    close_ = new QPushButton(QStringLiteral("Close"), buttons);
    close_->setObjectName(QStringLiteral("alertClose"));
    buttons->addButton(close_, QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);

    // The signal goes out before accept, so directly connected slots run while the dialog is still
    // open and before a modal exec returns.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        emit open_threats_center();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Last, once every widget carries its object name: a widget is polished as it joins a parent with a
    // sheet, and a name given after that would not pick up its own rule.
    setStyleSheet(shell::with_palette(QString::fromLatin1(ALERT_STYLE)) + shell::control_style_rules());
    shell::apply_access(this);
}

// Replaces all five texts on each call, so nothing of an earlier list remains. The strings are
// read as UTF-8.
void ThreatAlertDialog::set_content(const ThreatAlertContent& content) {
    detected_->setText(QString::number(content.detected));
    dangerous_->setText(QString::number(content.dangerous));
    suspicious_->setText(QString::number(content.suspicious));
    banner_->setText(QString::fromStdString(content.banner));
    overview_->setPlainText(QString::fromStdString(content.text));
}

}  // namespace tarvenix::security
