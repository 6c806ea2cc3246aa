#include "systools/ui/cleanup_dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/shell/keyboard_access.h"
#include "app/shell/theme.h"
#include "systools/ui/page_widgets.h"

namespace tarvenix::systools {

namespace {

const char* const COMMON_STYLE = R"(
QDialog { background: {DIALOG}; color: {TEXT}; }
QWidget { color: {TEXT}; }
QLabel { background: transparent; }
QFrame#cleanupCard { background: {PANEL}; border: 1px solid {DIALOG_BORDER}; border-radius: 14px; }
QFrame#cleanupMetric { background: {PANEL}; border: 1px solid {DIALOG_BORDER}; border-radius: 14px; }
QTextEdit, QPlainTextEdit { background: {DIALOG_BOX}; border: 1px solid {DIALOG_BORDER}; border-radius: 12px; color: {TEXT}; }
QPushButton {
    background: {BUTTON}; border: 1px solid {BUTTON_BORDER}; border-radius: 10px; padding: 8px 14px; color: {TEXT};
}
QPushButton:hover { background: {BUTTON_HOVER}; }
QPushButton#cleanupAction { background: {ACCENT}; color: {DIALOG_PRIMARY_TEXT}; border: 1px solid {PRIMARY_BORDER}; font-weight: 700; }
QPushButton#cleanupAction:hover { background: {DIALOG_PRIMARY_HOVER}; }
)";

QTextEdit* add_text_box(QVBoxLayout* layout, QWidget* owner, const QString& text, const char* name) {
    auto* box = new QTextEdit(owner);
    box->setObjectName(QString::fromLatin1(name));
    box->setReadOnly(true);
    box->setAcceptRichText(false);
    box->setPlainText(text);
    box->setMinimumHeight(48);
    layout->addWidget(box, 1);
    return box;
}

QFrame* add_hero(QVBoxLayout* outer, QWidget* owner, const QString& title, const QString& subtitle) {
    auto* hero = new QFrame(owner);
    hero->setObjectName(QStringLiteral("cleanupHero"));
    auto* layout = new QVBoxLayout(hero);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(4);
    add_label(layout, hero, title, "cleanupTitle", false);
    add_label(layout, hero, subtitle, "cleanupSubtitle", true);
    outer->addWidget(hero);
    return hero;
}

QVBoxLayout* start_dialog(QDialog* dialog, const QString& title, QSize size) {
    dialog->setWindowTitle(title);
    dialog->setWindowIcon(shell::create_app_icon());
    dialog->setModal(true);
    dialog->resize(size);
    auto* outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(18, 18, 18, 18);
    outer->setSpacing(12);
    return outer;
}

}  // namespace

QString cleanup_dialog_style_sheet() {
    return shell::with_palette(QString::fromLatin1(COMMON_STYLE) + QStringLiteral(R"(
QFrame#cleanupHero {
    background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 {CLEANUP_HERO_TOP}, stop:1 {CLEANUP_HERO_BOTTOM});
    border: 1px solid {CLEANUP_HERO_BORDER}; border-radius: 18px;
}
QLabel#cleanupTitle { font-size: 24px; font-weight: 700; color: {WHITE}; }
QLabel#cleanupSubtitle { font-size: 12px; color: {CLEANUP_SUBTITLE}; }
QLabel#cleanupWarning {
    background: {CLEANUP_PREVIEW}; border: 1px solid {CLEANUP_PREVIEW_BORDER}; border-radius: 12px; padding: 10px 12px;
    font-size: 12px; font-weight: 600;
}
QLabel#cleanupPreviewTitle { font-weight: 600; color: {BRAND}; }
QCheckBox::indicator { width: 18px; height: 18px; border-radius: 4px; }
QCheckBox::indicator:unchecked { background: {DIALOG_BOX}; border: 1px solid {CHECK_BORDER}; }
QCheckBox::indicator:checked { background: {ACCENT}; border: 1px solid {PRIMARY_BORDER}; }
)"));
}

QString cleanup_results_style_sheet() {
    return shell::with_palette(QString::fromLatin1(COMMON_STYLE) + QStringLiteral(R"(
QFrame#cleanupHero {
    background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 {HERO_TOP}, stop:1 {CLEANUP_SUMMARY_BOTTOM});
    border: 1px solid {CLEANUP_SUMMARY_BORDER}; border-radius: 18px;
}
QLabel#cleanupTitle { font-size: 24px; font-weight: 700; color: {WHITE}; }
QLabel#cleanupSubtitle { font-size: 12px; color: {CLEANUP_SUBTITLE}; }
QLabel#metricValue { font-size: 22px; font-weight: 700; color: {BRAND}; }
QLabel#metricCaption { font-size: 11px; color: {METRIC_CAPTION}; }
)"));
}

