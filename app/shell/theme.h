#pragma once

#include <string_view>

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QString>

class QWidget;

namespace tarvenix::shell {

// The dark style sheet of the main window. Rule order matters: later rules of equal weight override
// earlier ones (the header first takes the common panel look, then its gradient).
QString theme_style_sheet();

// Rules for the controls every window shares, in the palette's colours: dark scroll bars, tooltips and
// menus, and a focus ring on every kind of widget that takes the focus. The main window's sheet ends
// with them; a dialog with a sheet of its own appends them to it (a widget's own sheet wins over its
// window's).
QString control_style_rules();

// `sheet` with each palette name in braces ("{PANEL}") replaced by its colour.
QString with_palette(QString sheet);

// A colour of the palette (palette::ACCENT) for code that paints.
QColor colour(std::string_view hex);

// Makes "Segoe UI" fall back to a face of similar widths where it is not installed. Call before the
// first widget is built; calling again does nothing more.
void install_font_fallbacks();

// The application-wide part of the look, for every window of the program, before its first widget is
// built: the font fallbacks; one style on every platform, Fusion, which the sheets are drawn over (the
// Windows style draws the system's light scroll bars and table corner into the dark windows); and the
// theme's base font as the application's, in place of the fonts the platform gives menus, item views,
// headers, message boxes and tool tips (Windows: its menu and message fonts, which win over a window's
// font), so it reaches every widget that sets none of its own, views built after the window's sheet too.
// Calling again does nothing more unless something changed them meanwhile.
void prepare_application_look();

// The base font of the themed window: "Segoe UI" at 11 pixels.
QFont theme_base_font();

// Sets the base font and the style sheet on `window` and has its style polish it again so the rules
// apply at once. Fonts that widgets set in code stay in place.
void apply_theme(QWidget& window);

// Sets `sheet` on `widget` and has its style polish it again so the rules apply at once (a window with a
// sheet of its own, such as the compact window, uses this without the base font).
void apply_style_sheet(QWidget& widget, const QString& sheet);

// The application's icon, drawn in code (a teal shield with a check mark on a dark rounded square), so no
// image file is shipped. Each call draws a new 96 by 96 pixel image.
QIcon create_app_icon();

// The size the icon is designed at.
inline constexpr int APP_ICON_SIZE = 96;
// The same drawing painted at `size` by `size` pixels (the installed icons of every size are painted
// from it at build time).
QImage draw_app_icon(int size);

}  // namespace tarvenix::shell
