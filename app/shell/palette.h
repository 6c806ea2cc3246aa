/*
 * Defines the user interface's colours as compile-time strings and gathers them into two tables.
 * The constants come first because an alias such as HEALTH_GOOD_TEXT = ACCENT, and both tables,
 * can only use names already declared. COLOURS pairs a constant's name with its value so that a
 * name written in a style sheet can be looked up at run time, while TEXT_PAIRS joins text and
 * background colours so that a check can walk through them. Editing one value therefore carries
 * over to its aliases and table rows. A new colour needs a constant, a COLOURS row with the array
 * size raised, and, if it is text, a TEXT_PAIRS row for each background.
 */
#pragma once

#include <array>
#include <string_view>

namespace tarvenix::shell::palette {

// The one palette every window and dialog is built from (the main window's theme, the dialogs' own
// sheets, the coloured table rows, the drawn icon and the compact window), each colour named by what it
// paints. Style sheets name them in braces ("{PANEL}") and with_palette() puts the values in; code that
// paints takes the constants. No other file of the product spells a colour. Every text colour is checked
// against the backgrounds it is painted on (TEXT_PAIRS; 4.5 : 1 at the least, WCAG relative luminance,
// save the few pairs whose values the product's look fixes).

struct Colour {
    // Must match the constant's identifier letter for letter, because it is what a sheet writes
    // between braces. The closing brace ends the name, so "{BUTTON}" does not occur inside
    // "{BUTTON_BORDER}" and the order of replacement does not matter for such prefixes.
    std::string_view name;
    // Style sheet syntax, #rrggbb except for STATUS_CARD_FILL and IDENTITY_CARD_FILL, which are
    // written as rgba(...). QColor's own string parser does not read the rgba form, so code that
    // turns entries into a QColor has to treat those two separately.
    std::string_view hex;
};

// The constants are views of string literals, which live as long as the program, so a copy may be
// kept anywhere. Being inline, they are one object across all the sources that include the header.
inline constexpr std::string_view SURFACE = "#0b1520";
// The Windows headers define a macro with this name too, but it takes an argument, so the
// preprocessor leaves the constant alone as long as no opening parenthesis follows it.
inline constexpr std::string_view TEXT = "#eef5fb";
// Also serves as a text colour: DIALOG_PRIMARY_TEXT is an alias of it, so lightening this
// background lowers the contrast of the dialogs' primary buttons.
inline constexpr std::string_view WINDOW = "#081019";
// COMPACT_CARD is an alias, so a change here also recolours the compact window's cards. Many
// TEXT_PAIRS rows use this background and need checking with it.
inline constexpr std::string_view PANEL = "#102131";
inline constexpr std::string_view PANEL_BORDER = "#22394d";
inline constexpr std::string_view CARD = "#0d1a26";
inline constexpr std::string_view FIELD_BORDER = "#264056";
inline constexpr std::string_view STATUS_CARD_BORDER = "#294961";
// The header's cards are the window's near-black, a little see-through over the header's gradient.
inline constexpr std::string_view STATUS_CARD_FILL = "rgba(7, 18, 28, 0.78)";
// What the eye sees depends on what lies beneath. Over IDENTITY_TOP (#11283d) the channels come to
// 7 * 0.82 + 17 * 0.18 = 8.8, 18 * 0.82 + 40 * 0.18 = 22 and 28 * 0.82 + 61 * 0.18 = 33.9, roughly
// #091622. A contrast ratio needs an opaque background, so neither translucent fill appears in
// TEXT_PAIRS.
inline constexpr std::string_view IDENTITY_CARD_FILL = "rgba(7, 18, 28, 0.82)";
inline constexpr std::string_view HERO_TOP = "#10293d";
inline constexpr std::string_view HERO_BOTTOM = "#15324b";
// Text on the panels, the header and the mode chip, and through ICON_CHECK also part of the drawn
// icon.
inline constexpr std::string_view BRAND = "#97e4ff";
inline constexpr std::string_view IDENTITY_TOP = "#11283d";
inline constexpr std::string_view IDENTITY_BOTTOM = "#1a3f5d";
inline constexpr std::string_view IDENTITY_BORDER = "#366b8f";
inline constexpr std::string_view IDENTITY_CARD_BORDER = "#2d536f";
inline constexpr std::string_view IDENTITY_WELCOME = "#8fd7f1";
// TEXT_PAIRS lists the identity captions against the opaque CARD, since a translucent fill has no
// luminance of its own.
inline constexpr std::string_view IDENTITY_CAPTION = "#7ea7c3";
// The darkest of the three resting stops. LAUNCH_TEXT is nearly black, so its contrast is lowest
// here and rises towards LAUNCH_END; that is why one TEXT_PAIRS row against this stop covers the
// resting gradient.
inline constexpr std::string_view LAUNCH_START = "#12b88c";
inline constexpr std::string_view LAUNCH_MIDDLE = "#1fd5a6";
inline constexpr std::string_view LAUNCH_END = "#72f0d0";
inline constexpr std::string_view LAUNCH_TEXT = "#041017";
inline constexpr std::string_view LAUNCH_BORDER = "#9af6df";
// The three hover stops are each a little lighter than the resting stop they replace (#12b88c
// becomes #17c697), so the gradient keeps its shape under the pointer. Move a resting stop and its
// hover stop together.
inline constexpr std::string_view LAUNCH_HOVER_START = "#17c697";
inline constexpr std::string_view LAUNCH_HOVER_MIDDLE = "#2ae0b2";
inline constexpr std::string_view LAUNCH_HOVER_END = "#84f7da";
inline constexpr std::string_view LAUNCH_HOVER_BORDER = "#b8fced";
// A single colour instead of three stops, darker than LAUNCH_START in all three channels, so a
// press reads as the opposite of the lighter hover state.
inline constexpr std::string_view LAUNCH_PRESSED = "#11a780";
// The stop colours follow the launch set role for role: three resting stops, text, border, three
// lighter hover stops, a hover border and one darker pressed colour.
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
// Used on two backgrounds, detail cards (CARD) and disabled menu entries (PANEL). On PANEL its
// luminance of about 0.293 against 0.014 gives (0.293 + 0.05) / (0.014 + 0.05), about 5.3 : 1.
// Disabled buttons do not use it; they have DISABLED_TEXT.
inline constexpr std::string_view CAPTION_TEXT = "#7f96ab";
inline constexpr std::string_view STATUS_DOT_BORDER = "#b6c4cf";
// HEALTH_NEUTRAL is an alias, so this fill has to suit both BRAND on the mode chip and
// EVENT_INFO_TEXT on a waiting event health.
inline constexpr std::string_view CHIP = "#16354a";
// More than a text colour: DIALOG_PRIMARY_HOVER and SUCCESS_HERO_BORDER are aliases of it, so it
// is also a button fill under dark text and a border.
inline constexpr std::string_view STATUS_TEXT = "#2bd7aa";
inline constexpr std::string_view MENU_SELECTED = "#1a3952";
// Works in both directions, so a change is bounded from both sides. It is the fill under the dark
// PRIMARY_TEXT and DIALOG_PRIMARY_TEXT, and through HEALTH_GOOD_TEXT it is itself the text on the
// dark HEALTH_GOOD. ONLINE_DOT and ICON_SHIELD follow it as well.
inline constexpr std::string_view ACCENT = "#22c79a";
inline constexpr std::string_view BUTTON = "#17334a";
inline constexpr std::string_view BUTTON_BORDER = "#284a64";
inline constexpr std::string_view BUTTON_HOVER = "#224662";
inline constexpr std::string_view DISABLED = "#132332";
inline constexpr std::string_view DISABLED_TEXT = "#6e8498";
inline constexpr std::string_view DISABLED_BORDER = "#20384a";
// Dark, because it sits on the bright ACCENT fill. ICON_CORE is an alias, so the drawn icon
// changes with it.
inline constexpr std::string_view PRIMARY_TEXT = "#0b1720";
inline constexpr std::string_view PRIMARY_BORDER = "#1eb58d";
// Darker than ACCENT, which costs dark text some contrast; PRIMARY_HOVER_TEXT is correspondingly
// darker than PRIMARY_TEXT. Use the two hover colours together.
inline constexpr std::string_view PRIMARY_HOVER = "#1aad85";
inline constexpr std::string_view PRIMARY_HOVER_TEXT = "#08131a";
// Close to the lightest red that white text allows. Its luminance is about 0.178, so WHITE on it
// reaches 1.05 / 0.228, about 4.6 : 1, just above the 4.5 limit.
inline constexpr std::string_view DANGER = "#c34f4f";
inline constexpr std::string_view DANGER_BORDER = "#b24545";
// Not interchangeable with TEXT on mid-tone fills. TEXT has a luminance of about 0.90 and would
// reach only about 4.2 : 1 on DANGER, where WHITE reaches 4.6.
inline constexpr std::string_view WHITE = "#ffffff";
// Darker than DANGER rather than lighter, so white text gains contrast under the pointer.
inline constexpr std::string_view DANGER_HOVER = "#a94040";
inline constexpr std::string_view FIELD = "#09141f";
inline constexpr std::string_view CONSOLE = "#071019";
inline constexpr std::string_view GRID = "#1f3446";
inline constexpr std::string_view ALTERNATE_ROW = "#0d1b28";
// Selected table rows switch their text to WHITE, and TEXT_PAIRS checks this fill against that
// colour.
inline constexpr std::string_view SELECTION = "#1e5a79";
inline constexpr std::string_view HEADER = "#12283a";
inline constexpr std::string_view TAB_PANE = "#0d1722";
inline constexpr std::string_view SPLITTER = "#152737";
// Has the same value as BRAND but is spelt out, not an alias, so changing BRAND leaves the focus
// ring as it is.
inline constexpr std::string_view FOCUS_RING = "#97e4ff";
// Equal to FIELD in value only; the two are edited separately.
inline constexpr std::string_view SCROLL_TRACK = "#09141f";
inline constexpr std::string_view SCROLL_HANDLE = "#4a7596";
inline constexpr std::string_view SCROLL_HANDLE_HOVER = "#6a96b8";

// Dialogs with sheets of their own (operator, help, alert, confirmation, cleanup and manager dialogs).
inline constexpr std::string_view DIALOG = "#09131d";
inline constexpr std::string_view DIALOG_BOX = "#0b1823";
inline constexpr std::string_view DIALOG_BORDER = "#284056";
// An alias keeps the two colours equal for good. Where a dialog colour should be free to drift
// from the window's, give it a value of its own instead.
inline constexpr std::string_view DIALOG_PRIMARY_TEXT = WINDOW;
// Lighter than the ACCENT fill it replaces, whereas the main window's PRIMARY_HOVER is darker.
// With dark text on it, the contrast rises under the pointer.
inline constexpr std::string_view DIALOG_PRIMARY_HOVER = STATUS_TEXT;
inline constexpr std::string_view HELP_HERO_TOP = "#13304a";
// The lighter end of the help gradient, and so the harder one for light text; TEXT_PAIRS checks
// the subtitle against this end and the title against HELP_HERO_TOP.
inline constexpr std::string_view HELP_HERO_BOTTOM = "#1f4d6d";
inline constexpr std::string_view HELP_HERO_BORDER = "#2f6488";
// Shared by the help and the about hero, so it has to stay readable on both HELP_HERO_BOTTOM and
// ABOUT_HERO_BOTTOM.
inline constexpr std::string_view HERO_SUBTITLE = "#b9d8ea";
inline constexpr std::string_view ABOUT_HERO_BOTTOM = "#153f5f";
inline constexpr std::string_view ABOUT_HERO_BORDER = "#2b5672";
inline constexpr std::string_view SUCCESS_HERO_TOP = "#12324b";
// The lighter end of the gradient and therefore the tight one for light text. Its luminance is
// about 0.164, which gives WHITE 1.05 / 0.214, about 4.9 : 1, and SUCCESS_SUBTITLE (luminance
// 0.924) about 4.55 : 1. Even a slightly lighter green would push the subtitle under 4.5.
inline constexpr std::string_view SUCCESS_HERO_BOTTOM = "#1c7f68";
inline constexpr std::string_view SUCCESS_HERO_BORDER = STATUS_TEXT;
// The memory result's subtitle takes this colour too, on MEMORY_HERO_BOTTOM, so a change has two
// backgrounds to satisfy.
inline constexpr std::string_view SUCCESS_SUBTITLE = "#d6fff5";
// Per TEXT_PAIRS, the workspace and the manager dialogs both put their titles and subtitles on
// this colour, so an edit shows in both.
inline constexpr std::string_view INFO_HERO_BOTTOM = "#1d4f71";
inline constexpr std::string_view INFO_HERO_BORDER = "#2d678d";
inline constexpr std::string_view INFO_SUBTITLE = "#d3ebf8";
inline constexpr std::string_view MEMORY_HERO_TOP = "#0f3b30";
inline constexpr std::string_view MEMORY_HERO_BOTTOM = "#1d7c67";
inline constexpr std::string_view MEMORY_HERO_BORDER = "#28a78b";
inline constexpr std::string_view ALERT_HERO_TOP = "#551919";
inline constexpr std::string_view ALERT_HERO_MIDDLE = "#7a1d1d";
// Has three jobs: the end of the alert's hero gradient, the fill of the alert's primary button
// and, through DANGEROUS_ROW, the background of dangerous detections in the tables. The hero
// therefore names only a top and a middle stop of its own.
inline constexpr std::string_view ALERT_PRIMARY = "#b83b3b";
// Named as a border but also a fill: ALERT_PRIMARY_HOVER and CONFIRM_DANGER are aliases, and both
// carry white text. Lightening the border lowers the contrast on those two buttons.
inline constexpr std::string_view ALERT_BORDER = "#cf5252";
inline constexpr std::string_view ALERT_PRIMARY_HOVER = ALERT_BORDER;
// Also the confirmation's subtitle, on CONFIRM_HERO_BOTTOM, besides the alert's own hero.
inline constexpr std::string_view ALERT_SUBTITLE = "#ffd7d7";
inline constexpr std::string_view ALERT_VALUE = "#ff8a8a";
// METRIC_CAPTION is an alias, so the cleanup dialog's metric captions change along with the alert
// card captions.
inline constexpr std::string_view ALERT_CAPTION = "#9fb3c5";
inline constexpr std::string_view ALERT_BANNER = "#1a2938";
inline constexpr std::string_view ALERT_BANNER_BORDER = "#314d63";
// Lies under two text colours, WHITE in alert buttons and TEXT in network alert buttons. TEXT is
// the dimmer one, so it sets how light this fill may become.
inline constexpr std::string_view ALERT_BUTTON = "#173249";
inline constexpr std::string_view ALERT_BUTTON_BORDER = "#2f5673";
inline constexpr std::string_view ALERT_BUTTON_HOVER = "#214463";
inline constexpr std::string_view NETWORK_ALERT_HERO_TOP = "#4f1616";
inline constexpr std::string_view NETWORK_ALERT_HERO_MIDDLE = "#7f1f1f";
inline constexpr std::string_view NETWORK_ALERT_VALUE = "#ffb0b0";
inline constexpr std::string_view NETWORK_ALERT_CAPTION = "#b9c9d6";
inline constexpr std::string_view CONFIRM_HERO_TOP = "#3b1f1f";
inline constexpr std::string_view CONFIRM_HERO_BOTTOM = "#7a2f2f";
inline constexpr std::string_view CONFIRM_DANGER = ALERT_BORDER;
inline constexpr std::string_view CONFIRM_DANGER_BORDER = "#de6767";
inline constexpr std::string_view CONFIRM_DANGER_HOVER = "#e26767";
// A value of its own although it is near CONFIRM_DANGER; neither follows the other. Its TEXT_PAIRS
// row uses TEXT, while the confirmation's button uses WHITE.
inline constexpr std::string_view MANAGER_DANGER = "#c65151";
inline constexpr std::string_view MANAGER_DANGER_BORDER = "#de6969";
inline constexpr std::string_view CLEANUP_HERO_TOP = "#10304a";
// CLEANUP_SUBTITLE is painted on this colour and on CLEANUP_SUMMARY_BOTTOM. This one is the
// lighter of the two, so it is the first limit the subtitle meets.
inline constexpr std::string_view CLEANUP_HERO_BOTTOM = "#1d5b82";
inline constexpr std::string_view CLEANUP_HERO_BORDER = "#2d6e98";
inline constexpr std::string_view CLEANUP_SUMMARY_BOTTOM = "#154b69";
inline constexpr std::string_view CLEANUP_SUMMARY_BORDER = "#2f6280";
inline constexpr std::string_view CLEANUP_SUBTITLE = "#c0dcec";
inline constexpr std::string_view CLEANUP_PREVIEW = "#1d2d3c";
inline constexpr std::string_view CLEANUP_PREVIEW_BORDER = "#32546f";
inline constexpr std::string_view CHECK_BORDER = "#517089";
inline constexpr std::string_view METRIC_CAPTION = ALERT_CAPTION;

// The internet status card's dot and label.
inline constexpr std::string_view ONLINE_DOT = ACCENT;
inline constexpr std::string_view ONLINE_DOT_BORDER = "#9af0cf";
// "Connected" lies on the status card, whose fill is translucent, so TEXT_PAIRS lists this colour
// and OFFLINE_TEXT against the opaque CARD. LISTENING_TEXT is an alias and brings LISTENING_ROW in
// as a further background.
inline constexpr std::string_view ONLINE_TEXT = "#dffcf2";
inline constexpr std::string_view OFFLINE_DOT = "#d45555";
inline constexpr std::string_view OFFLINE_DOT_BORDER = "#ffb2b2";
inline constexpr std::string_view OFFLINE_TEXT = "#ffe0e0";

// Table rows coloured by what they hold: dangerous detections, connection states, event levels.
inline constexpr std::string_view DANGEROUS_ROW = ALERT_PRIMARY;
inline constexpr std::string_view SYN_SENT_ROW = "#7a5a22";
// Row text is chosen per state, not shared: TEXT_PAIRS puts TEXT on this row, WHITE on
// SYN_SENT_ROW and LISTENING_TEXT on LISTENING_ROW. Changing a row colour means checking it
// against its own partner.
inline constexpr std::string_view ESTABLISHED_ROW = "#143348";
inline constexpr std::string_view LISTENING_ROW = "#184533";
inline constexpr std::string_view LISTENING_TEXT = ONLINE_TEXT;
inline constexpr std::string_view EVENT_CRITICAL_TEXT = "#ff6b6b";
inline constexpr std::string_view EVENT_CRITICAL = "#34171b";
inline constexpr std::string_view EVENT_ERROR_TEXT = "#f36a6a";
// Differs from EVENT_CRITICAL only in the red channel, 2f against 34, so the two levels are told
// apart mainly by their text colours.
inline constexpr std::string_view EVENT_ERROR = "#2f171b";
inline constexpr std::string_view EVENT_WARNING_TEXT = "#f0c85a";
inline constexpr std::string_view EVENT_WARNING = "#352b12";
inline constexpr std::string_view EVENT_INFO_TEXT = "#9ddcff";
inline constexpr std::string_view EVENT_INFO = "#14283a";
inline constexpr std::string_view HEALTH_GOOD_TEXT = ACCENT;
inline constexpr std::string_view HEALTH_GOOD = "#133f33";
// Has no text colour of its own and is painted under EVENT_WARNING_TEXT. The event text colours do
// double duty in this way, so changing one means checking its event row and its health background.
inline constexpr std::string_view HEALTH_WARNING = "#4a3a10";
inline constexpr std::string_view HEALTH_HARDWARE_TEXT = "#ff9f43";
inline constexpr std::string_view HEALTH_HARDWARE = "#4b2c12";
// Paired with EVENT_ERROR_TEXT, not with EVENT_CRITICAL_TEXT as the name might suggest.
inline constexpr std::string_view HEALTH_CRITICAL = "#4a1f24";
// Carries EVENT_INFO_TEXT while the event health is still waiting, on the same fill as the mode
// chip.
inline constexpr std::string_view HEALTH_NEUTRAL = CHIP;

// The drawn application icon.
inline constexpr std::string_view ICON_TILE = "#0f2234";
// Three of the four icon colours are aliases, so the icon follows the theme; only ICON_TILE has a
// value of its own.
inline constexpr std::string_view ICON_SHIELD = ACCENT;
inline constexpr std::string_view ICON_CORE = PRIMARY_TEXT;
inline constexpr std::string_view ICON_CHECK = BRAND;

// The compact repair window.
inline constexpr std::string_view COMPACT_BG = "#09131f";
inline constexpr std::string_view COMPACT_SURFACE = "#0d2233";
// The resting background of the ghost buttons and headings, with COMPACT_INK on it, and of the
// tabs, with the dimmer COMPACT_MUTED. The muted text is the one to check when this is lightened.
inline constexpr std::string_view COMPACT_SURFACE_ALT = "#112d43";
inline constexpr std::string_view COMPACT_SURFACE_DEEP = "#091a29";
inline constexpr std::string_view COMPACT_PANEL_SOFT = "#1d4b61";
inline constexpr std::string_view COMPACT_CARD = PANEL;
inline constexpr std::string_view COMPACT_GOLD = "#f6bd60";
inline constexpr std::string_view COMPACT_WHITE = WHITE;
// One digit away from TEXT (#eef5fb) yet separate, so the compact console does not follow the main
// window's text colour.
inline constexpr std::string_view COMPACT_LOG_FG = "#eef5f6";
inline constexpr std::string_view COMPACT_INK = "#e8f3fb";
inline constexpr std::string_view COMPACT_MUTED = "#8aa2b8";
// Lies under two very different texts, COMPACT_WHITE on the action buttons and the nearly black
// COMPACT_TAB_SELECTED_TEXT on the selected tab. Making it lighter helps the tab and hurts the
// buttons, and making it darker does the reverse.
inline constexpr std::string_view COMPACT_ACCENT = "#12c2a2";
// Tied to COMPACT_PANEL_SOFT rather than derived from COMPACT_ACCENT, so a new accent leaves it
// unchanged.
inline constexpr std::string_view COMPACT_ACCENT_SOFT = COMPACT_PANEL_SOFT;
inline constexpr std::string_view COMPACT_ACCENT_DARK = "#0b8a73";
inline constexpr std::string_view COMPACT_SAGE = "#8dd5ff";
inline constexpr std::string_view COMPACT_LINE = "#21445f";
inline constexpr std::string_view COMPACT_LOG_BG = "#061018";
inline constexpr std::string_view COMPACT_ENTRY = "#07111b";
inline constexpr std::string_view COMPACT_MODE_CHIP = "#123652";
inline constexpr std::string_view COMPACT_CORE_TITLE = "#f5ede4";
inline constexpr std::string_view COMPACT_CORE_TEXT = "#b7c7ca";
// Serves as the background of three text colours: COMPACT_SAGE for the detail, COMPACT_GOLD for
// counts and COMPACT_INK for the other texts.
inline constexpr std::string_view COMPACT_INSIGHT = "#153952";
inline constexpr std::string_view COMPACT_DISK = "#294f57";
// Lighter than the resting COMPACT_DISK, as COMPACT_GHOST_PRESSED is lighter than the ghost
// buttons' COMPACT_SURFACE_ALT. The brighter action and warning buttons go the other way and
// darken when pressed.
inline constexpr std::string_view COMPACT_DISK_PRESSED = "#395d64";
inline constexpr std::string_view COMPACT_GHOST_PRESSED = "#1a4564";
inline constexpr std::string_view COMPACT_WARNING = "#c94c4c";
inline constexpr std::string_view COMPACT_WARNING_PRESSED = "#a73838";
inline constexpr std::string_view COMPACT_SELECTION = "#174968";
// Nearly black because the selected tab is filled with the bright COMPACT_ACCENT; the light
// COMPACT_MUTED belongs to tabs on the dark COMPACT_SURFACE_ALT.
inline constexpr std::string_view COMPACT_TAB_SELECTED_TEXT = "#031019";

// Every colour above with its name, for the style sheets and for the contrast checks.
inline constexpr std::array<Colour, 186> COLOURS = {{
    Colour{"SURFACE", SURFACE},
    Colour{"TEXT", TEXT},
    Colour{"WINDOW", WINDOW},
    Colour{"PANEL", PANEL},
    Colour{"PANEL_BORDER", PANEL_BORDER},
    Colour{"CARD", CARD},
    Colour{"FIELD_BORDER", FIELD_BORDER},
    Colour{"STATUS_CARD_BORDER", STATUS_CARD_BORDER},
    Colour{"STATUS_CARD_FILL", STATUS_CARD_FILL},
    Colour{"IDENTITY_CARD_FILL", IDENTITY_CARD_FILL},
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
    Colour{"DIALOG", DIALOG},
    Colour{"DIALOG_BOX", DIALOG_BOX},
    Colour{"DIALOG_BORDER", DIALOG_BORDER},
    Colour{"DIALOG_PRIMARY_TEXT", DIALOG_PRIMARY_TEXT},
    Colour{"DIALOG_PRIMARY_HOVER", DIALOG_PRIMARY_HOVER},
    Colour{"HELP_HERO_TOP", HELP_HERO_TOP},
    Colour{"HELP_HERO_BOTTOM", HELP_HERO_BOTTOM},
    Colour{"HELP_HERO_BORDER", HELP_HERO_BORDER},
    Colour{"HERO_SUBTITLE", HERO_SUBTITLE},
    Colour{"ABOUT_HERO_BOTTOM", ABOUT_HERO_BOTTOM},
    Colour{"ABOUT_HERO_BORDER", ABOUT_HERO_BORDER},
    Colour{"SUCCESS_HERO_TOP", SUCCESS_HERO_TOP},
    Colour{"SUCCESS_HERO_BOTTOM", SUCCESS_HERO_BOTTOM},
    Colour{"SUCCESS_HERO_BORDER", SUCCESS_HERO_BORDER},
    Colour{"SUCCESS_SUBTITLE", SUCCESS_SUBTITLE},
    Colour{"INFO_HERO_BOTTOM", INFO_HERO_BOTTOM},
    Colour{"INFO_HERO_BORDER", INFO_HERO_BORDER},
    Colour{"INFO_SUBTITLE", INFO_SUBTITLE},
    Colour{"MEMORY_HERO_TOP", MEMORY_HERO_TOP},
    Colour{"MEMORY_HERO_BOTTOM", MEMORY_HERO_BOTTOM},
    Colour{"MEMORY_HERO_BORDER", MEMORY_HERO_BORDER},
    Colour{"ALERT_HERO_TOP", ALERT_HERO_TOP},
    Colour{"ALERT_HERO_MIDDLE", ALERT_HERO_MIDDLE},
    Colour{"ALERT_PRIMARY", ALERT_PRIMARY},
    Colour{"ALERT_BORDER", ALERT_BORDER},
    Colour{"ALERT_PRIMARY_HOVER", ALERT_PRIMARY_HOVER},
    Colour{"ALERT_SUBTITLE", ALERT_SUBTITLE},
    Colour{"ALERT_VALUE", ALERT_VALUE},
    Colour{"ALERT_CAPTION", ALERT_CAPTION},
    Colour{"ALERT_BANNER", ALERT_BANNER},
    Colour{"ALERT_BANNER_BORDER", ALERT_BANNER_BORDER},
    Colour{"ALERT_BUTTON", ALERT_BUTTON},
    Colour{"ALERT_BUTTON_BORDER", ALERT_BUTTON_BORDER},
    Colour{"ALERT_BUTTON_HOVER", ALERT_BUTTON_HOVER},
    Colour{"NETWORK_ALERT_HERO_TOP", NETWORK_ALERT_HERO_TOP},
    Colour{"NETWORK_ALERT_HERO_MIDDLE", NETWORK_ALERT_HERO_MIDDLE},
    Colour{"NETWORK_ALERT_VALUE", NETWORK_ALERT_VALUE},
    Colour{"NETWORK_ALERT_CAPTION", NETWORK_ALERT_CAPTION},
    Colour{"CONFIRM_HERO_TOP", CONFIRM_HERO_TOP},
    Colour{"CONFIRM_HERO_BOTTOM", CONFIRM_HERO_BOTTOM},
    Colour{"CONFIRM_DANGER", CONFIRM_DANGER},
    Colour{"CONFIRM_DANGER_BORDER", CONFIRM_DANGER_BORDER},
    Colour{"CONFIRM_DANGER_HOVER", CONFIRM_DANGER_HOVER},
    Colour{"MANAGER_DANGER", MANAGER_DANGER},
    Colour{"MANAGER_DANGER_BORDER", MANAGER_DANGER_BORDER},
    Colour{"CLEANUP_HERO_TOP", CLEANUP_HERO_TOP},
    Colour{"CLEANUP_HERO_BOTTOM", CLEANUP_HERO_BOTTOM},
    Colour{"CLEANUP_HERO_BORDER", CLEANUP_HERO_BORDER},
    Colour{"CLEANUP_SUMMARY_BOTTOM", CLEANUP_SUMMARY_BOTTOM},
    Colour{"CLEANUP_SUMMARY_BORDER", CLEANUP_SUMMARY_BORDER},
    Colour{"CLEANUP_SUBTITLE", CLEANUP_SUBTITLE},
    Colour{"CLEANUP_PREVIEW", CLEANUP_PREVIEW},
    Colour{"CLEANUP_PREVIEW_BORDER", CLEANUP_PREVIEW_BORDER},
    Colour{"CHECK_BORDER", CHECK_BORDER},
    Colour{"METRIC_CAPTION", METRIC_CAPTION},
    Colour{"ONLINE_DOT", ONLINE_DOT},
    Colour{"ONLINE_DOT_BORDER", ONLINE_DOT_BORDER},
    Colour{"ONLINE_TEXT", ONLINE_TEXT},
    Colour{"OFFLINE_DOT", OFFLINE_DOT},
    Colour{"OFFLINE_DOT_BORDER", OFFLINE_DOT_BORDER},
    Colour{"OFFLINE_TEXT", OFFLINE_TEXT},
    Colour{"DANGEROUS_ROW", DANGEROUS_ROW},
    Colour{"SYN_SENT_ROW", SYN_SENT_ROW},
    Colour{"ESTABLISHED_ROW", ESTABLISHED_ROW},
    Colour{"LISTENING_ROW", LISTENING_ROW},
    Colour{"LISTENING_TEXT", LISTENING_TEXT},
    Colour{"EVENT_CRITICAL_TEXT", EVENT_CRITICAL_TEXT},
    Colour{"EVENT_CRITICAL", EVENT_CRITICAL},
    Colour{"EVENT_ERROR_TEXT", EVENT_ERROR_TEXT},
    Colour{"EVENT_ERROR", EVENT_ERROR},
    Colour{"EVENT_WARNING_TEXT", EVENT_WARNING_TEXT},
    Colour{"EVENT_WARNING", EVENT_WARNING},
    Colour{"EVENT_INFO_TEXT", EVENT_INFO_TEXT},
    Colour{"EVENT_INFO", EVENT_INFO},
    Colour{"HEALTH_GOOD_TEXT", HEALTH_GOOD_TEXT},
    Colour{"HEALTH_GOOD", HEALTH_GOOD},
    Colour{"HEALTH_WARNING", HEALTH_WARNING},
    Colour{"HEALTH_HARDWARE_TEXT", HEALTH_HARDWARE_TEXT},
    Colour{"HEALTH_HARDWARE", HEALTH_HARDWARE},
    Colour{"HEALTH_CRITICAL", HEALTH_CRITICAL},
    Colour{"HEALTH_NEUTRAL", HEALTH_NEUTRAL},
    Colour{"ICON_TILE", ICON_TILE},
    Colour{"ICON_SHIELD", ICON_SHIELD},
    Colour{"ICON_CORE", ICON_CORE},
    Colour{"ICON_CHECK", ICON_CHECK},
    Colour{"COMPACT_BG", COMPACT_BG},
    Colour{"COMPACT_SURFACE", COMPACT_SURFACE},
    Colour{"COMPACT_SURFACE_ALT", COMPACT_SURFACE_ALT},
    Colour{"COMPACT_SURFACE_DEEP", COMPACT_SURFACE_DEEP},
    Colour{"COMPACT_PANEL_SOFT", COMPACT_PANEL_SOFT},
    Colour{"COMPACT_CARD", COMPACT_CARD},
    Colour{"COMPACT_GOLD", COMPACT_GOLD},
    Colour{"COMPACT_WHITE", COMPACT_WHITE},
    Colour{"COMPACT_LOG_FG", COMPACT_LOG_FG},
    Colour{"COMPACT_INK", COMPACT_INK},
    Colour{"COMPACT_MUTED", COMPACT_MUTED},
    Colour{"COMPACT_ACCENT", COMPACT_ACCENT},
    Colour{"COMPACT_ACCENT_SOFT", COMPACT_ACCENT_SOFT},
    Colour{"COMPACT_ACCENT_DARK", COMPACT_ACCENT_DARK},
    Colour{"COMPACT_SAGE", COMPACT_SAGE},
    Colour{"COMPACT_LINE", COMPACT_LINE},
    Colour{"COMPACT_LOG_BG", COMPACT_LOG_BG},
    Colour{"COMPACT_ENTRY", COMPACT_ENTRY},
    Colour{"COMPACT_MODE_CHIP", COMPACT_MODE_CHIP},
    Colour{"COMPACT_CORE_TITLE", COMPACT_CORE_TITLE},
    Colour{"COMPACT_CORE_TEXT", COMPACT_CORE_TEXT},
    Colour{"COMPACT_INSIGHT", COMPACT_INSIGHT},
    Colour{"COMPACT_DISK", COMPACT_DISK},
    Colour{"COMPACT_DISK_PRESSED", COMPACT_DISK_PRESSED},
    Colour{"COMPACT_GHOST_PRESSED", COMPACT_GHOST_PRESSED},
    Colour{"COMPACT_WARNING", COMPACT_WARNING},
    Colour{"COMPACT_WARNING_PRESSED", COMPACT_WARNING_PRESSED},
    Colour{"COMPACT_SELECTION", COMPACT_SELECTION},
    Colour{"COMPACT_TAB_SELECTED_TEXT", COMPACT_TAB_SELECTED_TEXT},
}};

// Each text colour with every background it is painted on, where that is, for the contrast checks.
struct TextPair {
    // Holds the colour's value, as does background, so a ratio can be computed from the entry
    // without a lookup in COLOURS.
    std::string_view text;
    std::string_view background;
    // The two names let a report say which constants are involved; values alone would be
    // ambiguous, since ACCENT and ONLINE_DOT, for example, are the same string.
    std::string_view text_name;
    std::string_view background_name;
    // Free wording for people, saying where in the interface the pair appears.
    std::string_view where;
};

// Fills a TextPair by position, so the order here must follow the struct's fields. The # operator
// takes an argument as it is written, which keeps name and value in step: (BRAND, CHIP, "the mode
// chip") gives "#97e4ff", "#16354a", "BRAND", "CHIP" and the description. Pass a bare constant,
// because an expression would end up as the name. The macro is undefined after the table, so it
// does not leak into files that include the header.
#define TARVENIX_TEXT_PAIR(text, background, where) \
    TextPair {                                      \
        text, background, #text, #background, where \
    }
// The size is written by hand and has to follow the number of rows. Too small a number does not
// compile, but too large a one does and leaves empty entries at the end, which a loop over the
// array would meet as blank colours. The same goes for COLOURS. An alias is listed under the name
// used at that spot, so one pair of values may occur under several names.
inline constexpr std::array<TextPair, 106> TEXT_PAIRS = {{
    TARVENIX_TEXT_PAIR(TEXT, SURFACE, "text on the window"),
    TARVENIX_TEXT_PAIR(TEXT, PANEL, "text on a panel, menus and tooltips"),
    TARVENIX_TEXT_PAIR(TEXT, CARD, "detail card values"),
    TARVENIX_TEXT_PAIR(TEXT, FIELD, "fields"),
    TARVENIX_TEXT_PAIR(TEXT, CONSOLE, "the console"),
    TARVENIX_TEXT_PAIR(TEXT, BUTTON, "buttons"),
    TARVENIX_TEXT_PAIR(TEXT, BUTTON_HOVER, "buttons under the pointer"),
    TARVENIX_TEXT_PAIR(TEXT, HEADER, "table headers"),
    TARVENIX_TEXT_PAIR(TEXT, MENU_SELECTED, "the selected menu entry"),
    TARVENIX_TEXT_PAIR(WHITE, SELECTION, "selected table rows"),
    TARVENIX_TEXT_PAIR(WHITE, DANGER, "danger buttons"),
    TARVENIX_TEXT_PAIR(WHITE, DANGER_HOVER, "danger buttons under the pointer"),
    TARVENIX_TEXT_PAIR(PRIMARY_TEXT, ACCENT, "primary buttons"),
    TARVENIX_TEXT_PAIR(PRIMARY_HOVER_TEXT, PRIMARY_HOVER, "primary buttons under the pointer"),
    TARVENIX_TEXT_PAIR(BRAND, PANEL, "brand and values"),
    TARVENIX_TEXT_PAIR(BRAND, HERO_TOP, "the brand on the header"),
    TARVENIX_TEXT_PAIR(BRAND, CHIP, "the mode chip"),
    TARVENIX_TEXT_PAIR(MUTED_TEXT, PANEL, "subtitles and check boxes"),
    TARVENIX_TEXT_PAIR(MUTED_TEXT, SURFACE, "check boxes on the window"),
    TARVENIX_TEXT_PAIR(CAPTION_TEXT, CARD, "detail card captions"),
    TARVENIX_TEXT_PAIR(STATUS_TEXT, PANEL, "the status line"),
    TARVENIX_TEXT_PAIR(IDENTITY_WELCOME, IDENTITY_TOP, "the identity welcome"),
    TARVENIX_TEXT_PAIR(IDENTITY_CAPTION, CARD, "identity captions"),
    TARVENIX_TEXT_PAIR(LAUNCH_TEXT, LAUNCH_START, "the quick launch button"),
    TARVENIX_TEXT_PAIR(STOP_TEXT, STOP_START, "the quick stop button"),
    TARVENIX_TEXT_PAIR(CAPTION_TEXT, PANEL, "disabled menu entries"),
    TARVENIX_TEXT_PAIR(DISABLED_TEXT, DISABLED, "disabled buttons"),
    TARVENIX_TEXT_PAIR(TEXT, DIALOG, "dialog text"),
    TARVENIX_TEXT_PAIR(TEXT, DIALOG_BOX, "dialog text boxes"),
    TARVENIX_TEXT_PAIR(WHITE, BUTTON, "dialog buttons"),
    TARVENIX_TEXT_PAIR(WHITE, BUTTON_HOVER, "dialog buttons under the pointer"),
    TARVENIX_TEXT_PAIR(DIALOG_PRIMARY_TEXT, ACCENT, "dialog primary buttons"),
    TARVENIX_TEXT_PAIR(DIALOG_PRIMARY_TEXT, DIALOG_PRIMARY_HOVER, "dialog primary buttons under the pointer"),
    TARVENIX_TEXT_PAIR(WHITE, HELP_HERO_TOP, "help titles"),
    TARVENIX_TEXT_PAIR(HERO_SUBTITLE, HELP_HERO_BOTTOM, "help subtitles"),
    TARVENIX_TEXT_PAIR(WHITE, ABOUT_HERO_BOTTOM, "the about brand"),
    TARVENIX_TEXT_PAIR(HERO_SUBTITLE, ABOUT_HERO_BOTTOM, "the about subtitle"),
    TARVENIX_TEXT_PAIR(WHITE, SUCCESS_HERO_BOTTOM, "result titles"),
    TARVENIX_TEXT_PAIR(SUCCESS_SUBTITLE, SUCCESS_HERO_BOTTOM, "result subtitles"),
    TARVENIX_TEXT_PAIR(WHITE, INFO_HERO_BOTTOM, "workspace and manager titles"),
    TARVENIX_TEXT_PAIR(INFO_SUBTITLE, INFO_HERO_BOTTOM, "workspace and manager subtitles"),
    TARVENIX_TEXT_PAIR(WHITE, MEMORY_HERO_BOTTOM, "memory result titles"),
    TARVENIX_TEXT_PAIR(SUCCESS_SUBTITLE, MEMORY_HERO_BOTTOM, "memory result subtitles"),
    TARVENIX_TEXT_PAIR(WHITE, ALERT_PRIMARY, "alert titles at the hero's end and the alert's primary button"),
    TARVENIX_TEXT_PAIR(WHITE, ALERT_PRIMARY_HOVER, "the alert's primary button under the pointer"),
    TARVENIX_TEXT_PAIR(ALERT_SUBTITLE, ALERT_PRIMARY, "alert subtitles at the hero's end"),
    TARVENIX_TEXT_PAIR(ALERT_VALUE, PANEL, "threat alert card values"),
    TARVENIX_TEXT_PAIR(ALERT_CAPTION, PANEL, "threat alert card captions"),
    TARVENIX_TEXT_PAIR(TEXT, ALERT_BANNER, "alert banners"),
    TARVENIX_TEXT_PAIR(WHITE, ALERT_BUTTON, "alert buttons"),
    TARVENIX_TEXT_PAIR(WHITE, ALERT_BUTTON_HOVER, "alert buttons under the pointer"),
    TARVENIX_TEXT_PAIR(TEXT, ALERT_BUTTON, "network alert buttons"),
    TARVENIX_TEXT_PAIR(NETWORK_ALERT_VALUE, PANEL, "network alert card values"),
    TARVENIX_TEXT_PAIR(NETWORK_ALERT_CAPTION, PANEL, "network alert card captions"),
    TARVENIX_TEXT_PAIR(WHITE, CONFIRM_HERO_BOTTOM, "confirmation titles"),
    TARVENIX_TEXT_PAIR(ALERT_SUBTITLE, CONFIRM_HERO_BOTTOM, "confirmation subtitles"),
    TARVENIX_TEXT_PAIR(WHITE, CONFIRM_DANGER, "the confirmation's danger button"),
    TARVENIX_TEXT_PAIR(WHITE, CONFIRM_DANGER_HOVER, "the confirmation's danger button under the pointer"),
    TARVENIX_TEXT_PAIR(TEXT, MANAGER_DANGER, "the manager's danger button"),
    TARVENIX_TEXT_PAIR(WHITE, CLEANUP_HERO_BOTTOM, "cleanup titles"),
    TARVENIX_TEXT_PAIR(CLEANUP_SUBTITLE, CLEANUP_HERO_BOTTOM, "cleanup subtitles"),
    TARVENIX_TEXT_PAIR(CLEANUP_SUBTITLE, CLEANUP_SUMMARY_BOTTOM, "cleanup summary subtitles"),
    TARVENIX_TEXT_PAIR(BRAND, CLEANUP_PREVIEW, "the cleanup preview title"),
    TARVENIX_TEXT_PAIR(TEXT, CLEANUP_PREVIEW, "the cleanup preview"),
    TARVENIX_TEXT_PAIR(METRIC_CAPTION, PANEL, "cleanup metric captions"),
    TARVENIX_TEXT_PAIR(ONLINE_TEXT, CARD, "\"Connected\""),
    TARVENIX_TEXT_PAIR(OFFLINE_TEXT, CARD, "\"Disconnected\""),
    TARVENIX_TEXT_PAIR(WHITE, DANGEROUS_ROW, "dangerous detections"),
    TARVENIX_TEXT_PAIR(WHITE, SYN_SENT_ROW, "SYN_SENT connections"),
    TARVENIX_TEXT_PAIR(TEXT, ESTABLISHED_ROW, "ESTABLISHED connections"),
    TARVENIX_TEXT_PAIR(LISTENING_TEXT, LISTENING_ROW, "LISTENING connections"),
    TARVENIX_TEXT_PAIR(EVENT_CRITICAL_TEXT, EVENT_CRITICAL, "critical events"),
    TARVENIX_TEXT_PAIR(EVENT_ERROR_TEXT, EVENT_ERROR, "error events"),
    TARVENIX_TEXT_PAIR(EVENT_WARNING_TEXT, EVENT_WARNING, "warning events"),
    TARVENIX_TEXT_PAIR(EVENT_INFO_TEXT, EVENT_INFO, "other events"),
    TARVENIX_TEXT_PAIR(HEALTH_GOOD_TEXT, HEALTH_GOOD, "a good event health"),
    TARVENIX_TEXT_PAIR(EVENT_WARNING_TEXT, HEALTH_WARNING, "an event health with warnings"),
    TARVENIX_TEXT_PAIR(HEALTH_HARDWARE_TEXT, HEALTH_HARDWARE, "repeated hardware warnings"),
    TARVENIX_TEXT_PAIR(EVENT_ERROR_TEXT, HEALTH_CRITICAL, "critical event health"),
    TARVENIX_TEXT_PAIR(EVENT_INFO_TEXT, HEALTH_NEUTRAL, "a waiting event health"),
    TARVENIX_TEXT_PAIR(COMPACT_INK, COMPACT_BG, "compact text on the window"),
    TARVENIX_TEXT_PAIR(COMPACT_INK, COMPACT_SURFACE, "compact text on the main panel"),
    TARVENIX_TEXT_PAIR(COMPACT_INK, COMPACT_SURFACE_DEEP, "compact text on the side panel"),
    TARVENIX_TEXT_PAIR(COMPACT_INK, COMPACT_SURFACE_ALT, "compact ghost buttons and headings"),
    TARVENIX_TEXT_PAIR(COMPACT_INK, COMPACT_ENTRY, "compact fields and tables"),
    TARVENIX_TEXT_PAIR(COMPACT_INK, COMPACT_CARD, "compact card values"),
    TARVENIX_TEXT_PAIR(COMPACT_INK, COMPACT_SELECTION, "compact selected rows"),
    TARVENIX_TEXT_PAIR(COMPACT_MUTED, COMPACT_SURFACE, "compact subtitles"),
    TARVENIX_TEXT_PAIR(COMPACT_MUTED, COMPACT_BG, "compact subtitles on the window"),
    TARVENIX_TEXT_PAIR(COMPACT_MUTED, COMPACT_CARD, "compact card captions"),
    TARVENIX_TEXT_PAIR(COMPACT_MUTED, COMPACT_SURFACE_ALT, "compact tabs"),
    TARVENIX_TEXT_PAIR(COMPACT_SAGE, COMPACT_MODE_CHIP, "the compact mode chip"),
    TARVENIX_TEXT_PAIR(COMPACT_SAGE, COMPACT_INSIGHT, "the compact insight detail"),
    TARVENIX_TEXT_PAIR(COMPACT_GOLD, COMPACT_INSIGHT, "compact counts"),
    TARVENIX_TEXT_PAIR(COMPACT_INK, COMPACT_INSIGHT, "the compact insight texts"),
    TARVENIX_TEXT_PAIR(COMPACT_CORE_TITLE, COMPACT_SURFACE_DEEP, "the compact core title"),
    TARVENIX_TEXT_PAIR(COMPACT_CORE_TEXT, COMPACT_SURFACE_DEEP, "the compact core text"),
    TARVENIX_TEXT_PAIR(COMPACT_WHITE, COMPACT_ACCENT, "compact action buttons"),
    TARVENIX_TEXT_PAIR(COMPACT_WHITE, COMPACT_ACCENT_DARK, "compact action buttons pressed"),
    TARVENIX_TEXT_PAIR(COMPACT_WHITE, COMPACT_DISK, "compact disk buttons"),
    TARVENIX_TEXT_PAIR(COMPACT_WHITE, COMPACT_DISK_PRESSED, "compact disk buttons pressed"),
    TARVENIX_TEXT_PAIR(COMPACT_INK, COMPACT_GHOST_PRESSED, "compact ghost buttons pressed"),
    TARVENIX_TEXT_PAIR(COMPACT_WHITE, COMPACT_WARNING, "compact warning buttons"),
    TARVENIX_TEXT_PAIR(COMPACT_WHITE, COMPACT_WARNING_PRESSED, "compact warning buttons pressed"),
    TARVENIX_TEXT_PAIR(COMPACT_TAB_SELECTED_TEXT, COMPACT_ACCENT, "the compact selected tab"),
    TARVENIX_TEXT_PAIR(COMPACT_LOG_FG, COMPACT_LOG_BG, "the compact console"),
}};
#undef TARVENIX_TEXT_PAIR

}  // namespace tarvenix::shell::palette
