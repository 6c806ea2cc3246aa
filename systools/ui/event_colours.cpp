#include "systools/ui/event_colours.h"

#include "app/shell/palette.h"
#include "platform/ascii_text.h"
#include "systools/event_log.h"

namespace tarvenix::systools {

namespace palette = shell::palette;

EventColours event_level_colours(std::string_view normalized_level) {
    if (normalized_level == "Critical") {
        return {palette::EVENT_CRITICAL_TEXT, palette::EVENT_CRITICAL};
    }
    if (normalized_level == "Error") {
        return {palette::EVENT_ERROR_TEXT, palette::EVENT_ERROR};
    }
    if (normalized_level == "Warning") {
        return {palette::EVENT_WARNING_TEXT, palette::EVENT_WARNING};
    }
    return {palette::EVENT_INFO_TEXT, palette::EVENT_INFO};
}

EventColours event_health_colours(std::string_view verdict) {
    const std::string value = platform::trimmed(verdict);
    if (value == "No critical errors found") {
        return {palette::HEALTH_GOOD_TEXT, palette::HEALTH_GOOD};
    }
    if (value == "Warnings detected" || value == EVENT_LOG_UNREADABLE_VERDICT) {
        return {palette::EVENT_WARNING_TEXT, palette::HEALTH_WARNING};
    }
    if (value == "Repeated hardware warnings") {
        return {palette::HEALTH_HARDWARE_TEXT, palette::HEALTH_HARDWARE};
    }
    if (value == "Critical errors found") {
        return {palette::EVENT_ERROR_TEXT, palette::HEALTH_CRITICAL};
    }
    // "Waiting", EVENT_LOG_EMPTY_VERDICT and any other: neutral.
    return {palette::EVENT_INFO_TEXT, palette::HEALTH_NEUTRAL};
}

}  // namespace tarvenix::systools
