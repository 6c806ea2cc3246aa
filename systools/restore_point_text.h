#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace tarvenix::systools {

// The instant a WMI date-time names ("yyyymmddHHMMSS.ffffff" followed by the sign and the offset from
// UTC in minutes, as in "20250104120000.000000-060"). Nothing when the text is not such a date.
std::optional<std::time_t> parse_wmi_datetime(std::string_view text);

// A restore point's creation time for the operator: the local time as "%Y-%m-%d %H:%M:%S", or the text as
// it came when it is not a WMI date-time.
std::string restore_point_time_text(std::string_view text);

// A restore point's type and event for the operator: Windows' name of the value with the number after it
// ("MODIFY_SETTINGS (12)", "BEGIN_SYSTEM_CHANGE (100)"), or the text as it came for a value without a
// documented name.
std::string restore_point_type_text(std::string_view type);
std::string restore_point_event_text(std::string_view event);

}  // namespace tarvenix::systools
