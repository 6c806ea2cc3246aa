// Plays Windows PowerShell for the tests. It accepts only the launch the system uses ("-NoProfile",
// "-NonInteractive", "-EncodedCommand" and Base64 of UTF-16LE), decodes the script and logs it in hex
// ("script-hex ...") to FAKEBIN_LOG. Then, with FAKEBIN_POWERSHELL_RULES naming a rule file, it plays the
// firewall cmdlets of the block-rule scripts from the quoted literals it reads in the script (create,
// remove, remove the group, list as ConvertTo-Json -Compress does); a creation for the remote address named
// by FAKEBIN_POWERSHELL_REFUSE_REMOTE fails as a refused cmdlet does (an error with markup, exit code 1).
// With FAKEBIN_POWERSHELL_OVERVIEW it
// answers the network overview query (a script reading Win32_NetworkAdapterConfiguration) with a
// recording: "object" (one adapter, printed as one object), "array" (several, one without any address,
// one with members missing, a name with an accent), "blank", "invalid" (not JSON) or "exit1" (an error
// and exit code 1). With FAKEBIN_POWERSHELL_REGISTRY naming a registry file (one value a line: hive,
// key, name, kind and data, tab-separated, all but the hive and kind in hex), it plays the startup
// scripts: the Win32_StartupCommand listing (one row per value, sorted by name, letter case ignored)
// and the registry API's read, DeleteValue and SetValue, with the hive, key, name and data read from the
// script's quoted literals; a script that names Remove-ItemProperty is refused (exit 92), and
// FAKEBIN_POWERSHELL_DELETE_DENIED makes DeleteValue fail on standard error with exit code 1. With
// FAKEBIN_POWERSHELL_WATCH naming a file, every run first logs "watch present" or "watch absent".
// Otherwise it prints what it is told:
//   FAKEBIN_POWERSHELL_STDOUT_HEX / FAKEBIN_POWERSHELL_STDERR_HEX  bytes for each stream
//   FAKEBIN_POWERSHELL_EXIT      exit code (default 0)
//   FAKEBIN_POWERSHELL_CHECKPOINT_STDOUT_HEX, _STDERR_HEX, _EXIT  the same for a script that creates a
//                                restore point (Checkpoint-Computer), when _EXIT is set
//   FAKEBIN_POWERSHELL_SLEEP_MS  pause before printing
// Exit codes of its own: 97 wrong arguments, 98 undecodable command, 96 script without the prelude,
// 95 a literal that does not end where its statement does (an injection).
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fake_common.h"
#include "support/powershell_quotes.h"

namespace {

using namespace fakebin;

// Turns one encoded launch into one answer: main decodes Base64 to UTF-16LE to UTF-8, logs the
// script, then hands it to the overview player, the firewall player or the plain replay of bytes
// from the environment. Scripts are never executed, only searched for fixed texts and quoted
// literals. The one state that outlives a run is the rule file, which the firewall player loads
// whole, filters in memory and writes back, so later launches see earlier changes. Both players
// first demand this prelude at the very start of the script, byte for byte.
constexpr std::string_view PRELUDE =
    "$ProgressPreference = 'SilentlyContinue'\n"
    "[Console]::OutputEncoding = New-Object System.Text.UTF8Encoding $false\n";
// Marks a rule as one of ours by name: listing shows only names that begin so, and removing the
// group also drops such names when their group is empty.
constexpr std::string_view PREFIX = "Tarvenix-Block-";

// Leaves the reason in the log and on standard error, then hands the code back so that a caller
// can refuse and return in one statement.
int fail(int code, const std::string& message) {
    log_line("refused " + message);
    emit(stderr, "fake powershell: " + message + "\r\n");
    return code;
}

// Strict decoder: four characters become a 24-bit group and then three bytes, less one for each
// "=". For example "QQA=" gives 16, 16, 0 and one pad, so the group is 0x410000 and the output is
// 41 00, the letter A in UTF-16LE. On failure `out` may already hold the groups before the bad
// one.
bool base64_decode(const std::string& text, std::string& out) {
    if (text.empty() || text.size() % 4 != 0) {
        return false;
    }
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '+')
            return 62;
        if (c == '/')
            return 63;
        return -1;
    };
    for (std::size_t i = 0; i < text.size(); i += 4) {
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            // Padding counts only in the last two places of the last group; elsewhere "=" falls
            // through to value(), which rejects it.
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                v[k] = 0;
                // Once a pad was seen, the next branch refuses any further character but "=", so
                // "QQ=A" fails.
                ++pad;
            } else if (pad > 0 || (v[k] = value(c)) < 0) {
                return false;
            }
        }
        const unsigned group = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        out += static_cast<char>(group >> 16);
        if (pad < 2)
            out += static_cast<char>((group >> 8) & 0xFF);
        if (pad < 1)
            out += static_cast<char>(group & 0xFF);
    }
    return true;
}

