/*
 * Builds the support and about dialogs from shared pieces, along with the addresses and style
 * sheets that go with them. Each builder makes a dialog with an outer layout, fills that layout
 * from top to bottom with a hero panel, cards, text and a button row, and sets the style sheet at
 * the end. Object names tie the widgets to the sheets: a name given in a builder must match a
 * #name selector in that dialog's sheet, or the widget gets only the general rules.
 */
#include "app/help_dialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/shell/keyboard_access.h"
#include "app/shell/theme.h"

#ifndef TARVENIX_WEBSITE_HOST
#error "TARVENIX_WEBSITE_HOST is set by app/CMakeLists.txt"
#endif
#ifndef TARVENIX_SUPPORT_EMAIL
#error "TARVENIX_SUPPORT_EMAIL is set by app/CMakeLists.txt"
#endif

namespace tarvenix::app {

namespace {

// The dialogs are owned by the themed window, whose sheet reaches every widget under them. Each sheet
// therefore starts by resetting what the window's sheet gives every widget (a widget's own sheet wins over
// an inherited one), so the dialog looks the same whoever owns it.
const char* const COMMON_RULES = R"(
QWidget { background: transparent; color: {TEXT}; font-family: "Segoe UI"; font-size: 11px; }
QDialog { background: {DIALOG}; color: {TEXT}; }
QTextEdit {
    background: {DIALOG_BOX};
    border: 1px solid {DIALOG_BORDER};
    border-radius: 12px;
    color: {TEXT};
    padding: 8px;
}
QPushButton {
    background: {BUTTON};
    border: 1px solid {BUTTON_BORDER};
    border-radius: 10px;
    color: {WHITE};
    padding: 8px 14px;
    min-height: 30px;
    font-weight: 600;
}
QPushButton:hover { background: {BUTTON_HOVER}; }
)";

// The primary button's rules, for "helpPrimary" or "aboutPrimary".
QString primary_button_rules(const QString& name) {
    // arg() replaces both uses of %1, so "helpPrimary" gives QPushButton#helpPrimary and
    // QPushButton#helpPrimary:hover, and it leaves the palette names in braces for the
    // with_palette call around the whole sheet. The hover rule is needed here because a #name
    // selector outranks the common QPushButton:hover; without it the primary button would look the
    // same under the pointer.
    return QStringLiteral(R"(
QPushButton#%1 { background: {ACCENT}; color: {DIALOG_PRIMARY_TEXT}; border: 1px solid {PRIMARY_BORDER}; }
QPushButton#%1:hover { background: {DIALOG_PRIMARY_HOVER}; }
)")
        .arg(name);
}

// Plain text is set before the text itself, so a value containing something like "<b>" is shown
// letter for letter instead of being detected as rich text. The label belongs to `owner`. Without
// a name it can match only the sheet's type rules, which is what captions and ordinary values
// want.
QLabel* make_label(const QString& text, QWidget* owner, const char* name = nullptr) {
    auto* label = new QLabel(owner);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    if (name != nullptr) {
        label->setObjectName(QString::fromLatin1(name));
    }
    return label;
}

// Hands back two things: the dialog, owned by the caller's unique_ptr, and through `layout` its
// outer layout, which the dialog owns and which must not be deleted separately. Having a parent as
// well does no harm, since a dialog destroyed first takes itself off its parent's list of
// children.
std::unique_ptr<QDialog> make_dialog(QWidget* parent, const QString& title, QSize size,
                                     QVBoxLayout*& layout) {
    auto dialog = std::make_unique<QDialog>(parent);
    dialog->setWindowTitle(title);
    dialog->setWindowIcon(shell::create_app_icon());
    dialog->setModal(true);
    dialog->resize(size);
    layout = new QVBoxLayout(dialog.get());
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(12);
    return dialog;
}

void add_hero(QVBoxLayout* outer, QDialog* dialog, const char* frame_name, const char* title_name,
              const char* subtitle_name, const QString& title, const QString& subtitle) {
    auto* hero = new QFrame(dialog);
    hero->setObjectName(QString::fromLatin1(frame_name));
    auto* layout = new QVBoxLayout(hero);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(4);
    layout->addWidget(make_label(title, hero, title_name));
    QLabel* sub = make_label(subtitle, hero, subtitle_name);
    // Without wrapping, the label would ask for the width of the whole sentence on one line and
    // force the dialog to be at least that wide.
    sub->setWordWrap(true);
    layout->addWidget(sub);
    outer->addWidget(hero);
}

// One caption and value per row; a row's value gets `value_name` when one is given.
struct ContactRow {
    QString caption;
    QString value;
    // Null leaves the value label unnamed; otherwise it becomes the object name that a QLabel#name
    // rule can match. Rows may share a name, as both contact rows of the support dialog do, so a
    // lookup by name does not identify a single row.
    const char* value_name;
};

void add_contact_card(QVBoxLayout* outer, QDialog* dialog, const char* card_name,
                      const std::initializer_list<ContactRow>& rows) {
    auto* card = new QFrame(dialog);
    card->setObjectName(QString::fromLatin1(card_name));
    auto* grid = new QGridLayout(card);
    grid->setContentsMargins(16, 14, 16, 14);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    int row = 0;
    for (const ContactRow& entry : rows) {
        grid->addWidget(make_label(entry.caption, card), row, 0);
        QLabel* value = make_label(entry.value, card, entry.value_name);
        // Lets the operator select and copy an address even when the desktop has no program to
        // open it.
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(value, row, 1);
        ++row;
    }
    // Column 0 keeps a stretch of 0, so spare width goes to the values and the captions stay as
    // narrow as the longest of them.
    grid->setColumnStretch(1, 1);
    outer->addWidget(card);
}

QTextEdit* make_text_box(const QStringList& lines, QWidget* owner) {
    auto* box = new QTextEdit(owner);
    box->setReadOnly(true);
    box->setAcceptRichText(false);
    // Each list entry becomes a line of its own and an empty entry a blank line: {"a", "", "b"}
    // gives "a", an empty line and "b".
    box->setPlainText(lines.join(QLatin1Char('\n')));
    return box;
}

// The web site and e-mail buttons (action role: they leave the dialog open) and "Close" (reject role).
void add_buttons(QVBoxLayout* outer, QDialog* dialog, const char* primary_name, const QString& website_text,
                 const QString& email_text, const HelpDialogHandlers& handlers) {
    auto* box = new QDialogButtonBox(dialog);
    QPushButton* website = box->addButton(website_text, QDialogButtonBox::ActionRole);
    website->setObjectName(QString::fromLatin1(primary_name));
    QPushButton* email = box->addButton(email_text, QDialogButtonBox::ActionRole);
    box->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    // The lambda keeps its own copy of the handler, because `handlers` is a reference that may be
    // gone by the time of the click. The test matters too: calling an empty std::function throws,
    // so a dialog built without handlers, for inspection say, has a button that does nothing.
    QObject::connect(website, &QPushButton::clicked, dialog, [open = handlers.open_website] {
        if (open) {
            open();
        }
    });
    QObject::connect(email, &QPushButton::clicked, dialog, [open = handlers.open_email] {
        if (open) {
            open();
        }
    });
    // The box emits rejected only for the reject role, so "Close" ends the dialog while the two
    // action buttons do not reach this connection.
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    outer->addWidget(box);
}

}  // namespace

