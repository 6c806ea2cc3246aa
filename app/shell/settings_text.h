#pragma once

#include <filesystem>
#include <string>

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

// What reading the settings file found.
struct SettingsFileRead {
    enum class State {
        Missing,     // no file yet
        Loaded,      // a JSON object: `text` and `settings` hold it
        Unreadable,  // there, but it could not be read (left where it is)
        Damaged,     // read, but not UTF-8 JSON holding an object
    };
    State state = State::Missing;
    std::string text;
    QJsonObject settings;
    QString error;  // the description, for Unreadable and Damaged
};
SettingsFileRead read_settings_file(const std::filesystem::path& file);

}  // namespace tarvenix::shell
