#include "app/shell/operator_dialogs.h"
#include "app/shell/keyboard_access.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include "app/shell/constants.h"
#include "app/shell/theme.h"

namespace tarvenix::shell {

namespace {

// The dialogs are parented to the themed window, whose sheet reaches every widget under it. Each dialog's
// own sheet therefore sets everything its widgets show (the widget's own sheet wins over an inherited
// one), so it looks the same whoever its parent is.
const char* const DIALOG_AND_BUTTON_RULES = R"(
QWidget { background: transparent; color: {TEXT}; font-family: "Segoe UI"; font-size: 11px; }
QDialog { background: {DIALOG}; color: {TEXT}; }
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
)";

// The dialog and the outer layout that the hero and the card go into. The style sheet is set once every
// widget exists and carries its object name (finish_dialog): a widget is polished as it joins a parent
// that has a sheet, and a name given after that would not select its rules.
std::unique_ptr<QDialog> make_dialog(QWidget* parent, QVBoxLayout*& layout) {
    auto dialog = std::make_unique<QDialog>(parent);
    dialog->setWindowTitle(APP_TITLE);
    dialog->setWindowIcon(create_app_icon());
    dialog->setModal(true);
    layout = new QVBoxLayout(dialog.get());
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(12);
    return dialog;
}

// QLabel wraps only at break opportunities, so a long path would widen the dialog instead of wrapping.
// A zero-width space after each path separator gives it places to break without changing what is read.
QString with_path_breaks(const QString& text) {
    QString result;
    result.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        result.append(c);
        if (c == QLatin1Char('/') || c == QLatin1Char('\\')) {
            result.append(QChar(0x200B));
        }
    }
    return result;
}

QLabel* add_label(QVBoxLayout* layout, QWidget* owner, const QString& text, const char* name, bool wrap) {
    auto* label = new QLabel(wrap ? with_path_breaks(text) : text, owner);
    if (name != nullptr) {
        label->setObjectName(QString::fromLatin1(name));
    }
    // Lines carry outside text (hosts, paths, tool messages): never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    layout->addWidget(label);
    return label;
}

// The hero block: title above subtitle, on the dialog's gradient.
void add_hero(QVBoxLayout* outer, QDialog* dialog, const char* frame_name, const char* title_name,
              const char* subtitle_name, const QString& title, const QString& subtitle, int spacing) {
    auto* hero = new QFrame(dialog);
    hero->setObjectName(QString::fromLatin1(frame_name));
    auto* layout = new QVBoxLayout(hero);
    layout->setContentsMargins(18, 16, 18, 16);
    if (spacing >= 0) {
        layout->setSpacing(spacing);
    }
    add_label(layout, hero, title, title_name, false);
    add_label(layout, hero, subtitle, subtitle_name, true);
    outer->addWidget(hero);
}

QVBoxLayout* add_card(QVBoxLayout* outer, QDialog* dialog, const char* name, int spacing) {
    auto* card = new QFrame(dialog);
    card->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 14, 16, 14);
    if (spacing >= 0) {
        layout->setSpacing(spacing);
    }
    outer->addWidget(card);
    return layout;
}

void add_ok_button(QVBoxLayout* outer, QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    outer->addWidget(buttons);
}

void finish_dialog(QDialog* dialog, const QString& style_sheet) {
    dialog->setStyleSheet(style_sheet + control_style_rules());
}

}  // namespace

QString operation_success_style_sheet() {
    return with_palette(QString::fromLatin1(DIALOG_AND_BUTTON_RULES) + QStringLiteral(R"(
QFrame#successHero {
    background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 {SUCCESS_HERO_TOP}, stop:1 {SUCCESS_HERO_BOTTOM});
    border: 1px solid {SUCCESS_HERO_BORDER};
    border-radius: 18px;
}
QLabel#successTitle { font-size: 22px; font-weight: 700; color: {WHITE}; }
QLabel#successSubtitle { color: {SUCCESS_SUBTITLE}; font-size: 12px; }
QFrame#successCard { background: {PANEL}; border: 1px solid {DIALOG_BORDER}; border-radius: 14px; }
QLabel#successLine { color: {BRAND}; font-size: 12px; font-weight: 600; }
)"));
}

QString workspace_style_sheet() {
    return with_palette(QString::fromLatin1(DIALOG_AND_BUTTON_RULES) + QStringLiteral(R"(
QFrame#workspaceHero {
    background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 {HERO_TOP}, stop:1 {INFO_HERO_BOTTOM});
    border: 1px solid {INFO_HERO_BORDER};
    border-radius: 18px;
}
QLabel#workspaceTitle { font-size: 22px; font-weight: 700; color: {WHITE}; }
QLabel#workspaceSubtitle { color: {INFO_SUBTITLE}; font-size: 12px; }
QFrame#workspaceInfo { background: {PANEL}; border: 1px solid {DIALOG_BORDER}; border-radius: 14px; }
QLabel#workspaceDetail { color: {BRAND}; font-size: 12px; font-weight: 600; }
)"));
}

std::unique_ptr<QDialog> build_operation_success_dialog(QWidget* parent, const QString& title,
                                                        const QString& subtitle, const QStringList& details) {
    QVBoxLayout* outer = nullptr;
    auto dialog = make_dialog(parent, outer);
    dialog->resize(620, 340);
    add_hero(outer, dialog.get(), "successHero", "successTitle", "successSubtitle", title, subtitle, -1);
    QVBoxLayout* card = add_card(outer, dialog.get(), "successCard", -1);
    for (const QString& line : details) {
        add_label(card, card->parentWidget(), line, "successLine", true);
    }
    add_ok_button(outer, dialog.get());
    finish_dialog(dialog.get(), operation_success_style_sheet());
    apply_access(dialog.get());
    return dialog;
}

std::unique_ptr<QDialog> build_workspace_dialog(QWidget* parent, const QString& title,
                                                const QString& subtitle, const QString& detail) {
    QVBoxLayout* outer = nullptr;
    auto dialog = make_dialog(parent, outer);
    dialog->resize(560, 300);
    add_hero(outer, dialog.get(), "workspaceHero", "workspaceTitle", "workspaceSubtitle", title, subtitle, 4);
    QVBoxLayout* card = add_card(outer, dialog.get(), "workspaceInfo", 8);
    add_label(card, card->parentWidget(), QStringLiteral("Workspace Path"), nullptr, false);
    add_label(card, card->parentWidget(), detail, "workspaceDetail", true);
    add_ok_button(outer, dialog.get());
    finish_dialog(dialog.get(), workspace_style_sheet());
    apply_access(dialog.get());
    return dialog;
}

void run_operation_success_dialog(QWidget* parent, const QString& title, const QString& subtitle,
                                  const QStringList& details) {
    build_operation_success_dialog(parent, title, subtitle, details)->exec();
}

void run_workspace_dialog(QWidget* parent, const QString& title, const QString& subtitle,
                          const QString& detail) {
    build_workspace_dialog(parent, title, subtitle, detail)->exec();
}

}  // namespace tarvenix::shell