// Writes one code point as one to four bytes, the lead byte telling the length. U+00F3 takes the
// second branch: 0xC0 | 3 and 0x80 | 0x33 give C3 B3.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Fails on an odd byte count or an unpaired surrogate instead of substituting a character, so a
// wrongly encoded command ends in exit code 98.
bool utf16le_to_utf8(const std::string& bytes, std::string& out) {
    if (bytes.size() % 2 != 0) {
        return false;
    }
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        char32_t unit =
            static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // A high surrogate needs its partner's two bytes as well, so four must remain from
            // here.
            if (i + 4 > bytes.size())
                return false;
            const char32_t low =
                static_cast<unsigned char>(bytes[i + 2]) | (static_cast<unsigned char>(bytes[i + 3]) << 8);
            if (low < 0xDC00 || low > 0xDFFF)
                return false;
            // Each half carries ten bits above 0x10000: D83D DE00 becomes 0x10000 + 0xF400 + 0x200
            // = 0x1F600.
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            // Steps over the low half; the loop's own step covers the high one.
            i += 2;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return false;
        }
        append_utf8(out, unit);
    }
    return true;
}

struct Rule {
    std::string name;
    std::string direction;  // "1" inbound, "2" outbound, as ConvertTo-Json writes the enumeration
    std::string remote;
    std::string group;
};

// One rule a line, four fields in hex, so spaces inside a name cannot split it. A file that does
// not exist yet reads as no rules.
std::vector<Rule> load_rules(const std::string& path) {
    std::vector<Rule> rules;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        std::istringstream fields(line);
        std::string a, b, c, d;
        fields >> a >> b >> c >> d;
        rules.push_back({from_hex(a), from_hex(b), from_hex(c), d == "-" ? "" : from_hex(d)});
    }
    return rules;
}

// Replaces the whole file, so `rules` must hold everything that is to survive. An empty group is
// written as "-", because an empty field would vanish between the blanks when read back.
void save_rules(const std::string& path, const std::vector<Rule>& rules) {
    std::ofstream file(path, std::ios::trunc);
    for (const auto& rule : rules) {
        file << to_hex(rule.name) << ' ' << to_hex(rule.direction) << ' ' << to_hex(rule.remote) << ' '
             << (rule.group.empty() ? "-" : to_hex(rule.group)) << '\n';
    }
}

