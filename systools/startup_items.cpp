#include "systools/startup_items.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/ascii_text.h"
#include "platform/file_reader.h"
#include "platform/startup_registry.h"
#include "platform/utf8_path.h"
#include "systools/clixml.h"

namespace tarvenix::systools {

namespace {

constexpr std::string_view KINDS[] = {"String", "ExpandString", "MultiString", "DWord", "QWord", "Binary"};
// A ".desktop" file larger than this is not an autostart entry anyone wrote by hand; it is skipped.
constexpr std::size_t AUTOSTART_FILE_LIMIT = 256 * 1024;

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

const char* hive_member(RegistryHive hive) {
    switch (hive) {
        case RegistryHive::local_machine:
            return "LocalMachine";
        case RegistryHive::users:
            return "Users";
        case RegistryHive::current_user:
            break;
    }
    return "CurrentUser";
}

// The lines every registry script begins with: errors stop the script, the key and the value named by
// literals, the hive opened in its 64-bit view (a 32-bit shell would otherwise be sent to Wow6432Node).
std::string registry_prelude(const RegistryKeyPath& key, std::string_view name) {
    return "$ErrorActionPreference = 'Stop'\n"
           "$keyPath = " +
           powershell_literal(key.subkey) + "\n" +
           "$keyName = " + powershell_literal(registry_key_name(key)) + "\n" +
           "$valueName = " + powershell_literal(name) + "\n" +
           "$base = [Microsoft.Win32.RegistryKey]::OpenBaseKey([Microsoft.Win32.RegistryHive]::" +
           hive_member(key.hive) + ", [Microsoft.Win32.RegistryView]::Registry64)\n";
}

constexpr std::string_view RAW_DATA =
    "$key.GetValue($valueName, $null, [Microsoft.Win32.RegistryValueOptions]::DoNotExpandEnvironmentNames)";

template <class Int>
bool is_decimal(const std::string& text) {
    Int value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

bool is_base64(std::string_view text) {
    if (text.size() % 4 != 0) {
        return false;
    }
    std::size_t padding = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '+' || c == '/';
        if (c == '=' && i + 2 >= text.size()) {
            ++padding;
        } else if (!letter || padding > 0) {
            return false;
        }
    }
    return true;
}

std::string data_expression(const RegistryValue& value) {
    if (value.kind == "String" || value.kind == "ExpandString") {
        return powershell_literal(value.data);
    }
    if (value.kind == "MultiString") {
        std::string list = "[string[]]@(";
        for (std::size_t i = 0; i < value.strings.size(); ++i) {
            list += (i > 0 ? ", " : "") + powershell_literal(value.strings[i]);
        }
        return list + ")";
    }
    if (value.kind == "DWord" && is_decimal<std::int32_t>(value.data)) {
        return "[int]" + powershell_literal(value.data);
    }
    if (value.kind == "QWord" && is_decimal<std::int64_t>(value.data)) {
        return "[long]" + powershell_literal(value.data);
    }
    if (value.kind == "Binary" && is_base64(value.data)) {
        return "[Convert]::FromBase64String(" + powershell_literal(value.data) + ")";
    }
    if (!is_restorable_kind(value.kind)) {
        throw PowerShellError("A registry value of kind " + value.kind + " cannot be written back.");
    }
    throw PowerShellError("The saved data does not fit a registry value of kind " + value.kind + ".");
}

// A ".desktop" value with its escapes (\s \n \t \r \\) read.
std::string desktop_value(std::string_view raw) {
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\' || i + 1 == raw.size()) {
            out += raw[i];
            continue;
        }
        const char next = raw[++i];
        switch (next) {
            case 's':
                out += ' ';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            default:
                out += next;
                break;
        }
    }
    return out;
}

std::optional<std::string> read_small_file(const std::filesystem::path& path) {
    platform::FileReader reader;
    std::error_code error;
    if (!reader.open(path, error)) {
        return std::nullopt;
    }
    std::string text;
    char buffer[8192];
    while (true) {
        const std::size_t got = reader.read(buffer, sizeof buffer, error);
        if (error || text.size() + got > AUTOSTART_FILE_LIMIT) {
            return std::nullopt;
        }
        if (got == 0) {
            return text;
        }
        text.append(buffer, got);
    }
}

// The ".desktop" files of a folder by file name; a folder that cannot be read has none.
std::map<std::string, std::filesystem::path> desktop_files(const std::filesystem::path& folder) {
    std::map<std::string, std::filesystem::path> files;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const std::filesystem::path& path = it->path();
        if (path.extension() == ".desktop") {
            files.emplace(platform::path_to_utf8(path.filename()), path);
        }
    }
    return files;
}

}  // namespace

StartupSource native_startup_source() {
    return platform::windows_startup_registry_available() ? StartupSource::windows_startup
                                                          : StartupSource::xdg_autostart;
}

