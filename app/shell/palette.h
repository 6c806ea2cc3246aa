#pragma once

#include <array>
#include <string_view>

namespace tarvenix::shell::palette {

// The one palette the main window's theme is built from, each colour named by what it paints. The style
// sheet names them in braces ("{PANEL}") and with_palette() puts the values in. Every text colour is
// checked against the backgrounds it is painted on (4.5 : 1 at the least, WCAG relative luminance).

struct Colour {
    std::string_view name;
    std::string_view hex;
};

inline constexpr std::string_view SURFACE = "#0b1520";
inline constexpr std::string_view TEXT = "#eef5fb";
inline constexpr std::string_view WINDOW = "#081019";
inline constexpr std::string_view PANEL = "#102131";
inline constexpr std::string_view PANEL_BORDER = "#22394d";
inline constexpr std::string_view CARD = "#0d1a26";
inline constexpr std::string_view FIELD_BORDER = "#264056";
inline constexpr std::string_view STATUS_CARD_BORDER = "#294961";
inline constexpr std::string_view HERO_TOP = "#10293d";
inline constexpr std::string_view HERO_BOTTOM = "#15324b";
inline constexpr std::string_view BRAND = "#97e4ff";
inline constexpr std::string_view IDENTITY_TOP = "#11283d";
inline constexpr std::string_view IDENTITY_BOTTOM = "#1a3f5d";
inline constexpr std::string_view IDENTITY_BORDER = "#366b8f";
inline constexpr std::string_view IDENTITY_CARD_BORDER = "#2d536f";
inline constexpr std::string_view IDENTITY_WELCOME = "#8fd7f1";
inline constexpr std::string_view IDENTITY_CAPTION = "#7ea7c3";
inline constexpr std::string_view LAUNCH_START = "#12b88c";
inline constexpr std::string_view LAUNCH_MIDDLE = "#1fd5a6";
inline constexpr std::string_view LAUNCH_END = "#72f0d0";
inline constexpr std::string_view LAUNCH_TEXT = "#041017";
inline constexpr std::string_view LAUNCH_BORDER = "#9af6df";
inline constexpr std::string_view LAUNCH_HOVER_START = "#17c697";
inline constexpr std::string_view LAUNCH_HOVER_MIDDLE = "#2ae0b2";
inline constexpr std::string_view LAUNCH_HOVER_END = "#84f7da";
inline constexpr std::string_view LAUNCH_HOVER_BORDER = "#b8fced";
inline constexpr std::string_view LAUNCH_PRESSED = "#11a780";
inline constexpr std::string_view STOP_START = "#b84654";
inline constexpr std::string_view STOP_MIDDLE = "#da5f70";
inline constexpr std::string_view STOP_END = "#ff96a0";
inline constexpr std::string_view STOP_TEXT = "#fffdfd";
inline constexpr std::string_view STOP_BORDER = "#ffc3c9";
inline constexpr std::string_view STOP_HOVER_START = "#ca5261";
inline constexpr std::string_view STOP_HOVER_MIDDLE = "#ea7081";
inline constexpr std::string_view STOP_HOVER_END = "#ffabb3";
inline constexpr std::string_view STOP_HOVER_BORDER = "#ffd3d7";
inline constexpr std::string_view STOP_PRESSED = "#a5404e";
inline constexpr std::string_view MUTED_TEXT = "#91a6b9";
inline constexpr std::string_view CAPTION_TEXT = "#7f96ab";
inline constexpr std::string_view STATUS_DOT_BORDER = "#b6c4cf";
inline constexpr std::string_view CHIP = "#16354a";
inline constexpr std::string_view STATUS_TEXT = "#2bd7aa";
inline constexpr std::string_view MENU_SELECTED = "#1a3952";
inline constexpr std::string_view ACCENT = "#22c79a";
inline constexpr std::string_view BUTTON = "#17334a";
inline constexpr std::string_view BUTTON_BORDER = "#284a64";
inline constexpr std::string_view BUTTON_HOVER = "#224662";
inline constexpr std::string_view DISABLED = "#132332";
inline constexpr std::string_view DISABLED_TEXT = "#6e8498";
inline constexpr std::string_view DISABLED_BORDER = "#20384a";
inline constexpr std::string_view PRIMARY_TEXT = "#0b1720";
inline constexpr std::string_view PRIMARY_BORDER = "#1eb58d";
inline constexpr std::string_view PRIMARY_HOVER = "#1aad85";
inline constexpr std::string_view PRIMARY_HOVER_TEXT = "#08131a";
inline constexpr std::string_view DANGER = "#c34f4f";
inline constexpr std::string_view DANGER_BORDER = "#b24545";
inline constexpr std::string_view WHITE = "#ffffff";
inline constexpr std::string_view DANGER_HOVER = "#a94040";
inline constexpr std::string_view FIELD = "#09141f";
inline constexpr std::string_view CONSOLE = "#071019";
inline constexpr std::string_view GRID = "#1f3446";
inline constexpr std::string_view ALTERNATE_ROW = "#0d1b28";
inline constexpr std::string_view SELECTION = "#1e5a79";
inline constexpr std::string_view HEADER = "#12283a";
inline constexpr std::string_view TAB_PANE = "#0d1722";
inline constexpr std::string_view SPLITTER = "#152737";
inline constexpr std::string_view FOCUS_RING = "#97e4ff";
inline constexpr std::string_view SCROLL_TRACK = "#09141f";
inline constexpr std::string_view SCROLL_HANDLE = "#4a7596";
inline constexpr std::string_view SCROLL_HANDLE_HOVER = "#6a96b8";

// Every colour above with its name, for the style sheet and for the contrast checks.
inline constexpr std::array<Colour, 70> COLOURS = {{
    Colour{"SURFACE", SURFACE},
    Colour{"TEXT", TEXT},
    Colour{"WINDOW", WINDOW},
    Colour{"PANEL", PANEL},
    Colour{"PANEL_BORDER", PANEL_BORDER},
    Colour{"CARD", CARD},
    Colour{"FIELD_BORDER", FIELD_BORDER},
    Colour{"STATUS_CARD_BORDER", STATUS_CARD_BORDER},
    Colour{"HERO_TOP", HERO_TOP},
    Colour{"HERO_BOTTOM", HERO_BOTTOM},
    Colour{"BRAND", BRAND},
    Colour{"IDENTITY_TOP", IDENTITY_TOP},
    Colour{"IDENTITY_BOTTOM", IDENTITY_BOTTOM},
    Colour{"IDENTITY_BORDER", IDENTITY_BORDER},
    Colour{"IDENTITY_CARD_BORDER", IDENTITY_CARD_BORDER},
    Colour{"IDENTITY_WELCOME", IDENTITY_WELCOME},
    Colour{"IDENTITY_CAPTION", IDENTITY_CAPTION},
    Colour{"LAUNCH_START", LAUNCH_START},
    Colour{"LAUNCH_MIDDLE", LAUNCH_MIDDLE},
    Colour{"LAUNCH_END", LAUNCH_END},
    Colour{"LAUNCH_TEXT", LAUNCH_TEXT},
    Colour{"LAUNCH_BORDER", LAUNCH_BORDER},
    Colour{"LAUNCH_HOVER_START", LAUNCH_HOVER_START},
    Colour{"LAUNCH_HOVER_MIDDLE", LAUNCH_HOVER_MIDDLE},
    Colour{"LAUNCH_HOVER_END", LAUNCH_HOVER_END},
    Colour{"LAUNCH_HOVER_BORDER", LAUNCH_HOVER_BORDER},
    Colour{"LAUNCH_PRESSED", LAUNCH_PRESSED},
    Colour{"STOP_START", STOP_START},
    Colour{"STOP_MIDDLE", STOP_MIDDLE},
    Colour{"STOP_END", STOP_END},
    Colour{"STOP_TEXT", STOP_TEXT},
    Colour{"STOP_BORDER", STOP_BORDER},
    Colour{"STOP_HOVER_START", STOP_HOVER_START},
    Colour{"STOP_HOVER_MIDDLE", STOP_HOVER_MIDDLE},
    Colour{"STOP_HOVER_END", STOP_HOVER_END},
    Colour{"STOP_HOVER_BORDER", STOP_HOVER_BORDER},
    Colour{"STOP_PRESSED", STOP_PRESSED},
    Colour{"MUTED_TEXT", MUTED_TEXT},
    Colour{"CAPTION_TEXT", CAPTION_TEXT},
    Colour{"STATUS_DOT_BORDER", STATUS_DOT_BORDER},
    Colour{"CHIP", CHIP},
    Colour{"STATUS_TEXT", STATUS_TEXT},
    Colour{"MENU_SELECTED", MENU_SELECTED},
    Colour{"ACCENT", ACCENT},
    Colour{"BUTTON", BUTTON},
    Colour{"BUTTON_BORDER", BUTTON_BORDER},
    Colour{"BUTTON_HOVER", BUTTON_HOVER},
    Colour{"DISABLED", DISABLED},
    Colour{"DISABLED_TEXT", DISABLED_TEXT},
    Colour{"DISABLED_BORDER", DISABLED_BORDER},
    Colour{"PRIMARY_TEXT", PRIMARY_TEXT},
    Colour{"PRIMARY_BORDER", PRIMARY_BORDER},
    Colour{"PRIMARY_HOVER", PRIMARY_HOVER},
    Colour{"PRIMARY_HOVER_TEXT", PRIMARY_HOVER_TEXT},
    Colour{"DANGER", DANGER},
    Colour{"DANGER_BORDER", DANGER_BORDER},
    Colour{"WHITE", WHITE},
    Colour{"DANGER_HOVER", DANGER_HOVER},
    Colour{"FIELD", FIELD},
    Colour{"CONSOLE", CONSOLE},
    Colour{"GRID", GRID},
    Colour{"ALTERNATE_ROW", ALTERNATE_ROW},
    Colour{"SELECTION", SELECTION},
    Colour{"HEADER", HEADER},
    Colour{"TAB_PANE", TAB_PANE},
    Colour{"SPLITTER", SPLITTER},
    Colour{"FOCUS_RING", FOCUS_RING},
    Colour{"SCROLL_TRACK", SCROLL_TRACK},
    Colour{"SCROLL_HANDLE", SCROLL_HANDLE},
    Colour{"SCROLL_HANDLE_HOVER", SCROLL_HANDLE_HOVER},
}};

}  // namespace tarvenix::shell::palette