HelpContacts configured_help_contacts() {
    // QStringLiteral needs a string literal at compile time, so the build has to define both
    // macros with their quotes.
    return {QStringLiteral(TARVENIX_WEBSITE_HOST), QStringLiteral(TARVENIX_SUPPORT_EMAIL)};
}

QUrl official_website_url(const HelpContacts& contacts) {
    return QUrl(QStringLiteral("https://") + contacts.website_host, QUrl::StrictMode);
}

QUrl support_email_url(const HelpContacts& contacts) {
    return QUrl(QStringLiteral("mailto:") + contacts.support_email, QUrl::StrictMode);
}

QString support_info_style_sheet() {
    // The common rules and the dialog's own rules are joined first, so one with_palette call
    // covers both. The #name rules win over the common ones by being more specific: a helpValue
    // label gets 13px although every QWidget is given 11px. The gradient runs from the top left
    // corner (0, 0) to the bottom right (1, 1).
    return shell::with_palette(QString::fromLatin1(COMMON_RULES) + QStringLiteral(R"(
QFrame#helpHero {
    background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 {HELP_HERO_TOP}, stop:1 {HELP_HERO_BOTTOM});
    border: 1px solid {HELP_HERO_BORDER};
    border-radius: 18px;
}
QFrame#helpCard { background: {PANEL}; border: 1px solid {DIALOG_BORDER}; border-radius: 14px; }
QLabel#helpTitle { font-size: 24px; font-weight: 700; color: {WHITE}; }
QLabel#helpSubtitle { color: {HERO_SUBTITLE}; font-size: 12px; }
QLabel#helpValue { color: {BRAND}; font-size: 13px; font-weight: 700; }
)") + primary_button_rules(QStringLiteral("helpPrimary")));
}

QString about_style_sheet() {
    // Has the same structure as the support sheet but its own names and hero colours, so a rule
    // changed in one does not reach the other. Only COMMON_RULES and primary_button_rules() are
    // shared.
    return shell::with_palette(QString::fromLatin1(COMMON_RULES) + QStringLiteral(R"(
QFrame#aboutHero {
    background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 {HERO_TOP}, stop:1 {ABOUT_HERO_BOTTOM});
    border: 1px solid {ABOUT_HERO_BORDER};
    border-radius: 18px;
}
QFrame#aboutCard { background: {PANEL}; border: 1px solid {DIALOG_BORDER}; border-radius: 14px; }
QLabel#aboutBrand { font-size: 28px; font-weight: 800; color: {WHITE}; }
QLabel#aboutSubtitle { color: {HERO_SUBTITLE}; font-size: 12px; }
QLabel#aboutSection { color: {BRAND}; font-size: 13px; font-weight: 700; }
)") + primary_button_rules(QStringLiteral("aboutPrimary")));
}

