#pragma once

#include <filesystem>
#include <initializer_list>

#include <QString>

class QFrame;
class QLabel;
class QPushButton;
class QWidget;

namespace tarvenix::shell {

// A stat card or detail card: the card's frame and the label that shows its value.
struct Card {
    QFrame* frame = nullptr;
    QLabel* value = nullptr;
};

// A frame named "panel" with a vertical layout that already holds a heading and a muted subtitle;
// callers add their own widgets to frame->layout().
QFrame* make_panel(const QString& title, const QString& subtitle, QWidget* parent = nullptr);
// A dashboard card: the large value above its muted caption.
Card make_stat_card(const QString& title, const QString& value, QWidget* parent = nullptr);
// A small card: caption above value; the value wraps when `wrap` is set.
Card make_detail_card(const QString& title, const QString& value, bool wrap = false,
                      QWidget* parent = nullptr);
void set_stat(const Card& card, const QString& value);

// A push button; `name` is its object name (the theme's "primary" and "danger" styles). With a
// `fixed_width` it keeps that width unless its caption needs more in the font at hand, and never grows
// or shrinks with the layout.
QPushButton* make_button(const QString& text, QWidget* parent, const char* name = nullptr,
                         int fixed_width = 0);

// The window's common sizes, applied by each page to its own widgets once built (and by the window to its
// frame): every push button under `root` and each of `fields` at least 32 high, every table's rows 28 high.
void apply_common_sizes(QWidget* root, std::initializer_list<QWidget*> fields = {});

// Hands the local file or folder to the desktop's default handler. Whether that worked is not reported.
void open_path(const std::filesystem::path& path);

}  // namespace tarvenix::shell
