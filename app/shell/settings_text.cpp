/*
 * Turns the workspace settings into the JSON text of the settings file and reads such a file back,
 * sorting the outcome into the states of SettingsFileRead. Writing copies the Qt values into an
 * ordered JSON value, the known keys first, and dumps it. Reading checks the size, gathers the
 * bytes, swaps numbers too large for a double for the largest one, and feeds the result to
 * nlohmann's event parser. Those events drive QtJsonBuilder, which keeps a stack of the open lists
 * and objects and ends with one Qt value or an error text. The swap has to come before the parse,
 * because nlohmann refuses a number that overflows a double.
 */
#include "app/shell/settings_text.h"

#include <array>
#include <charconv>
#include <limits>
#include <system_error>
#include <vector>

#include <QByteArray>
#include <QJsonArray>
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

// Copies a Qt value by recursion into lists and objects. Null and undefined both leave the switch
// and become JSON null. Members of a nested object come out by name, because Json keeps the order
// of insertion and QJsonObject iterates by name.
Json to_json(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::Bool:
            return value.toBool();
        case QJsonValue::Double: {
            const double number = value.toDouble();
            const auto whole = static_cast<long long>(number);
            // Qt hands every number over as a double. A whole one goes on as an integer, so 70 is
            // written as 70 and not as 70.0, while 0.5 fails this test and stays a double.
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
    // Both tests must hold, so a message without the prefix is kept whole. Only the first "] "
    // counts; a later one belongs to the message itself.
    if (const std::size_t end = text.find("] ");
        text.rfind("[json.exception.", 0) == 0 && end != std::string::npos) {
        text.erase(0, end + 2);
    }
    return QString::fromStdString(text);
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The length of the JSON number at the start of `text`, or 0 when it does not start with one.
std::size_t json_number_length(std::string_view text) {
    std::size_t at = 0;
    // Moves the shared position over a run of digits and tells whether there was at least one.
    // JSON needs one in the whole part, after the point and in the exponent.
    const auto digits = [&] {
        const std::size_t first = at;
        while (at < text.size() && is_digit(text[at])) {
            ++at;
        }
        return at > first;
    };
    if (at < text.size() && text[at] == '-') {
        ++at;
    }
    // A leading zero stands alone in JSON: "007" gives length 1, while "0.5" goes on to its
    // fraction. For "-12.5e+3," the steps end at 1, 3, 5 and 8, so the length is 8.
    if (at < text.size() && text[at] == '0') {
        ++at;
    } else if (!digits()) {
        return 0;
    }
    if (at < text.size() && text[at] == '.') {
        ++at;
        if (!digits()) {
            return 0;
        }
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            ++at;
        }
        if (!digits()) {
            return 0;
        }
    }
    return at;
}

// Whether the JSON number is too large for a double: out of its range with a magnitude of 1 or more
// (out of range below 1 is too small, which the reader turns into 0 or the nearest tiny double).
bool beyond_double_range(std::string_view number) {
    double value = 0;
    // The error code says only that the number is out of range, not on which side. The digits
    // below settle that.
    if (std::from_chars(number.data(), number.data() + number.size(), value).ec !=
        std::errc::result_out_of_range) {
        return false;
    }
    // The decimal place of the first significant digit, from the digits before the exponent and the
    // exponent itself (saturated: only its sign and size matter).
    std::size_t at = number[0] == '-' ? 1 : 0;
    // Counts to the left of the point from 1 and to the right from 0 downwards: 12.5 has place 2,
    // 0.5 has place 0 and 0.001 has place -2. A value is 1 or more exactly when its place, with
    // the exponent added, is at least 1.
    long long place = 0;
    bool significant = false;
    bool fraction = false;
    for (; at < number.size() && number[at] != 'e' && number[at] != 'E'; ++at) {
        if (number[at] == '.') {
            fraction = true;
        } else if (significant) {
            // Later digits of the whole part each raise the place by one; later digits of the
            // fraction leave it alone.
            place += fraction ? 0 : 1;
        } else if (number[at] != '0') {
            significant = true;
            place = fraction ? place : 1;
        } else if (fraction) {
            --place;
        }
    }
    long long exponent = 0;
    if (at < number.size()) {
        ++at;
        const bool negative = at < number.size() && number[at] == '-';
        at += at < number.size() && (number[at] == '-' || number[at] == '+') ? 1 : 0;
        // Stopping at a billion keeps the value below ten billion, so a very long exponent cannot
        // overflow the long long.
        for (; at < number.size() && exponent < 1'000'000'000; ++at) {
            exponent = exponent * 10 + (number[at] - '0');
        }
        exponent = negative ? -exponent : exponent;
    }
    // "0.001e400" gives -2 + 400 = 398 and is too large; "1e-400" gives 1 - 400 = -399 and is only
    // too small.
    return significant && place + exponent >= 1;
}

// Builds the Qt value of a JSON text through the strict reader's events, so that the text is read once
// and a nesting deeper than SETTINGS_MAX_NESTING stops the read where it starts.
class QtJsonBuilder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    bool null() { return add(QJsonValue(QJsonValue::Null)); }
    bool boolean(bool value) { return add(QJsonValue(value)); }
    bool number_integer(number_integer_t value) { return add(QJsonValue(static_cast<qint64>(value))); }
    bool number_unsigned(number_unsigned_t value) {
        // A qint64 ends at 9223372036854775807. A larger whole number is kept as a double, which
        // may round its last digits.
        return add(value <= static_cast<number_unsigned_t>(std::numeric_limits<qint64>::max())
                       ? QJsonValue(static_cast<qint64>(value))
                       : QJsonValue(static_cast<double>(value)));
    }
    bool number_float(number_float_t value, const string_t& /*text*/) { return add(QJsonValue(value)); }
    bool string(string_t& value) { return add(QJsonValue(QString::fromStdString(value))); }
    // Binary values come from nlohmann's binary formats, not from JSON text; returning false would
    // end the parse.
    bool binary(binary_t& /*value*/) { return false; }
    bool start_object(std::size_t /*size*/) { return open(true); }
    bool key(string_t& name) {
        // A key arrives only inside an open object, so the stack has a top here. The name waits in
        // that level until its value is complete, even when the value is itself a nested object.
        levels_.back().key = QString::fromStdString(name);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t /*size*/) { return open(false); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
                     const nlohmann::detail::exception& failure) {
        error_ = parse_error_text(failure);
        return false;
    }

    const QJsonValue& value() const { return value_; }
    const QString& error() const { return error_; }

private:
    // One list or object that is still open. `object` tells which of `members` and `items` is
    // filled; `key` serves objects only.
    struct Level {
        bool object = false;
        QJsonObject members;
        QJsonArray items;
        QString key;
    };

    // Puts a finished value where it belongs: into the innermost open level or, when none is open,
    // into the result as the root. Inserting under a name already present replaces its value, so
    // the last of two equal keys wins.
    bool add(const QJsonValue& value) {
        if (levels_.empty()) {
            value_ = value;
        } else if (Level& level = levels_.back(); level.object) {
            level.members.insert(level.key, value);
        } else {
            level.items.append(value);
        }
        return true;
    }
    bool open(bool object) {
        // The stack holds the levels already open, so the 1024th still opens and the 1025th is
        // refused. Returning false ends the parse without a parse_error event, which is why the
        // error text is set here.
        if (levels_.size() >= SETTINGS_MAX_NESTING) {
            error_ = QStringLiteral("the file nests lists and objects deeper than %1 levels")
                         .arg(SETTINGS_MAX_NESTING);
            return false;
        }
        levels_.push_back({object, {}, {}, {}});
        return true;
    }
    bool close() {
        // The level must leave the stack before its value is added, or add would put the value
        // into the very level being closed instead of its parent.
        Level level = std::move(levels_.back());
        levels_.pop_back();
        return level.object ? add(level.members) : add(level.items);
    }

    std::vector<Level> levels_;
    QJsonValue value_;
    QString error_;
};

}  // namespace