std::string startup_script() {
    return "\n"
           "$rows = Get-CimInstance Win32_StartupCommand -ErrorAction Stop | Sort-Object Name | "
           "ForEach-Object {\n"
           "    [pscustomobject]@{\n"
           "        name = [string]$_.Name\n"
           "        command = [string]$_.Command\n"
           "        location = [string]$_.Location\n"
           "        user = [string]$_.User\n"
           "    }\n"
           "}\n"
           "$rows | ConvertTo-Json -Depth 4 -Compress\n";
}

std::vector<StartupItem> startup_items_from(const std::vector<PowerShellRecord>& records) {
    std::vector<StartupItem> items;
    items.reserve(records.size());
    for (const PowerShellRecord& record : records) {
        items.push_back(
            {record.text("name"), record.text("command"), record.text("location"), record.text("user")});
    }
    return items;
}

std::vector<StartupItem> startup_inventory() {
    return startup_items_from(
        run_powershell_json(startup_script(), std::chrono::seconds(STARTUP_INVENTORY_TIMEOUT_S)));
}

bool is_registry_item(const StartupItem& item) {
    return item.location.find("HKLM") != std::string::npos ||
           item.location.find("HKCU") != std::string::npos || starts_with(item.location, "HKU\\");
}

bool is_user_scope_item(const StartupItem& item) {
    return !item.user.empty() && platform::lower_ascii(item.user) != "<all users>";
}

std::optional<RegistryKeyPath> registry_key_path(std::string_view location) {
    static const struct {
        std::string_view prefix;
        RegistryHive hive;
    } PREFIXES[] = {{"HKCU\\", RegistryHive::current_user},
                    {"HKLM\\", RegistryHive::local_machine},
                    {"HKU\\", RegistryHive::users}};
    for (const auto& each : PREFIXES) {
        if (starts_with(location, each.prefix) && location.size() > each.prefix.size()) {
            return RegistryKeyPath{each.hive, std::string(location.substr(each.prefix.size()))};
        }
    }
    return std::nullopt;
}

std::string registry_key_name(const RegistryKeyPath& key) {
    switch (key.hive) {
        case RegistryHive::local_machine:
            return "HKEY_LOCAL_MACHINE\\" + key.subkey;
        case RegistryHive::users:
            return "HKEY_USERS\\" + key.subkey;
        case RegistryHive::current_user:
            break;
    }
    return "HKEY_CURRENT_USER\\" + key.subkey;
}

std::string registry_provider_path(const RegistryKeyPath& key) {
    return "Registry::" + registry_key_name(key);
}

bool is_restorable_kind(std::string_view kind) {
    return std::find(std::begin(KINDS), std::end(KINDS), kind) != std::end(KINDS);
}

std::string registry_value_read_script(const RegistryKeyPath& key, std::string_view name) {
    return registry_prelude(key, name) +
           "$key = $base.OpenSubKey($keyPath, $false)\n"
           "if ($null -ne $key -and $key.GetValueNames() -contains $valueName) {\n"
           "    $kind = [string]$key.GetValueKind($valueName)\n"
           "    $data = " +
           std::string(RAW_DATA) +
           "\n"
           "    $text = ''\n"
           "    $strings = '[]'\n"
           "    if ($kind -eq 'Binary') {\n"
           "        $text = [Convert]::ToBase64String([byte[]]$data)\n"
           "    } elseif ($kind -eq 'MultiString') {\n"
           "        $strings = ConvertTo-Json -InputObject @($data | ForEach-Object { [string]$_ }) "
           "-Compress\n"
           "    } else {\n"
           "        $text = [string]$data\n"
           "    }\n"
           "    [pscustomobject]@{\n"
           "        name = $valueName\n"
           "        kind = $kind\n"
           "        data = $text\n"
           "        strings = $strings\n"
           "    } | ConvertTo-Json -Depth 4 -Compress\n"
           "}\n";
}

std::optional<RegistryValue> registry_value_from(const std::vector<PowerShellRecord>& records) {
    if (records.empty()) {
        return std::nullopt;
    }
    const PowerShellRecord& record = records.front();
    RegistryValue value{record.text("name"), record.text("kind"), record.text("data"), {}};
    if (value.kind == "MultiString") {
        try {
            const auto strings = nlohmann::json::parse(record.text("strings"));
            if (!strings.is_array()) {
                throw PowerShellError("The strings of the registry value are not a list.");
            }
            for (const auto& each : strings) {
                value.strings.push_back(each.is_string() ? each.get<std::string>() : each.dump());
            }
        } catch (const nlohmann::json::exception& error) {
            throw PowerShellError(std::string("The strings of the registry value could not be read: ") +
                                  error.what());
        }
    }
    return value;
}

std::optional<RegistryValue> read_registry_value(const RegistryKeyPath& key, std::string_view name) {
    return registry_value_from(run_powershell_json(registry_value_read_script(key, name),
                                                   std::chrono::seconds(STARTUP_CHANGE_TIMEOUT_S)));
}