std::string json_string(const std::string& text) {
    std::string out = "\"";
    // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and match the control
    // character test; they pass through as they are.
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Rows as ConvertTo-Json prints a pipeline's objects: nothing for none, the object alone for one, an array
// for more.
void emit_json_rows(const std::vector<std::string>& rows) {
    if (rows.size() == 1) {
        emit(stdout, rows.front() + "\r\n");
    } else if (rows.size() > 1) {
        std::string all = "[";
        for (std::size_t i = 0; i < rows.size(); ++i) {
            all += (i > 0 ? "," : "") + rows[i];
        }
        emit(stdout, all + "]\r\n");
    }
}

// The value of the literal that follows `assignment` ("$ruleName = "); it must end where its statement
// does (at "; " or a line end), else the script says more than the literal.
bool literal_after(const std::string& script, const std::string& assignment, std::string& value,
                   bool& found) {
    // An absent assignment is not an error: the result is true with `found` false, and the caller
    // decides whether it needed the value. False means only a literal that is malformed or
    // followed by something else.
    found = false;
    const std::size_t at = script.find(assignment);
    if (at == std::string::npos) {
        return true;
    }
    const auto read = tarvenix::test::read_single_quoted(script, at + assignment.size());
    if (!read) {
        return false;
    }
    // `read->second` is the position just after the literal. A script that stops right there is
    // refused too, since neither ending follows.
    const std::string_view rest = std::string_view(script).substr(read->second);
    if (!(rest.substr(0, 2) == "; " || rest.substr(0, 1) == "\n")) {
        return false;
    }
    value = read->first;
    found = true;
    return true;
}

int play_firewall(const std::string& script, const std::string& rules_path) {
    if (script.compare(0, PRELUDE.size(), PRELUDE) != 0) {
        return fail(96, "the script does not begin with the prelude");
    }
    std::vector<Rule> rules = load_rules(rules_path);
    if (script.find("ConvertTo-Json -Compress") != std::string::npos) {
        std::vector<std::string> rows;
        for (const auto& rule : rules) {
            if (rule.name.compare(0, PREFIX.size(), PREFIX) == 0) {
                rows.push_back("{\"DisplayName\":" + json_string(rule.name) +
                               ",\"Direction\":" + rule.direction +
                               ",\"Action\":4,\"Enabled\":1,\"Profile\":0,\"RemoteAddress\":" +
                               json_string(rule.remote) + "}");
            }
        }
        emit_json_rows(rows);
        return 0;
    }
    if (script.find("Get-NetFirewallRule -Group 'Tarvenix'") != std::string::npos) {
        std::vector<Rule> kept;
        for (const auto& rule : rules) {
            if (rule.group != "Tarvenix" && rule.name.compare(0, PREFIX.size(), PREFIX) != 0) {
                kept.push_back(rule);
            }
        }
        save_rules(rules_path, kept);
        emit(stdout, "ok\r\n");
        return 0;
    }
    std::string name, remote;
    bool has_name = false, has_remote = false;
    if (!literal_after(script, "$ruleName = ", name, has_name) ||
        !literal_after(script, "$remote = ", remote, has_remote)) {
        log_line("injection");
        return fail(95, "a literal does not end with its statement");
    }
    if (!has_name) {
        return fail(94, "no rule name in the script");
    }
    std::vector<Rule> kept;
    for (const auto& rule : rules) {
        if (rule.name != name && rule.name != name + "-Outbound") {
            kept.push_back(rule);
        }
    }
    if (script.find("New-NetFirewallRule") != std::string::npos) {
        if (!has_remote) {
            return fail(94, "no remote address in the script");
        }
        if (!remote.empty() && remote == env("FAKEBIN_POWERSHELL_REFUSE_REMOTE")) {
            // What the cmdlet prints when the firewall refuses a rule; the markup must reach the operator as
            // text.
            emit(stderr, "New-NetFirewallRule : <b>Access is denied</b> for " + remote + "\r\n");
            return 1;
        }
        const std::string group = script.find("-Group 'Tarvenix'") != std::string::npos ? "Tarvenix" : "";
        kept.push_back({name, "1", remote, group});
        kept.push_back({name + "-Outbound", "2", remote, group});
    }
    save_rules(rules_path, kept);
    emit(stdout, "ok\r\n");
    return 0;
}

// The overview query's answers as Windows PowerShell prints them after the UTF-8 prelude.
int play_overview(const std::string& script, const std::string& recording) {
    if (script.compare(0, PRELUDE.size(), PRELUDE) != 0) {
        return fail(96, "the script does not begin with the prelude");
    }
    if (recording == "object") {
        emit(stdout,
             "{\"name\":\"Ethernet\",\"ipv4\":\"10.0.0.5\",\"gateway\":\"10.0.0.1\","
             "\"dns\":\"10.0.0.1, 8.8.8.8\",\"status\":\"Connected\"}\r\n");
    } else if (recording == "array") {
        emit(stdout,
             "[{\"name\":\"Conexi\u00f3n de \u00e1rea local\",\"ipv4\":\"192.168.1.20, 192.168.1.21\","
             "\"gateway\":\"192.168.1.1\",\"dns\":\"192.168.1.1\",\"status\":\"Connected\"},"
             "{\"name\":\"Wi-Fi\",\"ipv4\":\"\",\"gateway\":\"\",\"dns\":\"\",\"status\":\"Media "
             "disconnected\"},"
             "{\"name\":\"\",\"ipv4\":\"172.16.0.4\"},"
             "{\"name\":\"Ethernet "
             "3\",\"ipv4\":\"10.1.0.9\",\"gateway\":\"\",\"dns\":\"\",\"status\":\"Status 9\"}]"
             "\r\n");
    } else if (recording == "blank") {
        emit(stdout, "\r\n");
    } else if (recording == "invalid") {
        // Cut off after a key, yet the exit code stays 0, so only parsing the output reveals the
        // failure.
        emit(stdout, "{\"name\":\"Ethernet\",\"ipv4\":\r\n");
    } else if (recording == "exit1") {
        emit(stderr, "Get-CimInstance : Access denied\r\n");
        return 1;
    } else {
        return fail(93, "unknown overview recording " + recording);
    }
    return 0;
}

struct RegistryValue {
    std::string hive;  // "CurrentUser", "LocalMachine", "Users"
    std::string key;
    std::string name;
    std::string kind;
    std::string data;
};

std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) {
            return fields;
        }
        start = tab + 1;
    }
}

