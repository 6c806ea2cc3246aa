#pragma once

#include <string>

#include <QJsonObject>

namespace tarvenix::shell {

// The workspace settings as "tarvenix_settings.json" holds them: the keys in the file's order (any other
// key after them, by name), indented by two spaces, non-ASCII characters as \uXXXX escapes, no line break
// after the closing brace.
std::string settings_file_text(const QJsonObject& settings);

}  // namespace tarvenix::shell
