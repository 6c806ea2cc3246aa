#pragma once

#include <filesystem>

#include <QString>

#include "platform/outcome.h"

namespace tarvenix::shell {

inline const QString APP_TITLE = QStringLiteral("Tarvenix");
inline constexpr int INTERNET_STATUS_POLL_MS = 6000;

// The workspace data folder: "Tarvenix" in the user's home folder. It is worked out on first use and then
// kept, so the whole run agrees on one folder even if the environment changes underneath it.
const std::filesystem::path& USER_DATA_DIR();
// "tarvenix_settings.json" in USER_DATA_DIR.
const std::filesystem::path& SETTINGS_FILE();

// Creates USER_DATA_DIR with any missing parents; throws std::runtime_error with the reason when it
// cannot be created.
void ensure_user_data_dir();

// Whether USER_DATA_DIR can hold the workspace: it is made when missing (ensure_user_data_dir), then a
// file is written into it and removed again. A failure says why it cannot.
platform::Outcome user_data_dir_problem();

}  // namespace tarvenix::shell
