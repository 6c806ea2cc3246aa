#include "app/shell/settings_text.h"

#include <array>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <nlohmann/json.hpp>

#include "engine/file_read.h"

namespace tarvenix::shell {

namespace {

using Json = nlohmann::ordered_json;

// The order in which the settings file lists its keys (QJsonObject itself keeps them by name).
constexpr std::array<const char*, 12> KEY_ORDER = {
    "target_folder",
    "report_file",
    "backup_folder",
    "drive",
    "save_vt_key",
    "live_monitor_auto_start",
    "live_monitor_roots",
    "live_network_auto_start",
    "live_network_allowlist",
    "live_network_auto_block_enabled",
    "live_network_auto_block_threshold",
    "vt_api_key_protected",
};

Json to_json(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::Bool:
            return value.toBool();
        case QJsonValue::Double: {
            const double number = value.toDouble();
            const auto whole = static_cast<long long>(number);
            if (static_cast<double>(whole) == number) {
                return whole;
            }
            return number;
        }
        case QJsonValue::String:
            return value.toString().toStdString();
        case QJsonValue::Array: {
            Json list = Json::array();
            for (const QJsonValue& item : value.toArray()) {
                list.push_back(to_json(item));
            }
            return list;
        }
        case QJsonValue::Object: {
            Json object = Json::object();
            const QJsonObject members = value.toObject();
            for (auto it = members.begin(); it != members.end(); ++it) {
                object[it.key().toStdString()] = to_json(it.value());
            }
            return object;
        }
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            break;
    }
    return nullptr;
}

// nlohmann's messages begin with "[json.exception.parse_error.101] "; the operator reads the rest.
QString parse_error_text(const std::exception& failure) {
    std::string text = failure.what();
    if (const std::size_t end = text.find("] ");
        text.rfind("[json.exception.", 0) == 0 && end != std::string::npos) {
        text.erase(0, end + 2);
    }
    return QString::fromStdString(text);
}

}  // namespace

bool settings_truth(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::Bool:
            return value.toBool();
        case QJsonValue::Double:
            return value.toDouble() != 0.0;
        case QJsonValue::String:
            return !value.toString().isEmpty();
        case QJsonValue::Array:
            return !value.toArray().isEmpty();
        case QJsonValue::Object:
            return !value.toObject().isEmpty();
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            break;
    }
    return false;
}

std::string settings_file_text(const QJsonObject& settings) {
    Json file = Json::object();
    for (const char* key : KEY_ORDER) {
        const QString name = QString::fromLatin1(key);
        if (settings.contains(name)) {
            file[key] = to_json(settings.value(name));
        }
    }
    for (auto it = settings.begin(); it != settings.end(); ++it) {
        const std::string key = it.key().toStdString();
        if (!file.contains(key)) {
            file[key] = to_json(it.value());
        }
    }
    return file.dump(2, ' ', true, Json::error_handler_t::replace);
}

SettingsFileRead read_settings_file(const std::filesystem::path& file) {
    SettingsFileRead read;
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(file, error);
    if (!std::filesystem::exists(status)) {
        read.state = error && error != std::errc::no_such_file_or_directory
                         ? SettingsFileRead::State::Unreadable
                         : SettingsFileRead::State::Missing;
        read.error = QString::fromStdString(error.message());
        return read;
    }
    const FileReadOutcome outcome = read_whole_file(file, [&](const unsigned char* data, std::size_t size) {
        read.text.append(reinterpret_cast<const char*>(data), size);
        return true;
    });
    if (outcome.error) {
        read.state = SettingsFileRead::State::Unreadable;
        read.error = QString::fromStdString(*outcome.error);
        return read;
    }
    read.state = SettingsFileRead::State::Damaged;
    try {
        // The strict reader first: it refuses text that is not UTF-8, which Qt's reader would mend.
        if (!Json::parse(read.text).is_object()) {
            read.error = QStringLiteral("the file does not hold a JSON object");
            return read;
        }
    } catch (const std::exception& failure) {
        read.error = parse_error_text(failure);
        return read;
    }
    QJsonParseError parse_error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromStdString(read.text), &parse_error);
    if (parse_error.error != QJsonParseError::NoError || !document.isObject()) {
        read.error = parse_error.errorString();
        return read;
    }
    read.state = SettingsFileRead::State::Loaded;
    read.settings = document.object();
    return read;
}

}  // namespace tarvenix::shell
