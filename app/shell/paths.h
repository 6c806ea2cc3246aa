#pragma once

#include <filesystem>

#include <QString>

namespace tarvenix::shell {

// Paths cross between Qt and the engine as UTF-8 on every platform.
std::filesystem::path path_from_qstring(const QString& text);
QString path_to_qstring(const std::filesystem::path& path);

// The user's home folder as the system facilities find it (USERPROFILE on Windows, HOME elsewhere), with
// "/" between its parts as Qt writes paths; Qt's own home when none is found. Qt on Windows asks the
// account's profile instead, which need not be the folder the rest of the program uses.
QString home_path();

// A path typed by the operator, expanded by the engine's rule (engine/user_path.h) with the user's home
// folder.
std::filesystem::path expand_user_path(const QString& text);

// Only the leading tilde expanded, the path otherwise as typed.
QString expand_tilde(const QString& text);

}  // namespace tarvenix::shell
