#include "app/shell/constants.h"

#include <system_error>

#include <QDir>
#include <QTemporaryFile>

#include "app/shell/paths.h"
#include "platform/file_io.h"

namespace tarvenix::shell {

const std::filesystem::path& USER_DATA_DIR() {
    static const std::filesystem::path folder = path_from_qstring(QDir::homePath()) / "Tarvenix";
    return folder;
}

const std::filesystem::path& SETTINGS_FILE() {
    static const std::filesystem::path file = USER_DATA_DIR() / "tarvenix_settings.json";
    return file;
}

QString ensure_user_data_dir() {
    std::error_code error;
    std::filesystem::create_directories(USER_DATA_DIR(), error);
    if (error) {
        return QString::fromStdString(platform::describe_error(error));
    }
    if (!std::filesystem::is_directory(USER_DATA_DIR(), error)) {
        return QStringLiteral("A file with that name is in the way.");
    }
    return {};
}

QString user_data_dir_problem() {
    if (QString made = ensure_user_data_dir(); !made.isEmpty()) {
        return made;
    }
    // A folder that exists but cannot be written to (its rights, a read-only mount) is as unusable as
    // one that cannot be made: the settings, the lock and the quarantine all write here.
    QTemporaryFile probe(path_to_qstring(USER_DATA_DIR() / "write-check-XXXXXX"));
    if (!probe.open()) {
        return probe.errorString();
    }
    return {};
}

}  // namespace tarvenix::shell
