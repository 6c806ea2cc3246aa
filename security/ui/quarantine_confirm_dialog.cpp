/*
 * Builds the modal dialog that asks before quarantine entries are restored or deleted, and leaves
 * running it to the caller, who reads the answer from the dialog's result code. The widgets get
 * object names which the style sheet's selectors refer to, so names and sheet have to change
 * together. The list text is made by a separate function that needs no widget.
 */
#include "security/ui/quarantine_confirm_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/shell/constants.h"
#include "app/shell/keyboard_access.h"
#include "app/shell/theme.h"

namespace tarvenix::security {

using namespace tarvenix::shell;

// Upper-case names in braces, such as {TEXT}, are palette placeholders for with_palette; the other
// braces are style sheet syntax. The "#confirmDanger" rule outranks the plain QPushButton rules,
// the hover one included, because an object name weighs more than a type or a state. That is why
// the red button has a hover rule of its own: without it, it would not change under the mouse.
QString quarantine_confirm_style_sheet() {
    // Set whole, so the window's sheet that reaches this child dialog adds nothing to it.
    return shell::with_palette(QStringLiteral(R"(
QWidget { background: transparent; color: {TEXT}; font-family: "Segoe UI"; font-size: 11px; }
QDialog { background: {DIALOG}; color: {TEXT}; }
QFrame#confirmHero {
    background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 {CONFIRM_HERO_TOP}, stop:1 {CONFIRM_HERO_BOTTOM});
    border: 1px solid {ALERT_BORDER};
    border-radius: 18px;
}
QLabel#confirmTitle { font-size: 22px; font-weight: 700; color: {WHITE}; }
QLabel#confirmSubtitle { font-size: 12px; color: {ALERT_SUBTITLE}; }
QTextEdit {
    background: {PANEL};
    border: 1px solid {DIALOG_BORDER};
    border-radius: 14px;
    color: {TEXT};
    padding: 10px;
}
QPushButton {
    background: {BUTTON};
    color: {WHITE};
    border: 1px solid {BUTTON_BORDER};
    border-radius: 10px;
    padding: 8px 14px;
    min-height: 30px;
    font-weight: 700;
}
QPushButton:hover { background: {BUTTON_HOVER}; }
QPushButton#confirmDanger { background: {CONFIRM_DANGER}; border: 1px solid {CONFIRM_DANGER_BORDER}; }
QPushButton#confirmDanger:hover { background: {CONFIRM_DANGER_HOVER}; }
)"));
}

// Exactly 12 items are listed in full with no closing line. With 15, the first 12 are followed by
// "... and 3 more item(s)", making 13 lines. An empty list gives an empty text, and a shorter one
// is copied whole, as mid() stops at the end.
QString quarantine_confirm_list_text(const QStringList& items) {
    QStringList lines = items.mid(0, QUARANTINE_CONFIRM_LISTED_ITEMS);
    if (items.size() > QUARANTINE_CONFIRM_LISTED_ITEMS) {
        lines
            << QStringLiteral("... and %1 more item(s)").arg(items.size() - QUARANTINE_CONFIRM_LISTED_ITEMS);
    }
    return lines.join(QLatin1Char('\n'));
}

std::unique_ptr<QDialog> build_quarantine_confirm_dialog(QWidget* parent, const QString& title,
                                                         const QString& subtitle, const QStringList& items,
                                                         const QString& confirm_label) {
    // The caller owns the dialog even though it has a Qt parent. It must be destroyed before
    // `parent`, which would otherwise delete it too; destroyed first, it takes itself off the
    // parent's child list. The widgets created below belong to the dialog.
    auto dialog = std::make_unique<QDialog>(parent);
    dialog->setWindowTitle(APP_TITLE);
    dialog->setWindowIcon(create_app_icon());
    dialog->setModal(true);
    dialog->resize(700, 420);
    auto* layout = new QVBoxLayout(dialog.get());
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(12);

    auto* hero = new QFrame(dialog.get());
    hero->setObjectName(QStringLiteral("confirmHero"));
    auto* hero_layout = new QVBoxLayout(hero);
    hero_layout->setContentsMargins(18, 16, 18, 16);
    auto* title_label = new QLabel(title, hero);
    title_label->setObjectName(QStringLiteral("confirmTitle"));
    auto* subtitle_label = new QLabel(subtitle, hero);
    subtitle_label->setObjectName(QStringLiteral("confirmSubtitle"));
    subtitle_label->setWordWrap(true);
    hero_layout->addWidget(title_label);
    hero_layout->addWidget(subtitle_label);
    layout->addWidget(hero);

    auto* list = new QTextEdit(dialog.get());
    list->setObjectName(QStringLiteral("confirmItems"));
    list->setReadOnly(true);
    // Plain text, so a path holding markup characters is shown literally.
    list->setPlainText(quarantine_confirm_list_text(items));
    // The list is the only row with a stretch, so it takes the extra height when the dialog grows.
    layout->addWidget(list, 1);

    auto* buttons = new QDialogButtonBox(dialog.get());
    // The role, not the label, decides what a click does: AcceptRole raises the box's accepted
    // signal and RejectRole its rejected signal, which are connected below to the dialog's accept
    // and reject.
    QPushButton* confirm = buttons->addButton(confirm_label, QDialogButtonBox::AcceptRole);
    confirm->setObjectName(QStringLiteral("confirmDanger"));
    // Not the default button: Enter in the dialog must not destroy or overwrite files by accident.
    confirm->setAutoDefault(false);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("confirmCancel"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog.get(), &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog.get(), &QDialog::reject);
    layout->addWidget(buttons);
    // Last, once every widget carries its object name: a widget is polished as it joins a parent with a
    // sheet, and "confirmDanger" given after that would leave the confirm button painted like "Cancel".
    dialog->setStyleSheet(quarantine_confirm_style_sheet() + shell::control_style_rules());
    shell::apply_access(dialog.get());
    return dialog;
}

}  // namespace tarvenix::security