std::vector<RegistryValue> load_registry(const std::string& path) {
    std::vector<RegistryValue> values;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        const auto f = split_tabs(line);
        if (f.size() == 5) {
            values.push_back({f[0], from_hex(f[1]), from_hex(f[2]), f[3], from_hex(f[4])});
        }
    }
    return values;
}

void save_registry(const std::string& path, const std::vector<RegistryValue>& values) {
    std::ofstream file(path, std::ios::trunc);
    for (const auto& v : values) {
        file << v.hive << '\t' << to_hex(v.key) << '\t' << to_hex(v.name) << '\t' << v.kind << '\t'
             << to_hex(v.data) << '\n';
    }
}

std::string lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// The word after `prefix` ("[Microsoft.Win32.RegistryHive]::"), or empty.
std::string word_after(const std::string& script, const std::string& prefix) {
    const std::size_t at = script.find(prefix);
    if (at == std::string::npos) {
        return {};
    }
    std::size_t end = at + prefix.size();
    while (end < script.size() && std::isalnum(static_cast<unsigned char>(script[end]))) {
        ++end;
    }
    return script.substr(at + prefix.size(), end - at - prefix.size());
}

std::string location_of(const RegistryValue& v) {
    const std::string prefix = v.hive == "LocalMachine" ? "HKLM\\" : v.hive == "Users" ? "HKU\\" : "HKCU\\";
    return prefix + v.key;
}

