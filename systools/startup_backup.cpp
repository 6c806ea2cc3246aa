#include "systools/startup_backup.h"

#include <ctime>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/file_read.h"
#include "platform/file_io.h"
#include "platform/local_time.h"
#include "platform/utf8_path.h"

namespace tarvenix::systools {

namespace {

using Json = nlohmann::ordered_json;

Json entry_json(const RemovedStartupEntry& entry) {
    Json object;
    object["name"] = entry.value.name;
    object["kind"] = entry.value.kind;
    if (entry.value.kind == "MultiString") {
        object["data"] = entry.value.strings;
    } else {
        object["data"] = entry.value.data;
    }
    object["location"] = entry.location;
    object["key"] = entry.key;
    object["command"] = entry.command;
    object["user"] = entry.user;
    object["removed"] = entry.removed;
    return object;
}

std::string text_member(const Json& object, const char* name, const std::filesystem::path& file) {
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string()) {
        throw std::runtime_error("The saved startup entries are damaged (an entry has no \"" +
                                 std::string(name) + "\"): " + platform::path_to_utf8(file));
    }
    return it->get<std::string>();
}

RemovedStartupEntry entry_from(const Json& object, const std::filesystem::path& file) {
    if (!object.is_object()) {
        throw std::runtime_error("The saved startup entries are damaged: " + platform::path_to_utf8(file));
    }
    RemovedStartupEntry entry;
    entry.value.name = text_member(object, "name", file);
    entry.value.kind = text_member(object, "kind", file);
    if (entry.value.kind == "MultiString") {
        const auto data = object.find("data");
        if (data == object.end() || !data->is_array()) {
            throw std::runtime_error("The saved startup entries are damaged (a list value has no list): " +
                                     platform::path_to_utf8(file));
        }
        for (const auto& each : *data) {
            if (!each.is_string()) {
                throw std::runtime_error("The saved startup entries are damaged: " +
                                         platform::path_to_utf8(file));
            }
            entry.value.strings.push_back(each.get<std::string>());
        }
    } else {
        entry.value.data = text_member(object, "data", file);
    }
    entry.location = text_member(object, "location", file);
    entry.key = text_member(object, "key", file);
    entry.command = text_member(object, "command", file);
    entry.user = text_member(object, "user", file);
    entry.removed = text_member(object, "removed", file);
    return entry;
}

void write_entries(const std::filesystem::path& file, const std::vector<RemovedStartupEntry>& entries) {
    platform::write_file_atomically(file, removed_entries_text(entries) + "\n");
}

}  // namespace

bool RemovedStartupEntry::operator==(const RemovedStartupEntry& other) const {
    return value.name == other.value.name && value.kind == other.value.kind &&
           value.data == other.value.data && value.strings == other.value.strings &&
           location == other.location && key == other.key && command == other.command && user == other.user &&
           removed == other.removed;
}

std::vector<RemovedStartupEntry> load_removed_entries(const std::filesystem::path& file) {
    std::error_code ignored;
    if (std::filesystem::symlink_status(file, ignored).type() == std::filesystem::file_type::not_found) {
        return {};
    }
    std::string text;
    const FileReadOutcome read = read_whole_file(file, [&text](const unsigned char* data, std::size_t size) {
        text.append(reinterpret_cast<const char*>(data), size);
        return true;
    });
    if (read.error) {
        throw std::runtime_error("The saved startup entries could not be read: " + *read.error);
    }
    Json document;
    try {
        document = Json::parse(text);
    } catch (const Json::exception& error) {
        throw std::runtime_error("The saved startup entries are not valid JSON (" +
                                 std::string(error.what()) + "): " + platform::path_to_utf8(file));
    }
    const auto list = document.is_object() ? document.find("entries") : document.end();
    if (!document.is_object() || list == document.end() || !list->is_array()) {
        throw std::runtime_error("The saved startup entries are damaged (no \"entries\" list): " +
                                 platform::path_to_utf8(file));
    }
    std::vector<RemovedStartupEntry> entries;
    for (const auto& each : *list) {
        entries.push_back(entry_from(each, file));
    }
    return entries;
}

std::string removed_entries_text(const std::vector<RemovedStartupEntry>& entries) {
    Json list = Json::array();
    for (const RemovedStartupEntry& entry : entries) {
        list.push_back(entry_json(entry));
    }
    Json document;
    document["entries"] = std::move(list);
    return document.dump(2, ' ', true);
}

void save_removed_entry(const std::filesystem::path& file, const RemovedStartupEntry& entry) {
    std::vector<RemovedStartupEntry> entries = load_removed_entries(file);
    entries.push_back(entry);
    write_entries(file, entries);
}

bool drop_removed_entry(const std::filesystem::path& file, const RemovedStartupEntry& entry) {
    std::vector<RemovedStartupEntry> entries = load_removed_entries(file);
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (*it == entry) {
            entries.erase(it);
            write_entries(file, entries);
            return true;
        }
    }
    return false;
}

std::string removal_time_now() {
    const std::tm parts = platform::local_time(std::time(nullptr));
    char text[32] = {};
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return std::string(text, length);
}

}  // namespace tarvenix::systools
