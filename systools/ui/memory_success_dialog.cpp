#include "systools/ui/memory_success_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include "app/shell/constants.h"
#include "app/shell/keyboard_access.h"
#include "app/shell/theme.h"
#include "systools/ui/page_widgets.h"

namespace tarvenix::systools {

using namespace tarvenix::shell;

namespace {}  // namespace

QString memory_success_style_sheet() {
    return shell::with_palette(QStringLiteral(R"(
QWidget { background: transparent; color: {TEXT}; font-family: "Segoe UI"; font-size: 11px; }
QDialog { background: {DIALOG}; color: {TEXT}; }
QFrame#memoryHero QLabel, QFrame#memoryCard QLabel { background: transparent; }
QFrame#memoryHero {
    background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 {MEMORY_HERO_TOP}, stop:1 {MEMORY_HERO_BOTTOM});
    border: 1px solid {MEMORY_HERO_BORDER};
    border-radius: 18px;
}
QLabel#memoryTitle { font-size: 22px; font-weight: 700; color: {WHITE}; }
QLabel#memorySubtitle { color: {SUCCESS_SUBTITLE}; font-size: 12px; }
QFrame#memoryCard { background: {PANEL}; border: 1px solid {DIALOG_BORDER}; border-radius: 14px; }
QLabel#memoryLine { color: {BRAND}; font-size: 12px; font-weight: 600; }
QPushButton {
    background: {ACCENT};
    color: {DIALOG_PRIMARY_TEXT};
    border: 1px solid {PRIMARY_BORDER};
    border-radius: 10px;
    padding: 8px 14px;
    min-height: 30px;
    font-weight: 700;
}
QPushButton:hover { background: {DIALOG_PRIMARY_HOVER}; }
)"));
}

std::unique_ptr<QDialog> build_memory_success_dialog(QWidget* parent, const QString& title,
                                                     const QString& subtitle, const QStringList& lines) {
    auto dialog = std::make_unique<QDialog>(parent);
    dialog->setObjectName(QStringLiteral("memorySuccessDialog"));
    dialog->setWindowTitle(APP_TITLE);
    dialog->setWindowIcon(create_app_icon());
    dialog->setModal(true);
    dialog->resize(600, 340);
    auto* outer = new QVBoxLayout(dialog.get());
    outer->setContentsMargins(18, 18, 18, 18);
    outer->setSpacing(12);

    auto* hero = new QFrame(dialog.get());
    hero->setObjectName(QStringLiteral("memoryHero"));
    auto* hero_layout = new QVBoxLayout(hero);
    hero_layout->setContentsMargins(18, 16, 18, 16);
    add_label(hero_layout, hero, title, "memoryTitle", false);
    add_label(hero_layout, hero, subtitle, "memorySubtitle", true);
    outer->addWidget(hero);

    auto* card = new QFrame(dialog.get());
    card->setObjectName(QStringLiteral("memoryCard"));
    auto* card_layout = new QVBoxLayout(card);
    card_layout->setContentsMargins(16, 14, 16, 14);
    card_layout->setSpacing(8);
    for (const QString& line : lines) {
        add_label(card_layout, card, line, "memoryLine", true);
    }
    outer->addWidget(card);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, dialog.get());
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog.get(), &QDialog::accept);
    outer->addWidget(buttons);
    // Set last, once every widget exists with its object name, so each is polished with its own rules.
    dialog->setStyleSheet(memory_success_style_sheet() + shell::control_style_rules());
    shell::apply_access(dialog.get());
    return dialog;
}

}  // namespace tarvenix::systools
