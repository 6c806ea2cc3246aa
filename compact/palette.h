/*
 * Names the compact window's colours as "#rrggbb" strings; being inline constants, each has a
 * single definition shared by the files that include them.
 */
#pragma once

namespace tarvenix::compact::palette {

// The compact window's colours.
inline constexpr const char* BG = "#09131f";
inline constexpr const char* SURFACE = "#0d2233";
inline constexpr const char* SURFACE_ALT = "#112d43";
inline constexpr const char* SURFACE_DEEP = "#091a29";
inline constexpr const char* PANEL_SOFT = "#1d4b61";
inline constexpr const char* CARD = "#102131";
inline constexpr const char* GOLD = "#f6bd60";
inline constexpr const char* WHITE = "#ffffff";
inline constexpr const char* LOG_FG = "#eef5f6";
inline constexpr const char* INK = "#e8f3fb";
inline constexpr const char* MUTED = "#8aa2b8";
inline constexpr const char* ACCENT = "#12c2a2";
// Same value as PANEL_SOFT but a constant of its own, so changing one leaves the other as it is.
inline constexpr const char* ACCENT_SOFT = "#1d4b61";
inline constexpr const char* ACCENT_DARK = "#0b8a73";
inline constexpr const char* SAGE = "#8dd5ff";
inline constexpr const char* LINE = "#21445f";
inline constexpr const char* LOG_BG = "#061018";
inline constexpr const char* ENTRY = "#07111b";

}  // namespace tarvenix::compact::palette