// Walks the text once and copies only around the numbers it replaces. In {"a":1e999,"b":2} the
// number starts at 5 and is 5 long, so the first 5 characters are kept, the largest double
// follows, and `copied` moves to 10 for the rest.
std::string json_numbers_in_range(std::string_view text) {
    std::string kept;
    std::size_t copied = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] == '"') {
            // A string: up to its closing quote, over escaped characters.
            for (++at; at < text.size() && text[at] != '"'; at += text[at] == '\\' ? 2 : 1) {
            }
            ++at;
            continue;
        }
        if (text[at] != '-' && !is_digit(text[at])) {
            ++at;
            continue;
        }
        std::size_t length = json_number_length(text.substr(at));
        // Something like "-x" or "1." is no JSON number. It is passed over unchanged, so the
        // strict reader meets it and reports it.
        if (length == 0) {
            ++at;
            continue;
        }
        if (beyond_double_range(text.substr(at, length))) {
            kept.append(text.substr(copied, at - copied));
            kept.append(text[at] == '-' ? "-1.7976931348623157e308" : "1.7976931348623157e308");
            copied = at + length;
        }
        at += length;
    }
    // A replaced number is at least one character long, so 0 here means that nothing was replaced.
    if (copied == 0) {
        return std::string(text);
    }
    kept.append(text.substr(copied));
    return kept;
}

