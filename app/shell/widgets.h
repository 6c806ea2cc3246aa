#pragma once

#include <filesystem>

#include <QString>

class QFrame;
class QLabel;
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

// Hands the local file or folder to the desktop's default handler. Whether that worked is not reported.
void open_path(const std::filesystem::path& path);

}  // namespace tarvenix::shell
