#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace tarvenix::shell {

// The workspace settings as "tarvenix_settings.json" holds them: the keys in the file's order (any other
// key after them, by name), indented by two spaces, non-ASCII characters as \uXXXX escapes, no line break
// after the closing brace.
std::string settings_file_text(const QJsonObject& settings);

// A truth value as the settings file is read: false when absent, false, null, zero, or an empty text,
// list or object; true for any other value.
bool settings_truth(const QJsonValue& value);

// A settings file longer than this is refused unread, as damaged (a real one is a few KiB).
inline constexpr std::uintmax_t SETTINGS_FILE_MAX_BYTES = 4u << 20;
// Arrays and objects nested deeper than this make a settings file damaged (the file itself uses two).
inline constexpr std::size_t SETTINGS_MAX_NESTING = 1024;

// The JSON text with every number too large for a double written as the largest double of its sign;
// everything else, numbers too small included, unchanged. JSON sets no range on numbers, and the readers
// of the settings refuse one they cannot hold.
std::string json_numbers_in_range(std::string_view text);

// What reading the settings file found.
struct SettingsFileRead {
    enum class State {
        Missing,     // no file yet
        Loaded,      // a JSON object: `text` and `settings` hold it
        Unreadable,  // there, but it could not be read (left where it is)
        Damaged,     // not UTF-8 JSON holding an object, or longer than SETTINGS_FILE_MAX_BYTES (not read)
    };
    State state = State::Missing;
    std::string text;
    QJsonObject settings;
    QString error;  // the description, for Unreadable and Damaged
};
SettingsFileRead read_settings_file(const std::filesystem::path& file);

}  // namespace tarvenix::shell