std::unique_ptr<QDialog> build_support_info_dialog(QWidget* parent, const HelpContacts& contacts,
                                                   const HelpDialogHandlers& handlers) {
    QVBoxLayout* outer = nullptr;
    auto dialog = make_dialog(parent, QStringLiteral("Tarvenix Support"), QSize(640, 430), outer);
    add_hero(outer, dialog.get(), "helpHero", "helpTitle", "helpSubtitle",
             QStringLiteral("Enterprise Support Center"),
             QStringLiteral("Professional contact and escalation details for Tarvenix operators."));
    add_contact_card(
        outer, dialog.get(), "helpCard",
        {
            {QStringLiteral("Official Website"), contacts.website_host, "helpValue"},
            {QStringLiteral("Support Email"), contacts.support_email, "helpValue"},
            {QStringLiteral("Recommended Use"),
             QStringLiteral("Security incidents, deployment support, platform guidance"), nullptr},
        });
    // The stretch of 1 below gives this box the spare height; the hero, the card and the buttons
    // are added with 0 and keep to the height they ask for.
    outer->addWidget(
        make_text_box(
            {
                QStringLiteral("Support workflow:"),
                QStringLiteral(
                    "1. Review detections, quarantine items, and console logs inside the application."),
                QStringLiteral("2. Export the security summary or console log when escalation is needed."),
                QStringLiteral("3. Contact Tarvenix using the official website or enterprise support email."),
                QString(),
                QStringLiteral("This support section is designed for production environments where audit "
                               "visibility and clear operator guidance matter."),
            },
            dialog.get()),
        1);
    add_buttons(outer, dialog.get(), "helpPrimary", QStringLiteral("Open Website"),
                QStringLiteral("Email Support"), handlers);
    // Last, once every widget carries its object name: a widget polished before its name is set would
    // miss its own rules.
    dialog->setStyleSheet(support_info_style_sheet() + shell::control_style_rules());
    // Runs after all the buttons and text boxes exist, so the whole dialog is there for it to work
    // on.
    shell::apply_access(dialog.get());
    return dialog;
}

std::unique_ptr<QDialog> build_about_dialog(QWidget* parent, const HelpContacts& contacts,
                                            const HelpDialogHandlers& handlers) {
    QVBoxLayout* outer = nullptr;
    auto dialog = make_dialog(parent, QStringLiteral("About Tarvenix"), QSize(720, 520), outer);
    add_hero(
        outer, dialog.get(), "aboutHero", "aboutBrand", "aboutSubtitle", QStringLiteral("Tarvenix"),
        QStringLiteral("Integrity Operations Center for enterprise desktop recovery and security response."));

    // This card is built by hand because it holds a heading and a text box, not the caption and
    // value rows of add_contact_card.
    auto* overview = new QFrame(dialog.get());
    overview->setObjectName(QStringLiteral("aboutCard"));
    auto* overview_layout = new QVBoxLayout(overview);
    overview_layout->setContentsMargins(16, 14, 16, 14);
    overview_layout->setSpacing(8);
    overview_layout->addWidget(make_label(QStringLiteral("Platform Overview"), overview, "aboutSection"));
    overview_layout->addWidget(
        make_text_box(
            {
                QStringLiteral(
                    "Tarvenix is an enterprise-focused desktop operations platform designed for file "
                    "recovery workflows, system integrity checks, quarantine handling, and "
                    "professional threat review."),
                QString(),
                QStringLiteral("Included capabilities:"),
                QStringLiteral("- Folder scanning and repair workflows"),
                QStringLiteral("- Windows system integrity actions using SFC, DISM, and CHKDSK"),
                QStringLiteral("- Dedicated VirusTotal-based antivirus review center"),
                QStringLiteral("- Threat visibility, quarantine operations, and response controls"),
                QStringLiteral("- Exportable reports, console logs, and security summaries"),
            },
            overview),
        1);
    // Both stretches are needed: this one gives the card the dialog's spare height, and the one
    // inside the card passes it on to the text box instead of the heading.
    outer->addWidget(overview, 1);

    // The values stay unnamed because the about sheet has no rule for them; they take the common
    // text colour and size.
    add_contact_card(outer, dialog.get(), "aboutCard",
                     {
                         {QStringLiteral("Official Website"), contacts.website_host, nullptr},
                         {QStringLiteral("Support Email"), contacts.support_email, nullptr},
                         {QStringLiteral("Application Title"),
                          QStringLiteral("Tarvenix - Integrity Operations Center"), nullptr},
                     });
    add_buttons(outer, dialog.get(), "aboutPrimary", QStringLiteral("Visit Website"),
                QStringLiteral("Contact Support"), handlers);
    // Set after the last widget is named, for the same reason as in the support dialog.
    dialog->setStyleSheet(about_style_sheet() + shell::control_style_rules());
    shell::apply_access(dialog.get());
    return dialog;
}

}  // namespace tarvenix::app
