// How a listed restore point's raw shell values read for the operator.
#include "systools/restore_point_text.h"

#include <array>
#include <cstdint>
#include <utility>

#include "platform/local_time.h"

namespace tarvenix::systools {

namespace {

// Digits of text[from, from + count) as a number; nothing when any is not a digit.
std::optional<int> digits(std::string_view text, std::size_t from, std::size_t count) {
    int value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

bool leap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int year, int month) {
    static constexpr std::array<int, 12> DAYS = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap(year) ? 29 : DAYS[static_cast<std::size_t>(month - 1)];
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian calendar).
std::int64_t days_from_civil(int year, int month, int day) {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t year_of_era = year - era * 400;
    const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

std::string named(std::string_view value,
                  std::initializer_list<std::pair<std::string_view, std::string_view>> names) {
    for (const auto& [number, name] : names) {
        if (value == number) {
            return std::string(name) + " (" + std::string(number) + ")";
        }
    }
    return std::string(value);
}

}  // namespace

std::optional<std::time_t> parse_wmi_datetime(std::string_view text) {
    if (text.size() != 25 || text[14] != '.' || (text[21] != '+' && text[21] != '-') ||
        !digits(text, 15, 6)) {
        return std::nullopt;
    }
    const auto year = digits(text, 0, 4);
    const auto month = digits(text, 4, 2);
    const auto day = digits(text, 6, 2);
    const auto hour = digits(text, 8, 2);
    const auto minute = digits(text, 10, 2);
    const auto second = digits(text, 12, 2);
    const auto offset = digits(text, 22, 3);
    if (!year || !month || !day || !hour || !minute || !second || !offset || *month < 1 || *month > 12 ||
        *day < 1 || *day > days_in_month(*year, *month) || *hour > 23 || *minute > 59 || *second > 59) {
        return std::nullopt;
    }
    // The fields are the time at the given offset east of UTC.
    const std::int64_t offset_seconds = (text[21] == '-' ? -1 : 1) * std::int64_t{*offset} * 60;
    const std::int64_t at =
        days_from_civil(*year, *month, *day) * 86400 + *hour * 3600 + *minute * 60 + *second - offset_seconds;
    return static_cast<std::time_t>(at);
}

std::string restore_point_time_text(std::string_view text) {
    const std::optional<std::time_t> at = parse_wmi_datetime(text);
    if (!at) {
        return std::string(text);
    }
    const std::tm local = platform::local_time(*at);
    char buffer[32] = {};
    const std::size_t length = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    if (length == 0 || local.tm_mday == 0) {
        return std::string(text);
    }
    return std::string(buffer, length);
}

std::string restore_point_type_text(std::string_view type) {
    // RESTOREPOINTTYPE values documented for RESTOREPOINTINFO.
    return named(type, {{"0", "APPLICATION_INSTALL"},
                        {"1", "APPLICATION_UNINSTALL"},
                        {"10", "DEVICE_DRIVER_INSTALL"},
                        {"12", "MODIFY_SETTINGS"},
                        {"13", "CANCELLED_OPERATION"}});
}

std::string restore_point_event_text(std::string_view event) {
    // EVENTTYPE values documented for RESTOREPOINTINFO.
    return named(event, {{"100", "BEGIN_SYSTEM_CHANGE"},
                         {"101", "END_SYSTEM_CHANGE"},
                         {"102", "BEGIN_NESTED_SYSTEM_CHANGE"},
                         {"103", "END_NESTED_SYSTEM_CHANGE"}});
}

}  // namespace tarvenix::systools
