#pragma once

#include <string>

#include <QJsonObject>
#include <QJsonValue>

namespace tarvenix::shell {

// The workspace settings as "tarvenix_settings.json" holds them: the keys in the file's order (any other
// key after them, by name), indented by two spaces, non-ASCII characters as \uXXXX escapes, no line break
// after the closing brace.
std::string settings_file_text(const QJsonObject& settings);

// A truth value as the settings file is read: false when absent, false, null, zero, or an empty text,
// list or object; true for any other value.
bool settings_truth(const QJsonValue& value);

}  // namespace tarvenix::shell