int play_registry(const std::string& script, const std::string& path) {
    if (script.compare(0, PRELUDE.size(), PRELUDE) != 0) {
        return fail(96, "the script does not begin with the prelude");
    }
    if (script.find("Remove-ItemProperty") != std::string::npos) {
        return fail(92, "Remove-ItemProperty reads wildcards in its path and name");
    }
    std::vector<RegistryValue> values = load_registry(path);
    if (script.find("Win32_StartupCommand") != std::string::npos) {
        std::vector<RegistryValue> sorted = values;
        std::stable_sort(sorted.begin(), sorted.end(), [](const RegistryValue& a, const RegistryValue& b) {
            return lower(a.name) < lower(b.name);
        });
        std::vector<std::string> rows;
        for (const auto& v : sorted) {
            const std::string user = v.hive == "LocalMachine" ? "Public" : "TEST-PC\\operator";
            rows.push_back("{\"name\":" + json_string(v.name) + ",\"command\":" + json_string(v.data) +
                           ",\"location\":" + json_string(location_of(v)) + ",\"user\":" + json_string(user) +
                           "}");
        }
        emit_json_rows(rows);
        return 0;
    }
    const std::string hive = word_after(script, "[Microsoft.Win32.RegistryHive]::");
    std::string key, name;
    bool has_key = false, has_name = false;
    if (!literal_after(script, "$keyPath = ", key, has_key) ||
        !literal_after(script, "$valueName = ", name, has_name)) {
        log_line("injection");
        return fail(95, "a literal does not end with its statement");
    }
    if (hive.empty() || !has_key || !has_name ||
        script.find("[Microsoft.Win32.RegistryView]::Registry64") == std::string::npos) {
        return fail(94, "no hive, key or value name, or not the 64-bit view");
    }
    auto found = values.end();
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (it->hive == hive && lower(it->key) == lower(key) && lower(it->name) == lower(name)) {
            found = it;
        }
    }
    if (script.find("$key.DeleteValue($valueName)") != std::string::npos) {
        log_line("delete " + to_hex(name));
        if (found == values.end()) {
            emit(stderr, "The registry value does not exist: " + name + "\r\n");
            return 1;
        }
        emit(stdout, "Value data: " + found->data + "\r\n");
        if (!env("FAKEBIN_POWERSHELL_DELETE_DENIED").empty()) {
            emit(stderr,
                 "Exception calling \"DeleteValue\" with \"1\" argument(s): \"Requested registry access is "
                 "not allowed.\"\r\n");
            return 1;
        }
        values.erase(found);
        save_registry(path, values);
        emit(stdout, "Deleted value " + name + "\r\n");
        return 0;
    }
    if (script.find("$key.SetValue($valueName, $data, ") != std::string::npos) {
        std::string data;
        bool has_data = false;
        if (!literal_after(script, "$data = ", data, has_data) || !has_data) {
            return fail(91, "the fake writes only string data");
        }
        const std::string kind = word_after(script, "[Microsoft.Win32.RegistryValueKind]::");
        log_line("set " + to_hex(name) + " " + kind);
        if (found != values.end()) {
            values.erase(found);
        }
        values.push_back({hive, key, name, kind, data});
        save_registry(path, values);
        emit(stdout, "Restored value " + name + "\r\n");
        return 0;
    }
    if (script.find("GetValueKind($valueName)") != std::string::npos) {
        if (found != values.end()) {
            emit(stdout, "{\"name\":" + json_string(found->name) + ",\"kind\":" + json_string(found->kind) +
                             ",\"data\":" + json_string(found->data) + ",\"strings\":\"[]\"}\r\n");
        }
        return 0;
    }
    return fail(90, "not a registry script the fake plays");
}

}  // namespace

int main(int argc, char** argv) {
    use_binary_streams();
    std::vector<std::string> arguments(argv + 1, argv + argc);
    log_line("run powershell");
    if (arguments.size() != 4 || arguments[0] != "-NoProfile" || arguments[1] != "-NonInteractive" ||
        arguments[2] != "-EncodedCommand") {
        return fail(97, "unexpected arguments");
    }
    std::string utf16;
    std::string script;
    if (!base64_decode(arguments[3], utf16) || !utf16le_to_utf8(utf16, script)) {
        return fail(98, "the encoded command does not decode");
    }
    log_line("script-hex " + to_hex(script));

    const std::string watch = env("FAKEBIN_POWERSHELL_WATCH");
    if (!watch.empty()) {
        std::ifstream watched(watch);
        log_line(watched.good() ? "watch present" : "watch absent");
    }
    pause_for(env("FAKEBIN_POWERSHELL_SLEEP_MS"));
    const std::string registry = env("FAKEBIN_POWERSHELL_REGISTRY");
    if (!registry.empty()) {
        return play_registry(script, registry);
    }
    const std::string overview = env("FAKEBIN_POWERSHELL_OVERVIEW");
    if (!overview.empty() && script.find("Win32_NetworkAdapterConfiguration") != std::string::npos) {
        return play_overview(script, overview);
    }
    const std::string rules = env("FAKEBIN_POWERSHELL_RULES");
    if (!rules.empty()) {
        return play_firewall(script, rules);
    }
    // A restore point creation has answers of its own, so the listing that follows it gets the others.
    const std::string prefix = script.find("Checkpoint-Computer") != std::string::npos &&
                                       !env("FAKEBIN_POWERSHELL_CHECKPOINT_EXIT").empty()
                                   ? "FAKEBIN_POWERSHELL_CHECKPOINT_"
                                   : "FAKEBIN_POWERSHELL_";
    emit(stdout, from_hex(env(prefix + "STDOUT_HEX")));
    emit(stderr, from_hex(env(prefix + "STDERR_HEX")));
    return std::atoi(env(prefix + "EXIT").c_str());
}