std::string registry_value_delete_script(const RegistryKeyPath& key, std::string_view name) {
    return registry_prelude(key, name) +
           "$key = $base.OpenSubKey($keyPath, $true)\n"
           "if ($null -eq $key) {\n"
           "    [Console]::Error.WriteLine('The registry key does not exist: ' + $keyName)\n"
           "    exit 1\n"
           "}\n"
           "if ($key.GetValueNames() -notcontains $valueName) {\n"
           "    [Console]::Error.WriteLine('The registry value does not exist: ' + $valueName)\n"
           "    exit 1\n"
           "}\n"
           "Write-Output ('Value data: ' + [string]" +
           std::string(RAW_DATA) +
           ")\n"
           "$key.DeleteValue($valueName)\n"
           "Write-Output ('Deleted value ' + $valueName + ' from ' + $keyName)\n";
}

std::string registry_value_write_script(const RegistryKeyPath& key, const RegistryValue& value) {
    const std::string data = data_expression(value);
    return registry_prelude(key, value.name) + "$data = " + data + "\n" +
           "$key = $base.CreateSubKey($keyPath)\n"
           "$key.SetValue($valueName, $data, [Microsoft.Win32.RegistryValueKind]::" +
           value.kind +
           ")\n"
           "Write-Output ('Restored value ' + $valueName + ' in ' + $keyName)\n";
}

AutostartFolders autostart_folders(const std::filesystem::path& home) {
    AutostartFolders folders;
    const char* config_home = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path user_config =
        config_home ? std::filesystem::path(config_home) : std::filesystem::path();
    if (user_config.empty() || !user_config.is_absolute()) {
        user_config = home / ".config";
    }
    folders.user = user_config / "autostart";
    const char* config_dirs = std::getenv("XDG_CONFIG_DIRS");
    const std::string dirs = config_dirs ? config_dirs : "";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) {
            end = dirs.size();
        }
        const std::filesystem::path dir(dirs.substr(start, end - start));
        if (dir.is_absolute()) {
            folders.system.push_back(dir / "autostart");
        }
        start = end + 1;
    }
    if (folders.system.empty()) {
        folders.system.push_back(std::filesystem::path("/etc/xdg") / "autostart");
    }
    return folders;
}

std::optional<StartupItem> autostart_entry(std::string_view text, std::string_view fallback_name) {
    const std::string lines = unix_line_ends(text);
    bool in_entry = false;
    std::map<std::string, std::string> keys;
    std::size_t start = 0;
    while (start < lines.size()) {
        std::size_t end = lines.find('\n', start);
        if (end == std::string::npos) {
            end = lines.size();
        }
        const std::string line = platform::trimmed(std::string_view(lines).substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line[0] == '[') {
            in_entry = line == "[Desktop Entry]";
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!in_entry || equals == std::string::npos) {
            continue;
        }
        // The first of a repeated key counts; localised keys ("Name[de]") are other keys.
        keys.emplace(platform::trimmed(std::string_view(line).substr(0, equals)),
                     desktop_value(platform::trimmed(std::string_view(line).substr(equals + 1))));
    }
    const auto value = [&keys](const char* key) {
        const auto it = keys.find(key);
        return it == keys.end() ? std::string() : it->second;
    };
    const std::string type = value("Type");
    if (keys.empty() || (!type.empty() && type != "Application") ||
        platform::lower_ascii(value("Hidden")) == "true" ||
        platform::lower_ascii(value("X-GNOME-Autostart-enabled")) == "false") {
        return std::nullopt;
    }
    StartupItem item;
    item.name = value("Name").empty() ? std::string(fallback_name) : value("Name");
    item.command = value("Exec");
    return item;
}

std::vector<StartupItem> autostart_inventory(const AutostartFolders& folders, std::string_view user_name) {
    struct Found {
        std::filesystem::path path;
        std::string folder;
        std::string user;
    };
    std::map<std::string, Found> chosen;
    // The user's folder first: its file stands for a system file of the same name, even a hidden one.
    for (const auto& [file, path] : desktop_files(folders.user)) {
        chosen.emplace(file, Found{path, platform::path_to_utf8(folders.user), std::string(user_name)});
    }
    for (const std::filesystem::path& folder : folders.system) {
        for (const auto& [file, path] : desktop_files(folder)) {
            chosen.emplace(file, Found{path, platform::path_to_utf8(folder), "<All Users>"});
        }
    }
    std::vector<StartupItem> items;
    for (const auto& [file, found] : chosen) {
        const auto text = read_small_file(found.path);
        if (!text) {
            continue;
        }
        const std::string stem = platform::path_to_utf8(found.path.stem());
        if (auto item = autostart_entry(*text, stem)) {
            item->location = found.folder;
            item->user = found.user;
            items.push_back(std::move(*item));
        }
    }
    std::stable_sort(items.begin(), items.end(), [](const StartupItem& a, const StartupItem& b) {
        return platform::lower_ascii(a.name) < platform::lower_ascii(b.name);
    });
    return items;
}

}  // namespace tarvenix::systools
