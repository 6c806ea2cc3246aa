#pragma once

#include <string_view>

namespace tarvenix::systools {

// The colours of a level's table cells and of the health card, from the window's palette.
struct EventColours {
    std::string_view text;
    std::string_view background;
};
EventColours event_level_colours(std::string_view normalized_level);
EventColours event_health_colours(std::string_view verdict);

}  // namespace tarvenix::systools
