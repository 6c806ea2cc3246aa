#include "app/shell/constants.h"

#include <stdexcept>
#include <system_error>

#include <QDir>
#include <QTemporaryFile>

#include "app/shell/paths.h"
#include "platform/file_io.h"

namespace tarvenix::shell {

const std::filesystem::path& USER_DATA_DIR() {
    static const std::filesystem::path folder = path_from_qstring(home_path()) / "Tarvenix";
    return folder;
}

const std::filesystem::path& SETTINGS_FILE() {
    static const std::filesystem::path file = USER_DATA_DIR() / "tarvenix_settings.json";
    return file;
}

void ensure_user_data_dir() {
    std::error_code error;
    std::filesystem::create_directories(USER_DATA_DIR(), error);
    if (error) {
        throw std::runtime_error(platform::describe_error(error));
    }
    if (!std::filesystem::is_directory(USER_DATA_DIR(), error)) {
        throw std::runtime_error("A file with that name is in the way.");
    }
}

platform::Outcome user_data_dir_problem() {
    try {
        ensure_user_data_dir();
    } catch (const std::runtime_error& error) {
        return platform::Outcome::failure(error.what());
    }
    // A folder that exists but cannot be written to (its rights, a read-only mount) is as unusable as
    // one that cannot be made: the settings, the lock and the quarantine all write here.
    QTemporaryFile probe(path_to_qstring(USER_DATA_DIR() / "write-check-XXXXXX"));
    if (!probe.open()) {
        return platform::Outcome::failure(probe.errorString().toStdString());
    }
    return platform::Outcome::success();
}

}  // namespace tarvenix::shell
