#pragma once

#include <vector>

namespace tarvenix::app {

// One entry of a menu: its text and the name of the published action it triggers; a separator has no
// text.
struct MenuEntry {
    const char* text = nullptr;
    const char* action = nullptr;

    bool is_separator() const { return text == nullptr; }
};

struct MenuTable {
    const char* title;  // with the access key marked by "&"
    std::vector<MenuEntry> entries;
};

// The menu bar, left to right.
const std::vector<MenuTable>& main_menus();
// The tray icon's menu, top to bottom.
const std::vector<MenuEntry>& tray_menu_entries();

}  // namespace tarvenix::app