// Text counts by its length alone: the strings "0" and "false" are true.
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
    // Adds the keys that KEY_ORDER does not name, so a setting unknown to this list still reaches
    // the file.
    for (auto it = settings.begin(); it != settings.end(); ++it) {
        const std::string key = it.key().toStdString();
        if (!file.contains(key)) {
            file[key] = to_json(it.value());
        }
    }
    // The replace handler writes a replacement character for malformed UTF-8, where the default
    // handler would throw.
    return file.dump(2, ' ', true, Json::error_handler_t::replace);
}

SettingsFileRead read_settings_file(const std::filesystem::path& file) {
    SettingsFileRead read;
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(file, error);
    if (!std::filesystem::exists(status)) {
        // The status call may report an absent file through `error` as well, so that one code
        // still means Missing. Any other error means that the file's presence could not be
        // settled.
        read.state = error && error != std::errc::no_such_file_or_directory
                         ? SettingsFileRead::State::Unreadable
                         : SettingsFileRead::State::Missing;
        read.error = QString::fromStdString(error.message());
        return read;
    }
    // Shared by the check before the read and the one after it. It drops the text gathered so far,
    // so an oversized file leaves only the message.
    const auto too_large = [&read](std::uintmax_t size) {
        read.state = SettingsFileRead::State::Damaged;
        read.text.clear();
        read.text.shrink_to_fit();
        read.error =
            QStringLiteral("the file is %1 bytes long; a settings file may hold at most %2 bytes (%3 MiB)")
                .arg(size)
                .arg(SETTINGS_FILE_MAX_BYTES)
                .arg(SETTINGS_FILE_MAX_BYTES >> 20);
        return read;
    };
    // Refused by its size alone: such a file is never read into memory.
    if (std::filesystem::is_regular_file(status)) {
        const std::uintmax_t size = std::filesystem::file_size(file, error);
        // A failed size query is not fatal here: the read goes on, and the byte count below still
        // enforces the limit.
        if (!error && size > SETTINGS_FILE_MAX_BYTES) {
            return too_large(size);
        }
    }
    std::uintmax_t seen = 0;
    const FileReadOutcome outcome = read_whole_file(file, [&](const unsigned char* data, std::size_t size) {
        // Counting before appending keeps the text within the limit. The count includes the
        // refused block, which is how the check after the read recognizes an oversized file.
        seen += size;
        if (seen > SETTINGS_FILE_MAX_BYTES) {
            return false;  // it grew since its size was read
        }
        read.text.append(reinterpret_cast<const char*>(data), size);
        return true;
    });
    if (outcome.error) {
        read.state = SettingsFileRead::State::Unreadable;
        read.text.clear();
        read.error = QString::fromStdString(*outcome.error);
        return read;
    }
    if (seen > SETTINGS_FILE_MAX_BYTES) {
        return too_large(seen);
    }
    // Set ahead of the parse, so both early returns below report Damaged. They keep `text` as it
    // was read and leave `settings` empty.
    read.state = SettingsFileRead::State::Damaged;
    // The strict reader: it refuses text that is not UTF-8, which Qt's reader would mend, and reads every
    // number JSON allows (Qt's refuses those beyond a double's range, above and below).
    QtJsonBuilder builder;
    // The swapped numbers exist only in this copy and in the parsed settings; `read.text` keeps
    // the file's own bytes.
    const std::string in_range = json_numbers_in_range(read.text);
    if (!Json::sax_parse(in_range, &builder)) {
        read.error = builder.error();
        return read;
    }
    // A bare list or number is valid JSON too, but it holds no settings.
    if (!builder.value().isObject()) {
        read.error = QStringLiteral("the file does not hold a JSON object");
        return read;
    }
    read.state = SettingsFileRead::State::Loaded;
    read.settings = builder.value().toObject();
    return read;
}

}  // namespace tarvenix::shell
