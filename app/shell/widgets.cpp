/*
 * Builds the panels, cards and buttons the window and its pages share, and evens out their sizes.
 * Object names let the style sheet pick out the widgets, while heading and value fonts are set in
 * code. The builders return raw pointers owned by the Qt parent; with a null parent the caller
 * owns the widget until a parent takes it. The card builders also hand back the value label, which
 * set_stat rewrites later.
 */
#include "app/shell/widgets.h"

#include <QDesktopServices>
#include <QFont>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

#include "app/shell/labels.h"
#include "app/shell/paths.h"

namespace tarvenix::shell {

namespace {

// The size is in points and so follows the screen's DPI, unlike the pixel-sized base font: 15
// points are 20 pixels at 96 DPI.
QFont bold_font(int points) {
    QFont font(QStringLiteral("Segoe UI"), points);
    font.setWeight(QFont::Bold);  // 700
    return font;
}

}  // namespace

QFrame* make_panel(const QString& title, const QString& subtitle, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("panel"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    auto* heading = new QLabel(title, frame);
    heading->setFont(bold_font(10));
    auto* note = new QLabel(subtitle, frame);
    note->setObjectName(QStringLiteral("muted"));
    note->setWordWrap(true);
    layout->addWidget(heading);
    layout->addWidget(note);
    return frame;
}

Card make_stat_card(const QString& title, const QString& value, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("panel"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(4);
    auto* value_label = new QLabel(value, frame);
    value_label->setFont(bold_font(15));
    auto* caption = new QLabel(title, frame);
    caption->setObjectName(QStringLiteral("muted"));
    layout->addWidget(value_label);
    layout->addWidget(caption);
    return {frame, value_label};
}

Card make_detail_card(const QString& title, const QString& value, bool wrap, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("detailCard"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(3);
    auto* caption = new QLabel(title, frame);
    caption->setObjectName(QStringLiteral("detailCaption"));
    // A wrapping value (a path, most often) also breaks inside words, so a long path wraps in the card.
    QLabel* value_label = wrap ? new WrapAnywhereLabel(value, frame) : new QLabel(value, frame);
    value_label->setObjectName(QStringLiteral("detailValue"));
    value_label->setWordWrap(wrap);
    layout->addWidget(caption);
    layout->addWidget(value_label);
    return {frame, value_label};
}

// The card must come from one of the builders: a default Card holds a null label, which is
// dereferenced here.
void set_stat(const Card& card, const QString& value) {
    card.value->setText(value);
}

void open_path(const std::filesystem::path& path) {
    // fromLocalFile keeps characters such as # or % part of the file name instead of reading them
    // as URL syntax.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path_to_qstring(path)));
}

QPushButton* make_button(const QString& text, QWidget* parent, const char* name, int fixed_width) {
    auto* result = new QPushButton(text, parent);
    if (name != nullptr) {
        result->setObjectName(QString::fromLatin1(name));
    }
    if (fixed_width > 0) {
        // Captions sized for "Segoe UI" are wider in other fonts: the width grows for them, never below.
        result->setMinimumWidth(fixed_width);
        // The fixed policy holds the button at its size hint, raised to the minimum: with 120
        // asked for, a hint of 90 gives 120 and a hint of 140 gives 140.
        result->setSizePolicy(QSizePolicy::Fixed, result->sizePolicy().verticalPolicy());
    }
    return result;
}

// The search covers all descendants but not `root` itself, and only those that exist now, so call
// it after the last button is added. Entries in `fields` must not be null.
void apply_common_sizes(QWidget* root, std::initializer_list<QWidget*> fields) {
    for (QPushButton* each : root->findChildren<QPushButton*>()) {
        each->setMinimumHeight(32);
    }
    for (QWidget* field : fields) {
        field->setMinimumHeight(32);
    }
    for (QTableView* table : root->findChildren<QTableView*>()) {
        table->verticalHeader()->setDefaultSectionSize(28);
    }
}

}  // namespace tarvenix::shell