CleanupActionDialog::CleanupActionDialog(QWidget* parent, const QString& title, const QString& subtitle,
                                         const QString& body, const QString& action_label,
                                         const QString& warning_text, QSize size)
    : QDialog(parent) {
    setObjectName(QStringLiteral("cleanupActionDialog"));
    QVBoxLayout* outer = start_dialog(this, title, size);
    add_hero(outer, this, title, subtitle);

    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("cleanupCard"));
    card_layout_ = new QVBoxLayout(card);
    card_layout_->setContentsMargins(16, 14, 16, 14);
    card_layout_->setSpacing(10);
    // The body and, beside it, the preview of what the run removes.
    auto* row = new QHBoxLayout();
    row->setSpacing(10);
    auto* body_column = new QVBoxLayout();
    body_box_ = add_text_box(body_column, card, body, "cleanupBody");
    shell::name_widget(body_box_, title);
    auto* preview_column = new QVBoxLayout();
    preview_column->setSpacing(4);
    add_label(preview_column, card, QStringLiteral("What this run removes:"), "cleanupPreviewTitle", false);
    preview_box_ = add_text_box(preview_column, card, QString(), "cleanupPreview");
    row->addLayout(body_column, 2);
    row->addLayout(preview_column, 3);
    card_layout_->addLayout(row, 1);
    if (!warning_text.isEmpty()) {
        warning_label_ = add_label(card_layout_, card, warning_text, "cleanupWarning", true);
    }
    outer->addWidget(card, 1);

    auto* buttons = new QDialogButtonBox(this);
    action_button_ = buttons->addButton(action_label, QDialogButtonBox::AcceptRole);
    action_button_->setObjectName(QStringLiteral("cleanupAction"));
    action_button_->setDefault(true);
    close_button_ = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    close_button_->setObjectName(QStringLiteral("cleanupClose"));
    // The buttons' own clicks decide, so the action can be refused while the dialog stays open.
    connect(action_button_, &QPushButton::clicked, this, [this] { press_action(); });
    connect(close_button_, &QPushButton::clicked, this, &QDialog::reject);
    outer->addWidget(buttons);
    // Set once every widget has its object name, so the named rules apply.
    setStyleSheet(cleanup_dialog_style_sheet() + shell::control_style_rules());
    shell::apply_access(this);
}

QCheckBox* CleanupActionDialog::add_option(const QString& text, bool checked, const QString& object_name) {
    auto* box = new QCheckBox(text, this);
    box->setObjectName(object_name);
    box->setChecked(checked);
    // Options sit below the body and the preview, before the warning.
    card_layout_->insertWidget(1 + option_count_++, box);
    follow_in_tab_chain(box);
    return box;
}

QPlainTextEdit* CleanupActionDialog::add_editor(const QString& label, const QString& text,
                                                const QString& object_name) {
    const int at = 1 + option_count_;
    auto* caption = new QLabel(label, this);
    caption->setTextFormat(Qt::PlainText);
    caption->setWordWrap(true);
    auto* editor = new QPlainTextEdit(this);
    editor->setObjectName(object_name);
    editor->setPlainText(text);
    editor->setMaximumHeight(52);
    editor->setTabChangesFocus(true);
    shell::label_field(caption, editor);
    card_layout_->insertWidget(at, caption);
    card_layout_->insertWidget(at + 1, editor);
    option_count_ += 2;
    follow_in_tab_chain(editor);
    return editor;
}

void CleanupActionDialog::set_preview_lines(const QStringList& lines) {
    preview_box_->setPlainText(lines.join(QLatin1Char('\n')));
}

void CleanupActionDialog::press_action() {
    if (validator_ && !validator_()) {
        return;
    }
    chosen_ = true;
    accept();
}

void CleanupActionDialog::follow_in_tab_chain(QWidget* widget) {
    // Options and editors come after the buttons were made; Tab still reaches them before the buttons.
    shell::set_tab_chain(
        {last_in_card_ != nullptr ? last_in_card_ : preview_box_, widget, action_button_, close_button_});
    last_in_card_ = widget;
}

std::unique_ptr<QDialog> build_cleanup_results_dialog(QWidget* parent, const QString& title,
                                                      const QString& subtitle,
                                                      const std::vector<std::pair<QString, QString>>& metrics,
                                                      const QString& details) {
    auto dialog = std::make_unique<QDialog>(parent);
    dialog->setObjectName(QStringLiteral("cleanupResultsDialog"));
    QVBoxLayout* outer = start_dialog(dialog.get(), title, QSize(760, 560));
    add_hero(outer, dialog.get(), title, subtitle);

    auto* row = new QHBoxLayout();
    row->setSpacing(10);
    for (const auto& [value, caption] : metrics) {
        auto* card = new QFrame(dialog.get());
        card->setObjectName(QStringLiteral("cleanupMetric"));
        auto* layout = new QVBoxLayout(card);
        layout->setContentsMargins(14, 12, 14, 12);
        add_label(layout, card, value, "metricValue", false);
        add_label(layout, card, caption, "metricCaption", false);
        row->addWidget(card);
    }
    outer->addLayout(row);
    add_text_box(outer, dialog.get(), details, "cleanupDetails");
    outer->setStretch(outer->count() - 1, 1);

    auto* buttons = new QDialogButtonBox(dialog.get());
    QPushButton* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::AcceptRole);
    close->setObjectName(QStringLiteral("cleanupClose"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog.get(), &QDialog::accept);
    outer->addWidget(buttons);
    dialog->setStyleSheet(cleanup_results_style_sheet() + shell::control_style_rules());
    shell::apply_access(dialog.get());
    return dialog;
}

}  // namespace tarvenix::systools
